/*
 * Runs the settings window: a tree of labels and, beside it, the page that belongs to the clicked
 * label. BuildTree fills the tree and a map from label to class name; a click looks the label up
 * and either runs an action or has the factory make the page once and hide the others. The tree
 * must be subclassed and the factory given its parent before the first page is shown. OK saves the
 * sound or the capital page if its item is selected, then ends the dialog.
 */
#include "dialogs/settings_dlg.h"

#include <QWidget>

#include "dialogs/network_page.h"
#include "dialogs/quotation_page.h"
#include "dialogs/settings_pages.h"
#include "foundation/edition.h"
#include "foundation/identity.h"
#include "foundation/launcher.h"
#include "foundation/text_helpers.h"
#include "terminal/brokerlogin/broker_login_dlg.h"
#include "terminal/brokerlogin/password_dlgs.h"
#include "terminal/brokerlogin/transfer_dlg.h"
#include "trading/realaccount/real_account_session.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

const ControlSpec kControls[] = {
    {CDlgSettingMain::kIdTree,
     ControlKind::Tree,
     u"",
     {},
     QRect(8, 8, 170, 444),
     ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT},
    {CDlgSettingMain::kIdPageArea, ControlKind::Static, u"", {}, QRect(188, 8, 800, 410)},
    {ui::IDOK, ControlKind::Button, u"确定", {}, QRect(820, 426, 80, 26), ui::BS_DEFPUSHBUTTON},
    {ui::IDCANCEL, ControlKind::Button, u"取消", {}, QRect(908, 426, 80, 26)},
};

const ui::DialogTemplate kTemplate{CDlgSettingMain::kIdd, u"设置", QSize(996, 460), kControls};

// The names the factory accepts. A new page needs its name here, a branch in MakePage and an entry
// in TreeItems; CreatePage searches the registered names, so a branch in MakePage alone is not
// reached.
const char* const kPageClasses[] = {"CDlgSettingQuotations", "CDlgSettingCapitalPWDModify",
                                    "CLikeSetDlg",           "CCapitalManageDlg",
                                    "CTransferDlg",          "CDlgNetWorkStat",
                                    "CZEPModifyPwDlg",       "CDlgSendErrInfo",
                                    "CDlgSendEmail",         "CDlgClearHisData",
                                    "CDlgAboutSystem"};

// These stand in the tree table where a class name would, but are not registered pages;
// OnTreeClick must catch them before ShowItemPage.
constexpr const char* kRevertor = "Revertor";
constexpr const char* kHelp = "help";

// The pages this build has; the others give no page.
std::unique_ptr<ui::Dialog> MakePage(const std::string& className, ui::Wnd* parent) {
    if (className == "CDlgAboutSystem") return std::make_unique<CDlgAboutSystem>(parent);
    if (className == "CDlgSendEmail") return std::make_unique<CDlgSendEmail>(parent);
    if (className == "CDlgClearHisData") return std::make_unique<CDlgClearHisData>(parent);
    if (className == "CDlgSendErrInfo") return std::make_unique<CDlgSendErrInfo>(parent);
    if (className == "CCapitalManageDlg") return std::make_unique<CCapitalManageDlg>(parent);
    if (className == "CLikeSetDlg") return std::make_unique<CLikeSetDlg>(parent);
    if (className == "CDlgNetWorkStat") return std::make_unique<CDlgNetWorkStat>(parent);
    if (className == "CDlgSettingQuotations") return std::make_unique<CDlgSettingQuotations>(parent);
    if (className == "CTransferDlg") return std::make_unique<CTransferDlg>(parent);
    if (className == "CDlgSettingCapitalPWDModify")
        return std::make_unique<CDlgSettingCapitalPWDModify>(parent);
    if (className == "CZEPModifyPwDlg") return std::make_unique<CZEPModifyPwDlg>(parent);
    return nullptr;
}

