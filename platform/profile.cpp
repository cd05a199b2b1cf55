/*
 * Reads and writes values in text files made of "[section]" and "key=value" lines, with names
 * compared regardless of ASCII case. Each call loads the whole file as lines and looks up the
 * section and key. A write then changes or adds lines and replaces the file, while the other lines
 * keep their text and order. Nothing is cached, and one mutex for all files is held from load to
 * save.
 */
#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// Reads and writes of the same file from several threads must not see a half-written file.
std::mutex g_fileMutex;

constexpr std::string_view kBlanks = " \t\r\n\v\f";

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view text) {
    std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(kBlanks);
    return text.substr(begin, end - begin + 1);
}

std::string_view TrimRight(std::string_view text) {
    std::size_t end = text.find_last_not_of(kBlanks);
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Only A to Z change, whatever the locale, so bytes of non-ASCII letters must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    // The last bracket closes the name: "[a]b]" gives "a]b". Without one the rest of the line is
    // the name, so "[name" gives "name".
    std::size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) return Trim(line.substr(1));
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line; comments (";") and lines without "=" hold none.
std::optional<KeyLine> KeyOf(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    // The first "=" divides the line: "a = b=c" gives the key "a" and the value "b=c".
    std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

struct ProfileFile {
    std::vector<std::string> lines; // without their line ends
    // Used for a new file and for one without any line end.
    std::string lineEnd = "\r\n";
    bool endsWithLineEnd = true;
};

std::optional<ProfileFile> Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();

    ProfileFile profile;
    // The first line end decides for the whole file, so a file with mixed line ends is saved with
    // one kind.
    std::size_t firstEnd = text.find('\n');
    if (firstEnd != std::string::npos && (firstEnd == 0 || text[firstEnd - 1] != '\r'))
        profile.lineEnd = "\n";
    // "a\nb" and "a\nb\n" both load as two lines; this flag keeps the difference for Save.
    profile.endsWithLineEnd = text.empty() || text.back() == '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        profile.lines.push_back(std::move(line));
        start = end + 1;
    }
    return profile;
}

// Writes beside the file and renames, so a failed write leaves the old file whole.
bool Save(const std::string& file, const ProfileFile& profile) {
    std::string text;
    for (std::size_t i = 0; i < profile.lines.size(); ++i) {
        text += profile.lines[i];
        if (i + 1 < profile.lines.size() || profile.endsWithLineEnd) text += profile.lineEnd;
    }
    // Beside the file, since rename cannot cross file systems; the pid keeps two processes from
    // sharing a temporary file.
    const std::string temporary = file + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Buffered text may fail only when it is written out, so the flush comes before the check.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    struct stat old {};
    // The renamed file brings its own mode along, so the old file's permission bits are copied to
    // it first.
    if (stat(file.c_str(), &old) == 0) chmod(temporary.c_str(), old.st_mode & 07777);
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Holds indexes into the profile's lines, which are outdated once a line is inserted or removed.
struct Found {
    std::size_t sectionLine = 0; // index of the "[section]" line
    std::size_t lastEntry = 0;   // last line of the section that is not blank
    std::optional<std::size_t> keyLine;
};

// The first section of that name, and the first key of that name in it.
std::optional<Found> Find(const ProfileFile& profile, std::string_view section, std::string_view key) {
    std::optional<Found> found;
    for (std::size_t i = 0; i < profile.lines.size(); ++i) {
        const std::string& line = profile.lines[i];
        if (auto name = SectionOf(line)) {
            // The next header ends the search, so a later section of the same name is not looked
            // at.
            if (found) break;
            if (SameName(*name, section)) found = Found{i, i, std::nullopt};
            continue;
        }
        if (!found) continue;
        if (!Trim(line).empty()) found->lastEntry = i;
        if (auto entry = KeyOf(line); entry && !found->keyLine && SameName(entry->key, key))
            found->keyLine = i;
    }
    return found;
}

// Takes off one matching pair only; a single quote mark at one end stays part of the value.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

std::string ProfileGetString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view def) {
    std::lock_guard lock(g_fileMutex);
    std::optional<ProfileFile> profile = Load(file);
    if (profile) {
        std::optional<Found> found = Find(*profile, Trim(section), Trim(key));
        // KeyOf surely gives a value here, because Find records only lines that it accepted. A key
        // with an empty value returns empty text, not the default.
        if (found && found->keyLine)
            return std::string(Unquote(KeyOf(profile->lines[*found->keyLine])->value));
    }
    return std::string(TrimRight(def));
}

int ProfileGetInt(const std::string& file, std::string_view section, std::string_view key, int def) {
    // Takes no lock itself: ProfileGetString does, and g_fileMutex cannot be locked twice by one
    // thread.
    const std::string value = ProfileGetString(file, section, key, "");
    if (value.empty()) return def;
    std::string_view text = Trim(value);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits beyond the range wrap, as the system's own conversion does.
    std::uint32_t number = 0;
    for (char c : text) {
        // Stops at the first other character: "12ab" gives 12, and "abc" gives 0 rather than the
        // default.
        if (c < '0' || c > '9') break;
        number = number * 10u + static_cast<std::uint32_t>(c - '0');
    }
    // Unsigned negation wraps and the cast brings the sign back: 5 becomes 4294967291, which is -5
    // as an int.
    if (negative) number = 0u - number;
    return static_cast<int>(number);
}

bool ProfileWriteString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // A line break (or "=" in a key, "]" in a section) would turn into other lines of the file.
    if (section.empty() || key.empty() || section.find_first_of("]\r\n") != std::string_view::npos ||
        key.find_first_of("=\r\n") != std::string_view::npos ||
        value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    // Held through Save, so another thread's write cannot fall between load and save and be lost.
    std::lock_guard lock(g_fileMutex);
    ProfileFile profile = Load(file).value_or(ProfileFile{});
    const std::string entry = std::string(key) + "=" + std::string(value);
    std::optional<Found> found = Find(profile, section, key);
    if (found && found->keyLine) {
        // The file's own spelling of the key stays.
        std::string_view oldKey = KeyOf(profile.lines[*found->keyLine])->key;
        // oldKey is a view into the line being replaced; the new text is built in full before the
        // assignment.
        profile.lines[*found->keyLine] = std::string(oldKey) + "=" + std::string(value);
    } else if (found) {
        // lastEntry starts at the header's index, so a section without entries gets its first one
        // right below the header.
        profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(found->lastEntry + 1),
                             entry);
    } else {
        profile.lines.push_back(std::string("[").append(section).append("]"));
        profile.lines.push_back(entry);
    }
    // Lines may have been added at the end, so the saved file closes with a line end even if the
    // old one did not.
    profile.endsWithLineEnd = true;
    return Save(file, profile);
}

} // namespace platform
