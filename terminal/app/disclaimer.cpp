/*
 * Fetches the business server's disclaimer and registration pages and keeps the user's acceptance
 * in sysset.json. BusinessServerPage builds the address for both dialogs; the disclaimer appears
 * in an embedded browser fed by Browser_HttpFetcher, while the registration address is handed to
 * ui::OpenUrl. Showing the dialog does not record anything: the caller has to call SetStatus
 * itself once ShowDialog has returned IDOK.
 */
#include "terminal/app/disclaimer.h"

#include <cstdlib>
#include <string>

#include "foundation/file_helpers.h"
#include "foundation/json_files.h"
#include "foundation/program_files.h"
#include "foundation/server_table.h"
#include "refdata/http_transfer.h"
#include "ui/seam.h"

namespace {

const ui::ControlSpec kDisclaimerControls[] = {
    {CDlgDisclaimer::kIdPage, ui::ControlKind::Custom, u"Static", {}, QRect(10, 10, 640, 400)},
    {CDlgDisclaimer::kIdAgree, ui::ControlKind::Check, u"同意", {}, QRect(10, 420, 80, 24)},
    {ui::IDOK, ui::ControlKind::Button, u"确定", {}, QRect(470, 418, 80, 26), ui::BS_DEFPUSHBUTTON},
    {ui::IDCANCEL, ui::ControlKind::Button, u"取消", {}, QRect(570, 418, 80, 26)},
};
const ui::DialogTemplate kDisclaimerTemplate{CDlgDisclaimer::kTemplateId, u"免责声明", QSize(660, 455),
                                             kDisclaimerControls};

const ui::DialogTemplate kRegisterTemplate{CDlgRegister::kTemplateId, u"注册", QSize(475, 266), {}};

} // namespace

QString BusinessServerPage(const char* page) {
    std::string host;
    int port = 0;
    if (!File_GetSeverValue(host, port, kBusinessServer)) return {};
    return QString::fromStdString("http://" + host + ":" + std::to_string(port) + page);
}

ui::BrowserWnd::PageFetcher Browser_HttpFetcher() {
    return [](const QString& url) -> std::optional<QByteArray> {
        std::string body;
        // A failed transfer becomes nullopt, which keeps it apart from a page that arrived empty.
        if (!HttpDownloadFileToMemW(url.toStdWString(), body)) return std::nullopt;
        return QByteArray::fromStdString(body);
    };
}

int CDisclaimer::ShowDialog(ui::Wnd* parent) {
    CDlgDisclaimer dialog(parent);
    return dialog.DoModal();
}

int CDisclaimer::GetStatus() {
    // atoi gives 0 for text that is not a number, so such a value counts as not accepted.
    return std::atoi(File_GetSysSetValue("DisclaimerStatus").c_str());
}

void CDisclaimer::SetStatus(int status) {
    JsonDocFile sysset;
    sysset.Open(File_GetAppPath() + "config/sysset.json");
    sysset.SetValue("DisclaimerStatus", std::to_string(status));
}

std::string CDisclaimer::GetPageUrl() {
    return File_GetSysSetValue("DisclaimerPageUrl");
}

CDlgDisclaimer::CDlgDisclaimer(ui::Wnd* parent) : ui::Dialog(kDisclaimerTemplate, parent) {
    MapCommand(kIdAgree, ui::BN_CLICKED, [this] {
        const int state = IsDlgButtonChecked(kIdAgree);
        // The indeterminate state leaves "确定" as it was.
        if (state != ui::BST_INDETERMINATE) EnableItem(ui::IDOK, state == ui::BST_CHECKED);
    });
}

bool CDlgDisclaimer::OnInitDialog() {
    EnableItem(ui::IDOK, false);
    SubclassDlgItem(kIdPage, page_);
    // Set before Navigate, so that the first page already goes through it.
    page_.SetPageFetcher(Browser_HttpFetcher());
    page_.Navigate(BusinessServerPage("/InfoMessage/Disclaimer.html"));
    return true;
}

CDlgRegister::CDlgRegister(ui::Wnd* parent) : ui::Dialog(kRegisterTemplate, parent) {}

bool CDlgRegister::OnInitDialog() {
    const QString page = BusinessServerPage("/Login/RegB.aspx");
    if (!page.isEmpty()) ui::OpenUrl(page);
    // Reached with an empty address too, so the dialog never stays open.
    EndDialog(ui::IDOK);
    return true;
}