// One label of the tree. The label is also the key of itemClasses_, so two items with the same
// text would share one entry and the later one would win.
struct TreeItem {
    const char16_t* text;
    const char* className; // nullptr: no entry
    std::vector<TreeItem> children;
};

// "行情设置" and "资金管理" are offered before and after "声音设置": their pages have no other way in.
const std::vector<TreeItem>& TreeItems() {
    // 银期管理 and 账单查询 have no class name, so BuildTree leaves them out of the map and a click on
    // them shows no page.
    static const std::vector<TreeItem> items = {
        {u"关于", "CDlgAboutSystem", {}},
        {u"银期管理",
         nullptr,
         {{u"期银转账", "CTransferDlg", {}},
          {u"密码修改", "CDlgSettingCapitalPWDModify", {}},
          {u"账单查询", nullptr, {}}}},
        {u"行情设置", "CDlgSettingQuotations", {}},
        {u"声音设置", "CLikeSetDlg", {}},
        {u"资金管理", "CCapitalManageDlg", {}},
        {u"系统密码", "CZEPModifyPwDlg", {}},
        {u"网络状态", "CDlgNetWorkStat", {}},
        {u"发送报告", "CDlgSendErrInfo", {}},
        {u"邮件监控", "CDlgSendEmail", {}},
        {u"回滚版本", kRevertor, {}},
        {u"历史数据清理", "CDlgClearHisData", {}},
        {u"帮助", kHelp, {}},
    };
    return items;
}

} // namespace

// ---- the page factory ----

SettingPageFactory::SettingPageFactory() {
    for (const char* name : kPageClasses)
        Register(name);
}

SettingPageFactory::~SettingPageFactory() {
    ReleasePages();
}

void SettingPageFactory::Register(const std::string& className) {
    entries_.push_back({nullptr, className, true});
}

bool SettingPageFactory::CreatePage(const std::string& className) {
    for (Entry& entry : entries_) {
        if (entry.className != className) continue;
        if (entry.page || className.empty() || !entry.registered) return false;
        entry.page = MakePage(className, parent_);
        if (!entry.page) return false;
        // A child of the page area, not a window of its own.
        entry.page->GetWidget()->setWindowFlags(Qt::Widget);
        entry.page->CreateModeless();
        if (parent_ != nullptr) entry.page->MoveWindow(parent_->GetClientRect());
        return true;
    }
    return false;
}

// An unknown name would hide every page made so far, which is why ShowItemPage checks GetPage
// first.
void SettingPageFactory::ShowPage(const std::string& className) {
    for (Entry& entry : entries_)
        if (entry.page && entry.registered && !entry.className.empty())
            entry.page->ShowWindow(entry.className == className ? ui::SW_SHOW : ui::SW_HIDE);
}

// The factory keeps ownership; the pointer is good until ReleasePages. Null means either an
// unknown name or a page not made yet.
ui::Dialog* SettingPageFactory::GetPage(const std::string& className) const {
    for (const Entry& entry : entries_)
        if (entry.className == className) return entry.page.get();
    return nullptr;
}

// Drops the registrations along with the pages, so afterwards CreatePage fails for every name
// until Register is called again.
void SettingPageFactory::ReleasePages() {
    for (Entry& entry : entries_) {
        entry.page.reset();
        entry.className.clear();
    }
    entries_.clear();
}

// ---- the dialog ----

CDlgSettingMain::CDlgSettingMain(ui::Wnd* parent) : Dialog(kTemplate, parent) {
    MapNotify(kIdTree, ui::kTreeClick, [this](ui::HTREEITEM item) {
        OnTreeClick(item);
        return 0;
    });
}

CDlgSettingMain::~CDlgSettingMain() {
    // The destructor body runs before the members and the base class are destroyed, so the pages
    // go while tree_ and the dialog base are still intact.
    factory_.ReleasePages();
}

