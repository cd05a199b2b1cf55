/*
 * Converts text between character sets through iconv, with wide text as the pivot. ToWide and
 * FromWide fix one side to WCHAR_T and hand raw bytes to Convert, which takes a cached descriptor
 * from Converter and runs the loop. GBK and UTF-8 turn into each other in two steps, through wide
 * text. The descriptors are per thread, so concurrent calls need no lock.
 */
#include "platform/text_codec.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <map>
#include <memory>
#include <string>

namespace platform {
namespace {

static_assert(std::endian::native == std::endian::little, "UTF-16LE is taken as the in-memory char16_t form");
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

constexpr const char* kGbk = "CP936";
constexpr const char* kUtf8 = "UTF-8";
// The explicit byte order keeps iconv from writing a byte order mark in front of the text.
constexpr const char* kUtf16 = "UTF-16LE";
constexpr const char* kWide = "WCHAR_T";

// Closes a cached descriptor when its thread ends and the thread_local map is destroyed.
struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// iconv descriptors carry state, so each thread keeps its own, opened once per direction (keyed
// by the names' text: a caller's name need not outlive the call).
iconv_t Converter(const char* to, const char* from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<void, IconvCloser>> cache;
    auto& slot = cache[{to, from}];
    if (!slot) {
        iconv_t cd = iconv_open(to, from);
        // The slot stays empty, so the failure value never reaches iconv_close and the next call
        // tries the open again.
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        slot.reset(cd);
    }
    // Puts the reused descriptor back to its initial state, since an earlier text may have ended
    // in the middle of a character.
    iconv(static_cast<iconv_t>(slot.get()), nullptr, nullptr, nullptr, nullptr);
    return static_cast<iconv_t>(slot.get());
}

// Converts `size` bytes; an input unit (`unit` bytes) that cannot be converted becomes the
// target's "?" (`question`, in the target form) and is skipped.
std::string Convert(const char* to, const char* from, const char* data, std::size_t size, std::size_t unit,
                    std::string_view question) {
    std::string out;
    iconv_t cd = Converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (done != static_cast<std::size_t>(-1)) continue;
        // The buffer is full; iconv has moved in and inLeft past what it converted, so the next
        // pass goes on from there.
        if (errno == E2BIG) continue;
        // EILSEQ: a unit that cannot be converted; EINVAL: an incomplete unit at the end.
        out.append(question);
        // After EILSEQ iconv leaves in at the start of the bad sequence. With a unit of 1, a lone
        // FF between "a" and "b" gives "a?b". The minimum keeps inLeft from wrapping when less
        // than a unit remains.
        std::size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
    }
    return out;
}

std::wstring ToWide(const char* from, const char* data, std::size_t size, std::size_t unit) {
    const wchar_t question = L'?';
    std::string bytes = Convert(kWide, from, data, size, unit,
                                std::string_view(reinterpret_cast<const char*>(&question), sizeof question));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

std::string FromWide(const char* to, std::wstring_view wide, std::string_view question) {
    return Convert(to, kWide, reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t),
                   sizeof(wchar_t), question);
}

const std::string_view kQuestion8 = "?";

} // namespace

std::wstring GbkToWide(std::string_view gbk) {
    return ToWide(kGbk, gbk.data(), gbk.size(), 1);
}

std::string WideToGbk(std::wstring_view wide) {
    return FromWide(kGbk, wide, kQuestion8);
}

std::wstring Utf8ToWide(std::string_view utf8) {
    return ToWide(kUtf8, utf8.data(), utf8.size(), 1);
}

std::string WideToUtf8(std::wstring_view wide) {
    return FromWide(kUtf8, wide, kQuestion8);
}

std::string GbkToUtf8(std::string_view gbk) {
    return GbkToCharset(gbk, kUtf8);
}

std::string GbkToCharset(std::string_view gbk, const char* charset) {
    return FromWide(charset, GbkToWide(gbk), kQuestion8);
}

// In wide text an unmappable character is one unit: F0 9F 98 80 gives one "?", where a direct
// conversion that skips 1 byte at a time would give four.
std::string Utf8ToGbk(std::string_view utf8) {
    return WideToGbk(Utf8ToWide(utf8));
}

std::u16string WideToUtf16(std::wstring_view wide) {
    const char16_t question = u'?';
    std::string bytes =
        FromWide(kUtf16, wide, std::string_view(reinterpret_cast<const char*>(&question), sizeof question));
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
    return ToWide(kUtf16, reinterpret_cast<const char*>(utf16.data()), utf16.size() * sizeof(char16_t),
                  sizeof(char16_t));
}

} // namespace platform
