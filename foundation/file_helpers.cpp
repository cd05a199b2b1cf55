/*
 * Reads, copies, measures, deletes and writes files, most of them named relative to the program
 * folder. Both the copy and the atomic writes fill a temporary file beside the target and let
 * ReplaceWith rename it into place, so the target changes only after its new content has been
 * written and closed. Failures come back as return values or as an emptied text, and the file
 * system calls take an error code instead of throwing.
 */
#include "foundation/file_helpers.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "platform/process.h"
#include "platform/program_dir.h"

namespace fs = std::filesystem;

namespace {

// A temporary name beside `fullPath`, distinct per thread so parallel writers never share it.
std::string TemporaryPathFor(const std::string& fullPath) {
    // For "a.json" in process 12, thread 34, this gives "a.json.12-34.tmp". Staying in the
    // target's folder keeps both names on one file system, which the rename needs.
    return fullPath + "." + std::to_string(platform::CurrentProcessId()) + "-" +
           std::to_string(platform::CurrentThreadId()) + ".tmp";
}

// Moves the finished file over the target in one step, replacing an existing file. On failure the
// temporary file is removed and the target stays as it was. The stream writing to it must be
// closed first.
bool ReplaceWith(const std::string& temporary, const std::string& fullPath) {
    std::error_code ec;
    fs::rename(temporary, fullPath, ec);
    if (!ec) return true;
    std::error_code ignored; // the rename's failure is the answer, whatever the clean-up gives
    fs::remove(temporary, ignored);
    return false;
}

// Lets the unique_ptr close the gzip reader on each early return of the copy.
struct GzCloser {
    void operator()(gzFile file) const { gzclose(file); }
};
using GzHandle = std::unique_ptr<std::remove_pointer_t<gzFile>, GzCloser>;

} // namespace

std::string File_GetAppPath() {
    return platform::ProgramDir();
}

std::wstring File_GetAppPathW() {
    return Fun_GbkToUnicode(platform::ProgramDir());
}

std::string File_GetModuleDir() {
    std::string dir = platform::ProgramDir();
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string File_GetFullPath(std::string_view relativeName) {
    std::string path = platform::ProgramDir();
    path += relativeName;
    return path;
}

bool File_IsAppFileExist(std::string_view relativeName) {
    std::error_code ec;
    return fs::exists(File_GetFullPath(relativeName), ec);
}

namespace {

// Only regular files are read: a folder opened as a file would report a nonsense size.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

bool File_ReadWhole(const std::string& fullPath, std::string& out) {
    if (!IsRegularFile(fullPath)) return false;
    std::ifstream file(fullPath, std::ios::binary);
    if (!file) return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) return false;
    file.seekg(0, std::ios::beg);
    std::string buffer(static_cast<std::size_t>(size), '\0');
    file.read(buffer.data(), size);
    // The count actually read decides the length, so a file that shrank after it was measured
    // leaves no padding of zero bytes.
    const std::streamsize read = file.gcount();
    buffer.resize(static_cast<std::size_t>(read));
    // The text ends at its first zero byte, as a C string read would.
    const std::size_t zero = buffer.find('\0');
    if (zero != std::string::npos) buffer.resize(zero);
    out = std::move(buffer);
    // After a short read `out` already holds the part that was read, so the caller has to check
    // the answer. The cut at a zero byte does not count as a short read.
    return read == size;
}

bool File_ReadAppFile(std::string_view relativeName, std::string& out) {
    return File_ReadWhole(File_GetFullPath(relativeName), out);
}

bool File_ReadFile(const std::string& fullPath, std::string& out) {
    return File_ReadWhole(fullPath, out);
}

void File_ReadSmallAppFile(std::string_view relativeName, std::string& out) {
    constexpr std::streamoff kLimit = 1024;
    out.clear();
    const std::string path = File_GetModuleDir() + "/" + std::string(relativeName);
    if (!IsRegularFile(path)) return;
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kLimit) return;
    file.seekg(0, std::ios::beg);
    std::string buffer(static_cast<std::size_t>(size), '\0');
    // Unlike File_ReadWhole, a short read hands out nothing: `out` stays empty, never partial.
    if (!file.read(buffer.data(), size)) return;
    const std::size_t zero = buffer.find('\0');
    if (zero != std::string::npos) buffer.resize(zero);
    out = std::move(buffer);
}

bool File_DeleteAppFile(std::string_view relativeName) {
    std::error_code ec;
    return fs::remove(File_GetFullPath(relativeName), ec);
}

int File_CopyFileRaw(const std::string& target, const std::string& source) {
    GzHandle in(gzopen(source.c_str(), "rb"));
    if (!in) return -1;
    const std::string temporary = TemporaryPathFor(target);
    bool ok = true;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return -1;
        constexpr unsigned kChunk = 65535;
        auto buffer = std::make_unique<char[]>(kChunk);
        while (true) {
            // gzread answers 0 at the end of the data and a negative number on an error, so the
            // two leave the loop differently.
            const int read = gzread(in.get(), buffer.get(), kChunk);
            if (read == 0) break;
            if (read < 0 || !out.write(buffer.get(), read)) {
                ok = false;
                break;
            }
        }
        // gzread reports a stream cut short as a plain end; the reader's error state tells.
        int error = Z_OK;
        gzerror(in.get(), &error);
        // Closing flushes the last buffered bytes, so a full disk may show up only here; fail() is
        // asked afterwards for that reason.
        out.close();
        ok = ok && error == Z_OK && !out.fail();
    }
    if (!ok) {
        std::error_code ec;
        fs::remove(temporary, ec);
        return -1;
    }
    return ReplaceWith(temporary, target) ? 0 : -1;
}

std::int64_t Formula_FileSize(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        File_Log("Formula_FileSize", "文件%s出错", path.c_str());
        return -1;
    }
    file.seekg(0, std::ios::end);
    return static_cast<std::int64_t>(file.tellg());
}

bool File_WriteAtomic(const std::string& fullPath, const std::function<bool(std::ostream&)>& write) {
    const std::string temporary = TemporaryPathFor(fullPath);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        const bool written = write(out);
        // Closed before the check for the same reason as in File_CopyFileRaw: the flush can fail
        // even when `write` answered true.
        out.close();
        if (!written || out.fail()) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    return ReplaceWith(temporary, fullPath);
}

bool File_WriteWholeAtomic(const std::string& fullPath, std::string_view bytes) {
    return File_WriteAtomic(fullPath, [bytes](std::ostream& out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Answering true is enough, since File_WriteAtomic checks the stream's own error state
        // after closing it.
        return true;
    });
}
