#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <string>
#include <vector>

// Archives written entry by entry, so a test can make one no packer of ours would make, and
// the entry names of an archive.
namespace zip_fixture {

struct Entry {
    std::string name;
    std::string bytes;
    bool link = false; // a Unix symbolic link entry whose target is `bytes`
    unsigned mode = 0; // a Unix regular file of this mode, when not 0
};

inline bool WriteArchive(const std::string& path, const std::vector<Entry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr) return false;
    bool ok = true;
    for (const Entry& entry : entries) {
        zip_fileinfo info{};
        if (entry.link) info.external_fa = 0120777ul << 16;
        if (entry.mode != 0) info.external_fa = (0100000ul | entry.mode) << 16;
        const bool unixHost = entry.link || entry.mode != 0;
        ok = ok && zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                           unixHost ? 3u << 8 : 0u, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(archive, entry.bytes.data(),
                                       static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        ok = zipCloseFileInZip(archive) == ZIP_OK && ok;
    }
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

inline std::vector<std::string> EntryNames(const std::string& path) {
    std::vector<std::string> names;
    unzFile archive = unzOpen64(path.c_str());
    if (archive == nullptr) return names;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        char name[1024] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) == UNZ_OK)
            names.emplace_back(name);
    }
    unzClose(archive);
    return names;
}

} // namespace zip_fixture
