/*
 * Turns the list of crashed accounts into alert mails. Notehub_ReadCrashFile takes the list off
 * the disk and splits it into accounts, Notehub_ReadNotifyList finds an account's addresses, and
 * Notehub_MailCrashAlert sends the text to them. The functions share no state in memory; the
 * caller joins them. What passes between runs is on disk: the crash list and its ".taken" copy.
 */
#include "messagecentre/crash_alerts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/path_guard.h"
#include "foundation/text_helpers.h"
#include "messagecentre/mail_sender.h"

namespace {

constexpr const char* kTag = "Notehub_ReadCrashFile";

std::string CrashListPath() {
    return File_GetAppPath() + "system/error/crash.txt";
}

// An empty list where none is, without cutting what a crash handler may just have begun.
void LeaveEmptyList(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

// The first `maxBytes` of the file; `whole` tells whether that was all of it.
bool ReadBounded(const std::string& path, std::size_t maxBytes, std::string& text, bool& whole) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // One byte more than allowed is asked for, which tells a full file from a longer one: with a
    // limit of 10, a 10-byte file reads 10 and is whole, an 11-byte file reads 11 and is not.
    text.resize(maxBytes + 1);
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    whole = got <= maxBytes;
    text.resize(std::min(got, maxBytes));
    return true;
}

} // namespace

std::vector<std::string> Notehub_ReadCrashFile(std::size_t maxBytes) {
    const std::string path = CrashListPath();
    const std::string taken = path + ".taken";
    std::error_code error;
    // A leftover copy is used as it is, since renaming would overwrite it. The current list then
    // waits for the next call.
    if (!std::filesystem::exists(taken, error)) {
        // A missing file sets `error` and ends here like an empty one.
        if (std::filesystem::file_size(path, error) == 0 || error) return {};
        std::filesystem::rename(path, taken, error);
        if (error) return {};
        LeaveEmptyList(path);
    }
    std::string text;
    bool whole = true;
    const bool read = ReadBounded(taken, maxBytes, text, whole);
    std::filesystem::remove(taken, error);
    if (!read) return {};
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (!whole) {
        const std::size_t last = text.rfind(';');
        // "acct1;acct2;ac" is cut to "acct1;acct2;", so half an account name is never returned;
        // without any ";" nothing remains.
        text.resize(last == std::string::npos ? 0 : last + 1);
        File_Log(kTag, "crash.txt 超过 %zu 字节, 其余的账号未读", maxBytes);
    }
    if (text.empty()) return {};
    // The final ";" ends the last account and does not start another, so it goes before the split.
    if (text.back() == ';') text.pop_back();
    std::vector<std::string> accounts;
    Fun_SplitString(text, ";", accounts);
    return accounts;
}

std::string Notehub_ReadNotifyList(const std::string& account) {
    if (account.empty()) return {};
    // The account becomes part of a path, so it must be a single plain name first.
    if (!File_CheckNameComponent("Notehub_ReadNotifyList", account)) return {};
    const std::string path = File_GetAppPath() + "user/" + account + "/NotehubNotifyList.json";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // The starter file is written only where the account's folder already exists; no folder is
        // made for an unknown account.
        if (std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error))
            File_WriteWholeAtomic(path, "{}\n");
        return {};
    }
    std::string text;
    Json::Value root;
    if (!File_ReadWhole(path, text) || !Json_Parse(text, root)) return {};
    // The file is an object whose key is the account name and whose value is the address list; a
    // value that is not a string reads as empty.
    const Json::Value& list = Json_Member(root, account.c_str());
    return list.isString() ? list.asString() : std::string();
}

void Notehub_MailCrashAlert(const std::string& addressList, const std::string& account) {
    Sys_SendMail(addressList, account + "账号异常退出消息", account + "账号遇到异常崩溃退出了,请立即确认重启!");
}
