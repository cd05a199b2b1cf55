/*
 * Joins what uname reports with the distribution name from /etc/os-release and the pointer size of
 * this build; only a failing uname makes the query fail.
 */
#include "terminal/app/os_version.h"

#include <sys/utsname.h>

#include <fstream>

namespace {

// PRETTY_NAME of /etc/os-release without its quotes; the system name when it is missing.
std::string DistributionName(const utsname& system) {
    std::ifstream file("/etc/os-release");
    std::string line;
    const std::string key = "PRETTY_NAME=";
    while (std::getline(file, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        // A lone quote is front and back at once, so two characters are required before the pair
        // is cut off.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (!value.empty()) return value;
    }
    return system.sysname;
}

} // namespace

bool Sys_GetOsVersionText(std::string& out) {
    out.clear();
    utsname system{};
    if (uname(&system) != 0) return false;
    // The word size is the program's own: a 32-bit build on a 64-bit kernel reports 32-bit.
    out = DistributionName(system) + " (kernel " + system.release + ")" +
          (sizeof(void*) == 8 ? ", 64-bit" : ", 32-bit");
    return true;
}
