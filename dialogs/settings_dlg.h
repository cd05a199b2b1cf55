#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/tree_ctrl.h"

// The pages of the settings dialog by class name: each is made on first use as a child of the
// page area and kept until the dialog goes.
class SettingPageFactory {
public:
    SettingPageFactory();
    ~SettingPageFactory();

    void SetParent(ui::Wnd* parent) { parent_ = parent; }
    void Register(const std::string& className);
    // True when the page was made now; false for an unknown or unregistered name or a page
    // that exists already.
    bool CreatePage(const std::string& className);
    // Shows that page and hides every other.
    void ShowPage(const std::string& className);
    ui::Dialog* GetPage(const std::string& className) const;
    void ReleasePages();

private:
    struct Entry {
        std::unique_ptr<ui::Dialog> page;
        std::string className;
        bool registered = true;
    };
    ui::Wnd* parent_ = nullptr;
    std::vector<Entry> entries_;
};

// "设置": a tree of items on the left and the page of the chosen item on the right. Two items are
// actions: "回滚版本" starts the roll-back program with "-R <version>", "帮助" opens the help
// page. Texts are GBK in the item map, as the page names are.
class CDlgSettingMain : public ui::Dialog {
public:
    static constexpr int kIdd = 229;
    // The page area is a static without an id of its own; the layer reaches controls by id.
    enum : int { kIdTree = 230, kIdPageArea = 2290 };

    explicit CDlgSettingMain(ui::Wnd* parent = nullptr);
    ~CDlgSettingMain() override;

    ui::TreeCtrl& Tree() { return tree_; }
    SettingPageFactory& Pages() { return factory_; }
    // What a click on the item does (NM_CLICK of the tree).
    void OnTreeClick(ui::HTREEITEM item);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void BuildTree();
    void ShowItemPage(const std::string& className, const QString& caption);

    std::map<std::string, std::string> itemClasses_;
    SettingPageFactory factory_;
    ui::TreeCtrl tree_;
};