bool CDlgSettingMain::OnInitDialog() {
    SubclassDlgItem(kIdTree, tree_);
    BuildTree();
    // Has to precede ShowItemPage below: CreatePage uses parent_ as it is when the page is made,
    // and SetParent does not move pages that exist already.
    factory_.SetParent(GetDlgItem(kIdPageArea));
    const std::string about = ui::Text_ToGbk(QString::fromUtf16(u"关于"));
    const auto found = itemClasses_.find(about);
    if (found != itemClasses_.end()) ShowItemPage(found->second, QString::fromUtf16(u"关于"));
    return true;
}

void CDlgSettingMain::BuildTree() {
    tree_.DeleteAllItems();
    itemClasses_.clear();
    std::vector<ui::HTREEITEM> roots;
    for (const TreeItem& item : TreeItems()) {
        roots.push_back(tree_.InsertItem(QString::fromUtf16(item.text)));
        if (item.className) itemClasses_[ui::Text_ToGbk(QString::fromUtf16(item.text))] = item.className;
        for (const TreeItem& child : item.children) {
            tree_.InsertItem(QString::fromUtf16(child.text), roots.back());
            if (child.className)
                itemClasses_[ui::Text_ToGbk(QString::fromUtf16(child.text))] = child.className;
        }
    }
    // Expanded in a second pass, when each root already has its children.
    for (ui::HTREEITEM root : roots)
        tree_.Expand(root);
}

void CDlgSettingMain::ShowItemPage(const std::string& className, const QString& caption) {
    // The result is ignored because false also means that the page exists from an earlier click;
    // GetPage decides.
    factory_.CreatePage(className);
    if (!factory_.GetPage(className)) return; // a page this build does not have
    factory_.ShowPage(className);
    SetWindowText(caption);
}

void CDlgSettingMain::OnTreeClick(ui::HTREEITEM item) {
    if (!item) return;
    const QString text = tree_.GetItemText(item);
    // These two pages need a live account. The login is asked for before the page is made and
    // tested again after the login dialog, which can end without a login.
    if ((text == QString::fromUtf16(u"期银转账") || text == QString::fromUtf16(u"密码修改")) &&
        !Trade_IsLogin()) {
        if (ui::MessageBox(QString::fromUtf16(u"请先登录实盘，是否现在登录？"),
                           QString::fromUtf16(ui::kMessageCaption), ui::MB_YESNO, this) != ui::IDYES)
            return;
        CTradeAccountLoginDlg(this).DoModal();
        if (!Trade_IsLogin()) return;
    }
    const auto found = itemClasses_.find(ui::Text_ToGbk(text));
    if (found == itemClasses_.end()) return;
    const std::string& className = found->second;
    // The two actions return without touching the shown page or the window caption.
    if (className == kHelp) {
        Settings_OpenServicePage("/help/Index.aspx");
        return;
    }
    if (className == kRevertor) {
        Sys_OpenProgramOrTell(Fun_UnicodeToGbk(Sys_GetRevertorExeName()),
                              "-R " + UserIdentity::GetSoftVersion(), "版本回退程序启动失败");
        return;
    }
    ShowItemPage(className, text);
}

void CDlgSettingMain::OnOK() {
    // The selected item decides what is saved, not the page on view. If that item's page was not
    // made, GetPage gives null, the cast stays null and nothing is saved.
    const ui::HTREEITEM selected = tree_.GetSelectedItem();
    const QString item = selected ? tree_.GetItemText(selected) : QString();
    if (item == QString::fromUtf16(u"声音设置")) {
        if (auto* sounds = dynamic_cast<CLikeSetDlg*>(factory_.GetPage("CLikeSetDlg"))) sounds->SaveSounds();
    }
    if (item == QString::fromUtf16(u"资金管理")) {
        // Save returns false for a sum out of range; returning here keeps the dialog open for a
        // correction.
        if (auto* capital = dynamic_cast<CCapitalManageDlg*>(factory_.GetPage("CCapitalManageDlg")))
            if (!capital->Save()) return;
    }
    EndDialog(ui::IDOK);
}
