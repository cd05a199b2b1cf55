/*
 * Shows a notice page in a modal dialog, fetching it with the program's own HTTP download and
 * handing followed links to ui::OpenUrl.
 */
#include "messagecentre/msg_viewer.h"

#include "refdata/http_transfer.h"
#include "ui/seam.h"

namespace {

const ui::ControlSpec kViewerControls[] = {
    {CDlgMsgViewer::kIdPage, ui::ControlKind::Custom, u"消息读取", {}, QRect(7, 7, 306, 187)},
};
const ui::DialogTemplate kViewerTemplate{CDlgMsgViewer::kTemplateId, u"消息", QSize(320, 201), kViewerControls,
                                         true};

} // namespace

bool CNoticeBrowser::OnBeforeNavigate(const QString& url) {
    ui::OpenUrl(url);
    return true;
}

CDlgMsgViewer::CDlgMsgViewer(ui::Wnd* parent) : ui::Dialog(kViewerTemplate, parent) {}

bool CDlgMsgViewer::OnInitDialog() {
    if (!SubclassDlgItem(kIdPage, browser_)) return true;
    browser_.MoveWindow(GetClientRect());
    browser_.SetPageFetcher([](const QString& url) -> std::optional<QByteArray> {
        std::string body;
        if (!HttpDownloadFileToMemW(url.toStdWString(), body)) return std::nullopt;
        return QByteArray::fromStdString(body);
    });
    // Comes after the fetcher is set, since this starts the load. The address is read here, so
    // SetPageUrl must precede DoModal.
    browser_.Navigate(url_);
    return true;
}
