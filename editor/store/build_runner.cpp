#include "editor/store/build_runner.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "platform/fd_io.h"
#include "platform/held_temp_dir.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/text_codec.h"
#include "relay/relay_stream.h"
#include "translator/cpp_text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "Formula_MakeByRelay";
constexpr const char* kRelayProgram = "Runrelay";
constexpr const char* kShell = "/bin/sh";
constexpr int kRelayWaitMs = 3000;

struct BatchKind {
    const char* templateName;
    const char* batchName;
};
constexpr BatchKind kKinds[] = {{"s_lib", "makeLib.bat"}, {"s_dll", "makeDll.bat"}, {"s_obj", "makeObj.bat"}};

constexpr char kBatchFolderPrefix[] = "formula-build-";

// The batches go to a folder only this user may enter, made once per process and removed at its
// end, so no other local user can plant or swap the file the shell runs. The first build of a
// process clears the folders that ended builders left behind.
std::optional<std::string> BatchFolder() {
    static std::mutex lock;
    static std::optional<platform::HeldTempDir> folder;
    std::lock_guard guard(lock);
    if (!folder) {
        platform::HeldTempDir::ClearLeftovers(kBatchFolderPrefix);
        folder = platform::HeldTempDir::Create(kBatchFolderPrefix);
    }
    if (!folder) return std::nullopt;
    const std::string bin = folder->Path() + "bin/";
    std::error_code ec;
    fs::create_directories(bin, ec);
    if (ec) return std::nullopt;
    return bin;
}

// The templates put every value inside double quotes; a value holding one of these characters
// could end the quotes or be expanded by the shell.
bool QuotesKeepIt(const std::string& value) {
    return value.find_first_of("\"$`\\\n\r") == std::string::npos;
}

std::string CurrentFolder() {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string() : current.string();
}

std::string WithoutClosingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::uint32_t LittleEndian(const unsigned char (&bytes)[4]) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads the relay's records into `output` until the end record or the end of the pipe; false
// when not even the first length came.
bool ReadRecords(int fd, std::string& output) {
    unsigned char header[4];
    if (platform::FdReadFull(fd, header, sizeof header) != sizeof header) return false;
    char piece[relay::kRelayPieceMax + 1];
    for (;;) {
        const std::uint32_t length = LittleEndian(header);
        // A length no relay writes means the stream is not the relay's: it ends here.
        if (length == 0 || length > relay::kRelayPieceMax) return true;
        const std::ptrdiff_t got = platform::FdReadFull(fd, piece, length);
        if (got <= 0) return true;
        piece[got] = '\0';
        output.append(piece, std::char_traits<char>::length(piece));
        output += "\r\n";
        if (platform::FdReadFull(fd, header, sizeof header) != sizeof header) return true;
    }
}

} // namespace

std::string Formula_GetAppPath() {
    return WithoutClosingSlash(File_GetAppPath());
}

bool Formula_MakeBatchFile(const std::string& makePath, const std::string& formulaFolder,
                           std::string& batchPath, int kind, const std::string& dllName) {
    if (kind < kBuildLib || kind > kBuildObj) return false;
    const BatchKind& batch = kKinds[kind];
    std::string text;
    if (!File_ReadWhole(formulaFolder + "/include/cvt/" + batch.templateName, text)) return false;

    std::error_code ec;
    const bool makePathExists = fs::is_directory(makePath, ec);
    // An empty make path would turn a line such as rm -rf "$MakePath$"/* against the root.
    if (text.find("$MakePath$") != std::string::npos && !makePathExists) return false;
    const std::string compilePath = CurrentFolder();
    for (const std::string* value : {&compilePath, &makePath, &formulaFolder})
        if (!QuotesKeepIt(*value)) return false;
    Fun_ReplaceAll(text, "$CompilePath$", compilePath);
    Fun_ReplaceAll(text, "$MakePath$", makePathExists ? WithoutClosingSlash(makePath) : std::string());
    Fun_ReplaceAll(text, "$currentpath$", WithoutClosingSlash(formulaFolder));
    if (kind == kBuildLib) {
        Fun_ReplaceAll(text, "$LibName$", "userformula");
    } else if (kind == kBuildDll) {
        // The name also names files and a C++ class, and may come from a package.
        if (!translator::CppText_IsIdentifier(dllName)) return false;
        Fun_ReplaceAll(text, "$dllName$", dllName);
    }

    const std::optional<std::string> folder = BatchFolder();
    if (!folder) return false;
    const std::string path = *folder + batch.batchName;
    if (!File_WriteWholeAtomic(path, text)) return false;
    batchPath = path;
    return true;
}

