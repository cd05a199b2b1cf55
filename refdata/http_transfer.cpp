/*
 * Wraps single HTTP transfers in retries and resolves which server to ask. Each public download
 * first creates a TransferDeadline, which the HTTP client consults before every request, then runs
 * up to three immediate tries. The calls that look up a server by type add further rounds around
 * those tries. The packed download fetches a ".zep" file and unpacks it to the requested name,
 * repeating only when the fetch itself failed.
 */
#include "refdata/http_transfer.h"

#include <filesystem>
#include <system_error>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "refdata/http_client.h"
#include "refdata/transfer_limits.h"

namespace {

constexpr int kTries = 3;
constexpr int kExtraRounds = 3;
constexpr int kZepRounds = 3;

// Every download below, tries and rounds included, ends within RequestMaxSeconds.
TransferDeadline RequestDeadline() {
    // Callers hold the result in a local they never read: it works through its lifetime, so it has
    // to be created before the first request and kept until the last.
    return TransferDeadline(std::chrono::seconds(Http_GetLimits().requestMaxSeconds));
}

// Runs `get` up to kTries times, back to back; `failed(i)` after each failed try i.
template <typename Get, typename Failed> bool WithTries(Get get, Failed failed) {
    for (int i = 0; i < kTries; ++i) {
        if (get()) return true;
        // Runs after the last try as well, so clean-up done in `failed` also covers the final
        // failure.
        failed(i);
    }
    return false;
}

// Runs `download` once and, while it fails, up to kExtraRounds more times, each announced by a log line.
template <typename Download> bool WithRounds(const char* tag, Download download) {
    // Makes at most 1 + 3 = 4 runs. Around a download with three tries of its own, that is up to
    // 12 requests if time allows.
    bool done = download();
    for (int i = 0; !done && i < kExtraRounds; ++i) {
        File_Log(tag, "重试 i=%d", i);
        done = download();
    }
    return done;
}

// `what` leads the failure line: "下载文件失败 " or "MFC调用 下载文件失败 ".
bool DownloadToMem(const char* what, const std::string& url, std::string& out) {
    // A failed try appends nothing to `out`, so the next one cannot leave a partial body in front
    // of the good one.
    return WithTries([&] { return HttpGetToMem(url, out); },
                     [&](int i) {
                         File_Log("HttpDownloadFileToMem", "%s次数=%d szUrl=%s", what, i,
                                  Http_UrlForLog(url).c_str());
                     });
}

} // namespace

bool HttpDownloadFile(const std::string& host, int port, const std::string& path,
                      const std::string& localName) {
    const TransferDeadline deadline = RequestDeadline();
    const std::string url = Http_BuildUrl(host, port, path);
    // An earlier file of this name does not survive a failed download: opening it for writing
    // empties it, and the failure step then removes it.
    const std::string fullPath = File_GetFullPath(localName);
    return WithTries([&] { return HttpGetToFile(url, fullPath); },
                     [&](int i) {
                         File_Log("HttpDownloadFile", "下载文件失败 次数=%d szUrl=%s", i,
                                  Http_UrlForLog(url).c_str());
                         std::error_code ec;
                         // False also when there was nothing to delete, so the line is logged only
                         // for a file that was really removed.
                         if (std::filesystem::remove(fullPath, ec))
                             File_Log("HttpDownloadFile", "下载失败,删除文件=%s", fullPath.c_str());
                     });
}

bool HttpDownloadFileToMem(const std::string& host, int port, const std::string& path, std::string& out) {
    const TransferDeadline deadline = RequestDeadline();
    return DownloadToMem("下载文件失败 ", Http_BuildUrl(host, port, path), out);
}

bool HttpDownloadFileToMemCStr(std::wstring_view url, std::string& out) {
    const TransferDeadline deadline = RequestDeadline();
    // The URL is used whole after conversion to GBK; no host, port or slash handling is applied.
    return DownloadToMem("MFC调用 下载文件失败 ", Fun_UnicodeToGbk(url), out);
}

bool HttpDownloadFileToMemW(const std::wstring& url, std::string& out) {
    return HttpDownloadFileToMemCStr(url, out);
}

bool Data_GetDataToFileFromServer(const std::string& path, const std::string& localName) {
    const TransferDeadline deadline = RequestDeadline();
    // An unknown server is logged by the lookup; the downloads then fail on their own.
    std::string host;
    int port = 0;
    // Looked up once before the rounds, so all of them go to the same host and port.
    File_GetSeverValue(host, port, kBusinessServer);
    return WithRounds("Data_GetDataToFileFromServer",
                      [&] { return HttpDownloadFile(host, port, path, localName); });
}

bool Data_GetJsonDataToMemFromServer(const std::string& path, std::string& out, int serverType) {
    const TransferDeadline deadline = RequestDeadline();
    std::string host;
    int port = 0;
    // `serverType` chooses the table entry, whereas the file variant is tied to kBusinessServer.
    File_GetSeverValue(host, port, serverType);
    return WithRounds("Data_GetJsonDataToMemFromServer",
                      [&] { return HttpDownloadFileToMem(host, port, path, out); });
}

bool DownloadFileAndHandle(const std::string& host, int port, const std::string& path,
                           const std::string& localName) {
    const TransferDeadline deadline = RequestDeadline();
    // The suffix is put at the very end of both names, so the packed file lies beside the final
    // one and does not overwrite it while downloading.
    const std::string remotePath = path + ".zep";
    const std::string packedName = localName + ".zep";
    for (int round = 0; round < kZepRounds; ++round) {
        File_Log("DownloadFileAndHandle", "%s",
                 Http_UrlForLog(Http_BuildUrl(host, port, remotePath)).c_str());
        // Only a failed fetch leads to another round; with three tries inside each, that is at
        // most 9 requests.
        if (!HttpDownloadFile(host, port, remotePath, packedName)) continue;
        // A broken archive is not fetched again: the server holds it so.
        const bool unpacked =
            File_CopyFileRaw(File_GetFullPath(localName), File_GetFullPath(packedName)) == 0;
        // Done before looking at the result, so the packed file is removed whether or not
        // unpacking worked.
        File_DeleteAppFile(packedName);
        if (unpacked) return true;
        break;
    }
    // Reached after the last failed round or after a failed unpacking; it names the path without
    // the ".zep" suffix, unlike the line logged for each round.
    File_Log("DownloadFileAndHandle", "%s 下载错误\r",
             Http_UrlForLog(Http_BuildUrl(host, port, path)).c_str());
    return false;
}
