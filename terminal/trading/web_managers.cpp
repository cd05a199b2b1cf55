/*
 * Builds the two shop dialogs and the address each one opens. When a dialog is initialised, the
 * base class attaches its browser to the page control, asks the derived class for the address,
 * installs a download function and navigates; the page then becomes group 2, which the buttons
 * show or hide. A clicked link comes back through OnBeforeNavigate, which either imports a
 * strategy package or hands the link to the desktop.
 */
#include "terminal/trading/web_managers.h"

#include <QByteArray>
#include <optional>
#include <random>
#include <string>

#include "foundation/identity.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "refdata/http_transfer.h"
#include "terminal/trading/policy_import.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

// The values follow the field order of Ids: ok, tree, library, shop, cart, edit. So 1113 is this
// dialog's OK button, while the policy dialog uses ui::IDOK.
constexpr CShopManagerDlg::Ids kModelIds{1113, 1064, 1062, 1063, 1010, 1065};
constexpr CShopManagerDlg::Ids kPolicyIds{ui::IDOK, 1038, 1039, 1009, 1010, 1040};

using ui::ControlKind;
using ui::ControlSpec;

const ControlSpec kModelControls[] = {
    {kModelIds.library, ControlKind::Button, u"我的模型库", {}, QRect(10, 10, 110, 26)},
    {kModelIds.shop, ControlKind::Button, u"模型商城", {}, QRect(130, 10, 110, 26)},
    {kModelIds.cart, ControlKind::Button, u"我的购物车", {}, QRect(250, 10, 110, 26)},
    {kModelIds.edit, ControlKind::Button, u"编辑策略", {}, QRect(370, 10, 110, 26)},
    {kModelIds.tree, ControlKind::Tree, u"", {}, QRect(0, 0, 0, 0), 0, false},
    {CShopManagerDlg::kIdPage, ControlKind::Custom, u"模型商城", {}, QRect(0, 44, 1200, 720)},
    {CShopManagerDlg::kIdCartPage, ControlKind::Static, u"我的购物车", {}, QRect(0, 0, 0, 0), 0, false},
    {kModelIds.ok, ControlKind::Button, u"确定", {}, QRect(1000, 774, 90, 26)},
    {ui::IDCANCEL, ControlKind::Button, u"取消", {}, QRect(1100, 774, 90, 26)},
};
const ControlSpec kPolicyControls[] = {
    {kPolicyIds.library, ControlKind::Button, u"我的策略库", {}, QRect(10, 10, 110, 26)},
    {kPolicyIds.shop, ControlKind::Button, u"策略商城", {}, QRect(130, 10, 110, 26)},
    {kPolicyIds.cart, ControlKind::Button, u"我的购物车", {}, QRect(250, 10, 110, 26)},
    {kPolicyIds.edit, ControlKind::Button, u"编辑策略", {}, QRect(370, 10, 110, 26)},
    {kPolicyIds.tree, ControlKind::Tree, u"", {}, QRect(0, 0, 0, 0), 0, false},
    {CShopManagerDlg::kIdPage, ControlKind::Custom, u"策略商城", {}, QRect(0, 44, 1200, 720)},
    {CShopManagerDlg::kIdCartPage, ControlKind::Static, u"我的购物车", {}, QRect(0, 0, 0, 0), 0, false},
    {kPolicyIds.ok, ControlKind::Button, u"确定", {}, QRect(1000, 774, 90, 26)},
    {ui::IDCANCEL, ControlKind::Button, u"取消", {}, QRect(1100, 774, 90, 26)},
};
const ui::DialogTemplate kModelTemplate{CDlgModelManager::kTemplateId, u"模型商城", QSize(1200, 810),
                                        kModelControls};
const ui::DialogTemplate kPolicyTemplate{CDlgPolicyManager::kTemplateId, u"策略管理", QSize(1200, 810),
                                         kPolicyControls};