int Formula_MakeByRelay(const std::wstring& makePath, std::string& output, int kind,
                        const std::string& dllName, int* exitCode) {
    const std::string formulaFolder = Formula_GetAppPath() + "/system/formula";
    std::string batchPath;
    if (!Formula_MakeBatchFile(platform::WideToUtf8(makePath), formulaFolder, batchPath, kind, dllName))
        return kBuildNoBatch;

    std::optional<platform::Pipe> pipe = platform::Pipe::Create();
    if (!pipe) return kBuildNoPipe;
    pipe->InheritWriteEnd();
    // The relay runs the batch with the shell, as one word each, so no blank or sign in the
    // path is read by a command line.
    const pid_t relay = platform::StartProgram(File_GetAppPath() + kRelayProgram,
                                               {"-h", std::to_string(pipe->WriteFd()), kShell, batchPath});
    // Only the relay holds the write end now, so its end ends the stream.
    pipe->CloseWrite();
    if (relay < 0) return kBuildNoRelay;

    std::string collected;
    const bool streamed = ReadRecords(pipe->ReadFd(), collected);
    int status = -1;
    if (!platform::WaitProgramFor(relay, kRelayWaitMs, status)) {
        File_Log(kTag, "Runrelay pid=%d did not end, ended now", static_cast<int>(relay));
        platform::TerminateProcess(relay);
        status = platform::WaitProgram(relay);
    }
    if (!streamed) return kBuildNoStream;
    output = std::move(collected);
    if (exitCode != nullptr) *exitCode = status;
    return kBuildRan;
}

bool Formula_BuildFailed(const std::string& output, int exitCode) {
    return exitCode != 0 || output.find("error") != std::string::npos;
}

bool Script_MoveDllToUserDir(const std::string& functionName) {
    const std::string user = UserIdentity::GetUserId();
    if (!translator::CppText_IsIdentifier(functionName) || user.empty()) return false;
    const std::string file = functionName + ".so";
    const std::string source = File_GetAppPath() + "system/formula/standard/" + file;
    const std::string folder = File_GetAppPath() + "system/user/" + user + "/";
    std::error_code ec;
    if (!fs::exists(source, ec)) {
        File_Log("File_CopyResourceToDir", "拷贝%s%s文件不存在,目标路径%s", "system/formula/standard/",
                 file.c_str(), folder.c_str());
        return false;
    }
    fs::create_directories(folder, ec);
    // Copied beside the target and renamed over it: a process that has the old plug-in loaded
    // keeps its own file, and a failed copy leaves the old one in place.
    const std::string target = folder + file;
    const std::string partial = target + ".part";
    if (!fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec) ||
        (fs::rename(partial, target, ec), ec)) {
        File_Log("File_CopyResourceToDir", "拷贝%s失败,目标路径%s", source.c_str(), target.c_str());
        fs::remove(partial, ec);
        return false;
    }
    fs::remove(source, ec);
    return true;
}

void Script_NotifyUpdatePolicy() {
    const std::string user = UserIdentity::GetUserId();
    File_SetUpdatePolicyMark(user);
    std::vector<FormulaCategory> catalogue;
    File_LoadFormulaList(catalogue, user);
    File_SetUpdatePolicyMark(user);
}
