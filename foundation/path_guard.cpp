/*
 * Tests whether a text can serve as one path component and logs a shortened copy of a refused one.
 */
#include "foundation/path_guard.h"

#include <string>

#include "foundation/log_writer.h"

bool File_IsSafeNameComponent(std::string_view name) {
    constexpr std::size_t kNameMax = 255;
    if (name.empty() || name.size() > kNameMax) return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (const char ch : name) {
        // Where char is signed, bytes from 0x80 up are negative and would fall below 0x20, which
        // would refuse Chinese names.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

bool File_CheckNameComponent(const char* tag, std::string_view name) {
    if (File_IsSafeNameComponent(name)) return true;
    // The refused text goes into the log without its control characters, so it cannot forge lines.
    std::string shown(name.substr(0, 64));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    File_Log(tag, "路径名称不合法,已拒绝:%s", shown.c_str());
    return false;
}
