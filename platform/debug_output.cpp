#include "platform/debug_output.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>

#include "platform/fd_io.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

// The character set of the locale the environment names; the program's own locale is left as it is.
std::string EnvironmentCharset() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return {};
    std::string charset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return charset;
}

const std::string& TerminalCharset() {
    static const std::string charset = EnvironmentCharset();
    return charset;
}

bool DeveloperSwitchOn() {
    const char* value = std::getenv(kDebugOutputVariable);
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

} // namespace

std::string DebugOutputText(std::string_view gbk, std::string_view charset) {
    const bool ascii =
        std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || charset == "GBK" || charset == "GB18030" || charset == "CP936") return std::string(gbk);
    if (charset.empty() || charset == "ANSI_X3.4-1968" || charset == "UTF-8") return GbkToUtf8(gbk);
    std::string text = GbkToCharset(gbk, std::string(charset).c_str());
    return text.empty() ? std::string(gbk) : text;
}

void DebugOutput(std::string_view text) {
    static const bool on = DeveloperSwitchOn();
    if (on) ErrorOutput(text);
}

void ErrorOutput(std::string_view text) {
    // One write per text, so texts from several threads do not interleave.
    std::string line = DebugOutputText(text, TerminalCharset());
    if (line.empty() || line.back() != '\n') line += '\n';
    FdWrite(2, line.data(), line.size());
}

} // namespace platform
