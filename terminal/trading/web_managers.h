#pragma once

// The two shop windows of the service's web site: "模型商城" (the model shop) and "策略管理" (the
// strategy shop), one design with two sets of control ids and two page addresses. The page is
// fetched and shown in the window layer's browser; a strategy link on it imports the strategy, any
// other link opens in the desktop's browser.

#include <map>
#include <vector>

#include "ui/browser.h"
#include "ui/dialog.h"

// The shop page's browser: strategy links (the web prefix of Policy_DownloadByLink) are imported
// with messages, other links go to the desktop's browser.
class CShopPageBrowser : public ui::BrowserWnd {
protected:
    bool OnBeforeNavigate(const QString& url) override;
};

class CShopManagerDlg : public ui::Dialog {
public:
    struct Ids {
        int ok, tree, library, shop, cart, edit;
    };
    static constexpr int kIdPage = 1041;
    static constexpr int kIdCartPage = 1042;
    static constexpr int kPageGroup = 2;

    // The page the shop shows; what the shop button brings back.
    const QString& PageAddress() const { return address_; }
    CShopPageBrowser& Browser() { return browser_; }
    // Shows the windows of group `group` and hides those of the others (only group 2 has one).
    void ShowGroup(int group);

protected:
    CShopManagerDlg(const ui::DialogTemplate& tpl, const Ids& ids, ui::Wnd* parent);
    bool OnInitDialog() override;
    // The page's address for the logged-in user, a random number last.
    virtual QString MakeAddress() const = 0;

private:
    void CreateShopPage();

    CShopPageBrowser browser_;
    QString address_;
    std::map<int, std::vector<ui::Wnd*>> groups_;
};

// "模型商城": /hy/UserHYFee.aspx?appkey=<user id>|<random>.
class CDlgModelManager : public CShopManagerDlg {
public:
    static constexpr int kTemplateId = 7301;
    explicit CDlgModelManager(ui::Wnd* parent = nullptr);

protected:
    QString MakeAddress() const override;
};

// "策略管理": /CL/CLlist.aspx?appKey=<user id>|<random>.
class CDlgPolicyManager : public CShopManagerDlg {
public:
    static constexpr int kTemplateId = 233;
    explicit CDlgPolicyManager(ui::Wnd* parent = nullptr);

protected:
    QString MakeAddress() const override;
};