// http://<business server>:<port><page>?<key>=<user id>|<random>. The account's password is not
// put into the address: it would stay in logs and histories.
QString ShopAddress(const char* page, const char* key) {
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServer);
    // One generator serves both dialogs and is seeded on the first call; the remainder gives 0 to
    // 32767.
    static std::mt19937 random{std::random_device{}()};
    const std::string value = UserIdentity::GetUserId() + "|" + std::to_string(random() % 32768);
    return QString::fromStdString("http://" + host + ":" + std::to_string(port) + page + "?" + key + "=" +
                                  Fun_UrlEscapeUtf8(value));
}

} // namespace

bool CShopPageBrowser::OnBeforeNavigate(const QString& url) {
    const std::string link = ui::Text_ToGbk(url);
    const std::string prefix =
        File_ReadProfileString("Defaults", "PolicyLinkPrefix", File_GetConfigIniPath());
    // An empty prefix has to be excluded first, since starts_with is true for it and every link
    // would be taken for a strategy.
    if (!prefix.empty() && link.starts_with(prefix)) {
        std::string name;
        const std::string package = Policy_DownloadByLink(link, name);
        // With an empty package nothing is imported, and the link does not go to the desktop's
        // browser either.
        if (!package.empty()) Policy_ImportPackage(package, name, 1);
        return true;
    }
    ui::OpenUrl(url);
    return true;
}

CShopManagerDlg::CShopManagerDlg(const ui::DialogTemplate& tpl, const Ids& ids, ui::Wnd* parent)
    : ui::Dialog(tpl, parent) {
    MapCommand(ids.library, ui::BN_CLICKED, [this] { ShowGroup(0); });
    MapCommand(ids.shop, ui::BN_CLICKED, [this] { ShowGroup(kPageGroup); });
    MapCommand(ids.cart, ui::BN_CLICKED, [this] { ShowGroup(3); });
    MapCommand(ids.edit, ui::BN_CLICKED, [] {});
    // An OK button that already has the id ui::IDOK gets no mapping here; 1113 needs one to end
    // the dialog with the same result.
    if (ids.ok != ui::IDOK) MapCommand(ids.ok, ui::BN_CLICKED, [this] { EndDialog(ui::IDOK); });
}

bool CShopManagerDlg::OnInitDialog() {
    CreateShopPage();
    ShowGroup(kPageGroup);
    return true;
}

void CShopManagerDlg::CreateShopPage() {
    if (!SubclassDlgItem(kIdPage, browser_)) return;
    // MakeAddress is pure virtual here, so it is called at initialisation and not in the
    // constructor, where the derived override could not be reached.
    address_ = MakeAddress();
    // The fetcher is set before Navigate so that the first page already loads through it; a failed
    // download becomes nullopt rather than an empty body.
    browser_.SetPageFetcher([](const QString& url) -> std::optional<QByteArray> {
        std::string body;
        if (!HttpDownloadFileToMemW(url.toStdWString(), body)) return std::nullopt;
        return QByteArray::fromStdString(body);
    });
    browser_.Navigate(address_);
    groups_[kPageGroup].push_back(&browser_);
}

// A number without windows, such as 0 or 3 from the library and cart buttons, leaves the page
// hidden.
void CShopManagerDlg::ShowGroup(int group) {
    for (auto& [number, windows] : groups_)
        for (ui::Wnd* window : windows)
            if (window->IsWindow()) window->ShowWindow(number == group ? ui::SW_SHOW : ui::SW_HIDE);
}

CDlgModelManager::CDlgModelManager(ui::Wnd* parent) : CShopManagerDlg(kModelTemplate, kModelIds, parent) {}

QString CDlgModelManager::MakeAddress() const {
    return ShopAddress("/hy/UserHYFee.aspx", "appkey");
}

CDlgPolicyManager::CDlgPolicyManager(ui::Wnd* parent)
    : CShopManagerDlg(kPolicyTemplate, kPolicyIds, parent) {}

QString CDlgPolicyManager::MakeAddress() const {
    return ShopAddress("/CL/CLlist.aspx", "appKey");
}
