/*
 * Turns archive names into versions and chooses among them. Revertor_ScanBackups collects the
 * paths that pass its checks, Revertor_PickBackup orders such a list by number and selects one
 * path, and Revertor_CompareVersion tells how a backup's version stands to the current one. They
 * exchange plain paths and version texts, so the numbers are parsed again through NumbersOf
 * wherever they are needed.
 */
#include "revert/backup_versions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <regex>

#include "revert/revertor_log.h"

namespace fs = std::filesystem;

namespace {

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A number as atoi reads it: one optional plus sign, then digits up to the first other character.
int NumberOf(const std::string& text) {
    // The patterns allow plus signs anywhere in a number: "+12" gives 12, "12+3" gives 12 and
    // "++5" gives 0.
    std::size_t i = text.size() > 0 && text[0] == '+' ? 1 : 0;
    long long value = 0;
    // The cap at each step keeps value small enough for the next multiplication, so a long run of
    // digits gives INT_MAX instead of overflowing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return static_cast<int>(value);
}

using Numbers = std::array<int, 3>;

// The three numbers of a version text; false without a match.
bool NumbersOf(const std::string& version, Numbers& out) {
    static const std::regex pattern(R"(([\d+]+).([\d+]+).([\d+]+))", std::regex::ECMAScript);
    std::smatch match;
    // Without a match out stays as it was; Revertor_PickBackup relies on this for its zeros.
    if (!std::regex_search(version, match, pattern)) return false;
    for (int i = 0; i < 3; ++i)
        out[i] = NumberOf(match[i + 1].str());
    return true;
}

// Belongs to this user and no one else may write it.
bool OwnedAndClosed(const struct stat& status) {
    return status.st_uid == ::getuid() && (status.st_mode & S_IWOTH) == 0;
}

} // namespace

std::string Revertor_ExtractVersion(const std::string& path) {
    const std::string name = FileNameOf(path);
    // Two dots in the version and one before the extension: "2.1.5.zip" has three, while
    // "2.1.5.1.zip" has four and is refused.
    if (std::count(name.begin(), name.end(), '.') != 3) return {};
    static const std::regex pattern(R"(([\d+]+.[\d+]+.[\d+]+))", std::regex::ECMAScript);
    std::smatch match;
    return std::regex_search(name, match, pattern) ? match[1].str() : std::string();
}

int Revertor_ScanBackups(const std::string& folder, std::vector<std::string>& list) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return 0;
    if (!OwnedAndClosed(status)) {
        Revertor_WriteLog("备份文件夹不属于当前用户或可被他人写入： " + folder);
        return 0;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    const std::size_t before = list.size();
    for (const std::string& name : names) {
        const std::string path = folder + name;
        if (!name.ends_with(".zip") || Revertor_ExtractVersion(path).empty()) continue;
        // lstat judges a link as a link, so one named like an archive is left out.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (!OwnedAndClosed(status)) {
            Revertor_WriteLog("备份文件不属于当前用户或可被他人写入： " + path);
            continue;
        }
        list.push_back(path);
    }
    return list.size() > before ? 1 : 0;
}

std::string Revertor_PickBackup(std::vector<std::string> list, const std::string& currentVersion) {
    if (list.empty()) return {};
    auto numbers = [](const std::string& path) {
        Numbers values{0, 0, 0};
        NumbersOf(Revertor_ExtractVersion(path), values);
        return values;
    };
    // Numbers are compared, not text: 2.1.9 comes before 2.1.10. Equal versions keep the order
    // they came in.
    std::stable_sort(list.begin(), list.end(),
                     [&](const std::string& a, const std::string& b) { return numbers(a) < numbers(b); });
    for (std::size_t j = 0; j < list.size(); ++j) {
        // With 2.1.4, 2.1.5 and 2.1.6 and the current version 2.1.5, j is 1 and the archive of
        // 2.1.4 is returned.
        if (Revertor_ExtractVersion(list[j]) == currentVersion) return list[j > 0 ? j - 1 : 0];
    }
    return list.back();
}

int Revertor_CompareVersion(const std::string& backupVersion, const std::string& currentVersion) {
    const auto backupDots = std::count(backupVersion.begin(), backupVersion.end(), '.');
    const auto currentDots = std::count(currentVersion.begin(), currentVersion.end(), '.');
    // An empty current version has no dots and ends here.
    if (backupDots != currentDots || backupDots != 2) return kDotCountDiffers;
    Numbers backup{}, current{};
    if (!NumbersOf(backupVersion, backup) || !NumbersOf(currentVersion, current)) return kNewerOrUnreadable;
    for (int i = 0; i < 3; ++i) {
        // The first differing number decides: 2.1.9 against 2.2.0 is kOlderMinor, whatever the
        // third numbers are.
        if (backup[i] > current[i]) return kNewerOrUnreadable;
        if (backup[i] < current[i]) return i == 0 ? kOlderMajor : i == 1 ? kOlderMinor : kOlderThird;
    }
    return kVersionEqual;
}
