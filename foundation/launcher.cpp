/*
 * Starts other programs and handles the "|"-separated argument passed between them.
 * File_OpenProgram packs the server values and an extra text into a single argument; on the
 * receiving side File_AcceptSideProgramArgs splits such an argument, checks it, and stores the
 * user and servers for the process. The command line must be stored with Sys_SetCommandLineArgs
 * before File_GetCommandVar can find anything in it.
 */
#include "foundation/launcher.h"

#include <cerrno>
#include <mutex>
#include <thread>

#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/path_guard.h"
#include "foundation/process_helpers.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "platform/process.h"

namespace {

constexpr const char* kSplitTag = "File_SplitSideProgramArgs";

// Starts the program and leaves a waiter behind, so it never stays a zombie of ours.
int StartDetached(const std::string& programFileName, const std::vector<std::string>& args) {
    // The name must be a single path component, since it is joined to a full path and then
    // executed.
    if (!File_IsSafeNameComponent(programFileName)) return kProgramNotFound;
    const pid_t pid = platform::StartProgram(File_GetFullPath(programFileName), args);
    if (pid <= 0) {
        // errno must be read straight after the failed start, before another call can overwrite
        // it.
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return kProgramNotFound;
        case EACCES:
        case EPERM:
            return kProgramAccessDenied;
        case ENOEXEC:
            return kProgramBadFormat;
        default:
            return kProgramStartFailed;
        }
    }
    // The thread outlives this function, so it captures the pid by value; waiting there keeps the
    // caller from blocking until the program ends.
    std::thread([pid] { platform::WaitProgram(pid); }).detach();
    return kStartedProgram;
}

bool IsPortText(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool IsHostText(const std::string& text) {
    for (const char c : text) {
        // The cast matters where char is signed: a GBK byte such as 0xB0 would be -80 and count as
        // a control character. An empty host passes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::mutex g_commandLineMutex;
std::vector<std::string> g_commandLine;

} // namespace

int File_OpenProgram(const std::string& programFileName, const std::string& userId,
                     const std::string& extra) {
    std::string parameters;
    File_GetSeverValue(parameters, userId);
    if (!extra.empty()) {
        parameters += "|" + extra;
        // Blanks are replaced throughout the argument, but only when there is an extra text;
        // File_SplitSideProgramArgs turns "&&&" back into blanks in the extra part alone.
        Fun_ReplaceAll(parameters, " ", "&&&");
    }
    const int result = StartDetached(programFileName, {parameters});
    File_Log("File_OpenProgram", "打开外部程序 %s %d", programFileName.c_str(), result);
    return result;
}

bool Sys_OpenProgramOrTell(const std::string& programFileName, const std::string& parameters,
                           const std::string& message) {
    // Results above 32 count as started; the message appears for any other.
    if (StartDetached(programFileName, Sys_SplitParameters(parameters)) > 32) return true;
    Sys_ShowMessageBox(message);
    return false;
}

bool File_SplitSideProgramArgs(const std::string& argument, SideProgramArgs& out) {
    std::vector<std::string> fields;
    Fun_SplitString(argument, "|", fields);
    if (fields.size() < 5) {
        File_Log(kSplitTag, "启动参数不完整,共%d段", static_cast<int>(fields.size()));
        return false;
    }
    if (!File_CheckNameComponent(kSplitTag, fields[0])) return false;
    if (!IsPortText(fields[2]) || !IsPortText(fields[4]) || !IsHostText(fields[1]) ||
        !IsHostText(fields[3])) {
        File_Log(kSplitTag, "启动参数中的服务器地址或端口不合法");
        return false;
    }
    // Filled apart from `out`, which stays untouched when a check fails. For "u|h1|1|h2|2|a|b&&&c"
    // the loop joins the extra text to "a|b&&&c", and the replacement then makes it "a|b c".
    SideProgramArgs parsed{fields[0], fields[1], fields[2], fields[3], fields[4], {}};
    // An extra text may itself hold "|": everything behind the fifth field belongs to it.
    for (std::size_t i = 5; i < fields.size(); ++i) {
        if (i > 5) parsed.extra += "|";
        parsed.extra += fields[i];
    }
    Fun_ReplaceAll(parsed.extra, "&&&", " ");
    out = std::move(parsed);
    return true;
}

std::string File_GetCommandVar() {
    std::vector<std::wstring> args;
    std::string result;
    // The first entry is by convention the program's own name, so the argument wanted is the
    // second; without one the result is empty.
    if (Sys_GetCommandLineArgs(args) && args.size() >= 2) result = Fun_UnicodeToGbk(args[1]);
    File_Log("File_GetCommandVar", "%s", result.c_str());
    return result;
}

int File_MarketEditionOfArgument(const std::string& argument) {
    return !argument.empty() && (argument[0] == 'K' || argument[0] == 'F') ? 1 : 0;
}

bool File_AcceptSideProgramArgs(const std::string& argument, const std::string& programVersion,
                                SideProgramArgs& out) {
    if (!File_SplitSideProgramArgs(argument, out)) return false;
    // Reached only after the whole argument was accepted, so a bad one changes neither the
    // identity nor the servers. The password is empty, so for the pre-login account SetUserId
    // keeps a user already stored.
    UserIdentity::SetUserId(out.userId, "", programVersion, 0, "");
    File_SetSeverValue(out.mqttIp, out.mqttPort, out.dataIp, out.dataPort);
    return true;
}

void Sys_SetCommandLineArgs(int argc, const char* const* argv) {
    // Copies the texts, so argv need not stay valid afterwards.
    std::lock_guard lock(g_commandLineMutex);
    g_commandLine.assign(argv, argv + argc);
}

bool Sys_GetCommandLineArgs(std::vector<std::wstring>& out) {
    std::lock_guard lock(g_commandLineMutex);
    out.clear();
    for (const std::string& arg : g_commandLine)
        out.push_back(Fun_GbkToUnicode(arg));
    // False means that no command line was stored, or an empty one; `out` is empty then.
    return !g_commandLine.empty();
}
