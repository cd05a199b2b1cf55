#pragma once

// The disclaimer a user accepts once before the first login of an installation, and the
// registration page for new users; both pages are the business server's. Acceptance is kept as
// "DisclaimerStatus" in config/sysset.json.

#include "ui/browser.h"
#include "ui/dialog.h"

class CDisclaimer {
public:
    virtual ~CDisclaimer() = default;
    // The modal result of the disclaimer dialog: IDOK for "确定", IDCANCEL for "取消".
    virtual int ShowDialog(ui::Wnd* parent);
    // "DisclaimerStatus" as a number: 0 not accepted (also when missing), 1 accepted; any other
    // value blocks the login.
    virtual int GetStatus();
    virtual void SetStatus(int status);
    virtual std::string GetPageUrl();
};

// "免责声明": the disclaimer page, "同意" and "确定", which is enabled only while "同意" is checked.
class CDlgDisclaimer : public ui::Dialog {
public:
    static constexpr int kTemplateId = 1318;
    static constexpr int kIdAgree = 1336;
    static constexpr int kIdPage = 1335;

    explicit CDlgDisclaimer(ui::Wnd* parent = nullptr);
    ui::BrowserWnd& Page() { return page_; }

protected:
    bool OnInitDialog() override;

private:
    ui::BrowserWnd page_;
};

// "注册": the registration page is a form, so it opens in the desktop's browser; the dialog ends
// as soon as it has been handed over.
class CDlgRegister : public ui::Dialog {
public:
    static constexpr int kTemplateId = 240;
    explicit CDlgRegister(ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
};

// http://<business server>:<port><page>; empty when the server is not known.
QString BusinessServerPage(const char* page);
// A page fetcher for the embedded browser through the suite's HTTP helpers.
ui::BrowserWnd::PageFetcher Browser_HttpFetcher();
