/*
 * Turns a click on a strategy link into a download, an import and a record, while other links go
 * on to normal navigation. OnBeforeNavigate decides which way a link goes; true keeps the browser
 * on its page. DownloadLink leaves the link and the strategy name in members that ImportDownloaded
 * reads, so it must run first.
 */
#include "dialogs/strategy_browser.h"

#include <QUrl>

#include "foundation/download_links.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "refdata/http_transfer.h"
#include "terminal/trading/policy_import.h"

namespace {

// The mode of the package import that shows its messages.
constexpr int kImportWithMessages = 1;

// Packages are code the programs run: only the business server of config.ini (plain HTTP, its
// host and port) may hand one out.
bool FromBusinessServer(const QString& link) {
    std::string host;
    int port = 0;
    File_GetSeverValue(host, port, kBusinessServer);
    const QUrl url(link);
    // With no host configured every link is refused. A link without a port counts as port 80, so
    // it matches only when config.ini gives 80.
    return !host.empty() && url.scheme() == QStringLiteral("http") &&
           url.host() == QString::fromStdString(host) && url.port(80) == port;
}

} // namespace

CMySimpleBrowser::CMySimpleBrowser() {
    SetPageFetcher([](const QString& url) -> std::optional<QByteArray> {
        std::string page;
        // nullopt marks a failed fetch, as distinct from an empty page.
        if (!HttpDownloadFileToMemW(url.toStdWString(), page)) return std::nullopt;
        return QByteArray(page.data(), static_cast<qsizetype>(page.size()));
    });
}

CMySimpleBrowser::~CMySimpleBrowser() = default;

// The page stays where it is whatever the download and the import gave.
bool CMySimpleBrowser::OnBeforeNavigate(const QString& url) {
    // False lets the browser follow the link itself.
    if (!url.contains(QStringLiteral("CLFile.aspx"), Qt::CaseSensitive)) return false;
    if (!FromBusinessServer(url)) {
        File_Log("CMySimpleBrowser::OnBeforeNavigation", "拒绝下载非业务服务器的策略链接:%s",
                 Fun_UnicodeToGbk(url.toStdWString()).c_str());
        Sys_ShowMessageBox("下载策略失败！");
        return true;
    }
    const std::string package = DownloadLink(url.toStdWString());
    // An empty path means the download failed, so there is nothing to import.
    if (!package.empty()) ImportDownloaded(package);
    return true;
}

std::string CMySimpleBrowser::DownloadLink(const std::wstring& link) {
    capturedLink_ = link;
    std::string name;
    const std::string package = Policy_DownloadByLink(Fun_UnicodeToGbk(link), name);
    strategyName_ = Fun_GbkToUnicode(name);
    return package;
}

bool CMySimpleBrowser::ImportDownloaded(const std::string& packagePath) {
    const std::string name = Fun_UnicodeToGbk(strategyName_);
    if (!Policy_ImportPackage(packagePath, name, kImportWithMessages)) return false;
    // Recorded only after a successful import; a refused one returns above and keeps
    // capturedLink_.
    File_AddDataToDownloadLink(strategyName_, capturedLink_, static_cast<int>(Fun_GetCurTime()),
                               UserIdentity::GetUserId());
    capturedLink_.clear();
    return true;
}
