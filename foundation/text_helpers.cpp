/*
 * Converts texts between GBK, wide and UTF-8, prints and compares numbers, splits, searches and
 * replaces texts, and makes URL encodings and GUIDs. Wide text is the hub of the code page
 * conversions: the source is decoded to it and then encoded for the target, with the codec work
 * left to the platform layer. What is remembered between calls, the recent conversions and the
 * GUID generator, is thread-local, so these functions need no lock.
 */
#include "foundation/text_helpers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>

#include "platform/process.h"
#include "platform/text_codec.h"

namespace {

bool IsGbkPage(int codePage) {
    return codePage == kCodePageAnsi || codePage == kCodePageGbk;
}

// A well-formed UTF-8 sequence of 2 to 4 bytes starts at `at`: its length, else 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    // The cast matters where char is signed: a byte such as 0xE4 would be negative and miss every
    // range below.
    const auto lead = static_cast<unsigned char>(text[at]);
    // C0 and C1 could only begin an overlong form of an ASCII character, and leads above F4 would
    // pass U+10FFFF. They get 0, as do stray continuation bytes 80 to BF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                               : 0;
    // A sequence cut off by the end of the text does not count: E4 B8 alone needs 3 bytes but has
    // 2. The check also keeps the loop below inside the view.
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

} // namespace

std::string Fun_ConvertCodePage(std::string_view text, int sourceCodePage, int targetCodePage) {
    std::wstring wide;
    if (IsGbkPage(sourceCodePage)) {
        wide = platform::GbkToWide(text);
    } else if (sourceCodePage == kCodePageUtf8) {
        wide = platform::Utf8ToWide(text);
    } else {
        // An unknown source page ends here, before any decoding; an unknown target is noticed only
        // after it.
        return {};
    }
    if (IsGbkPage(targetCodePage)) return platform::WideToGbk(wide);
    if (targetCodePage == kCodePageUtf8) return platform::WideToUtf8(wide);
    return {};
}

// Walks the text one character at a time. The GBK pair D6 D0 fails, since D6 announces two bytes
// but D0 is no continuation byte, while E4 B8 AD passes. Empty and pure ASCII texts give false
// because nothing sets the flag.
bool Fun_IsUtf8BeyondAscii(std::string_view text) {
    bool beyond = false;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceAt(text, i);
        if (length == 0) return false;
        beyond = true;
        i += length;
    }
    return beyond;
}

std::wstring Fun_GbkToUnicode(std::string_view gbk) {
    return platform::GbkToWide(gbk);
}

std::string Fun_UnicodeToGbk(std::wstring_view wide) {
    return platform::WideToGbk(wide);
}

std::string Fun_GbkToUtf8(std::string_view gbk) {
    // Codes, numbers and keys are plain ASCII, the same in both: every fill stores several.
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) {
            // A zero byte is kept off the shortcut and goes through the codec. An empty text does
            // take the shortcut, so it never reaches the kept texts.
            const auto b = static_cast<unsigned char>(c);
            return b != 0 && b < 0x80;
        }))
        return std::string(gbk);
    // Each fill stores its strategy's name and memo and each event its texts: the last few
    // texts converted on the thread are kept, the oldest replaced first.
    struct Kept {
        std::string gbk, utf8;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local std::size_t next = 0;
    // A slot not filled yet has an empty gbk and is passed over. The result is returned as a copy
    // because later misses overwrite the slot.
    for (const Kept& k : kept)
        if (!k.gbk.empty() && k.gbk == gbk) return k.utf8;
    Kept& slot = kept[next];
    // Only a miss moves the index, 0, 1, 2, 3 and back to 0, so a slot is replaced by its age and
    // not by how often it was hit.
    next = (next + 1) % kept.size();
    slot.utf8 = Fun_ConvertCodePage(gbk, kCodePageGbk, kCodePageUtf8);
    slot.gbk = gbk;
    return slot.utf8;
}

std::string Fun_Utf8ToGbk(std::string_view utf8) {
    // The no-break space is mapped on the wide side: a byte search in the GBK result would hit
    // the valid GBK pair C2 A0 and pairs that straddle two characters.
    std::wstring wide = platform::Utf8ToWide(utf8);
    for (wchar_t& c : wide) {
        if (c == L'\u00A0') c = L' ';
    }
    return platform::WideToGbk(wide);
}

std::string Fun_DoubleToString(int decimals, double value) {
    // Fills and model texts print several numbers each: to_chars gives printf's digits (both
    // round the exact binary value) without its format parsing.
    if (decimals >= 0) {
        char text[128];
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        // A number longer than the buffer, such as 1e200 with its 201 digits, reports an error
        // here and falls through to the measured snprintf below.
        if (r.ec == std::errc()) return std::string(text, r.ptr);
    }
    // The first call only measures. A negative `decimals` also arrives here, and printf treats a
    // negative precision as if none were given, which prints six decimals.
    const int length = std::snprintf(nullptr, 0, "%.*lf", decimals, value);
    if (length <= 0) return {};
    // One character more than the length, for the terminating zero snprintf writes; the resize
    // below removes it again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*lf", decimals, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

double Fun_StringToDouble(const std::string& text) {
    return std::atof(text.c_str());
}

std::string Fun_IntToString(int value) {
    return std::to_string(value);
}

// Tests the difference against the tolerance. With a = 10.000005 and b = 10 the difference is
// 0.000005, so equal, greater-or-equal and less-or-equal hold while greater, less and not-equal do
// not. A NaN operand fails every test, as does an unknown operator.
bool Fun_CompareDouble(int op, double a, double b) {
    constexpr double kTolerance = 1e-5;
    const double d = a - b;
    switch (op) {
    case kCompareGreater:
        return d > kTolerance;
    case kCompareLess:
        return d < -kTolerance;
    case kCompareEqual:
        return std::fabs(d) < kTolerance;
    case kCompareGreaterEqual:
        return d > -kTolerance;
    case kCompareLessEqual:
        return d < kTolerance;
    case kCompareNotEqual:
        return std::fabs(d) > kTolerance;
    default:
        return false;
    }
}

// `search` and `replacement` must not point into `text`, whose characters move with each
// replacement. Searching resumes behind the inserted text, so replacing "a" by "aa" in "aba" ends
// with "aabaa" instead of growing forever.
std::string& Fun_ReplaceAll(std::string& text, std::string_view search, std::string_view replacement) {
    // An empty search text is found at every position, so the loop would not end.
    if (search.empty()) return text;
    for (std::size_t pos = text.find(search); pos != std::string::npos;
         pos = text.find(search, pos + replacement.size())) {
        text.replace(pos, search.size(), replacement);
    }
    return text;
}

std::string Fun_ReplaceAllCopy(std::string text, std::string_view search, std::string_view replacement) {
    Fun_ReplaceAll(text, search, replacement);
    return text;
}

void Fun_SplitString(const std::string& text, std::string_view separator, std::vector<std::string>& pieces) {
    if (separator.empty()) return;
    std::size_t start = 0;
    while (true) {
        const std::size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            // The rest behind the last separator is a piece even when empty: "a,,b" gives "a", ""
            // and "b", and "a," gives "a" and "". `start` may then equal the size, which substr
            // accepts.
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

// Linear search, so the first of several equal entries wins. `position` points into `list` and is
// valid only until the list changes.
int Fun_FindString(const std::vector<std::string>& list, std::string_view text,
                   std::vector<std::string>::const_iterator& position) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == text) {
            position = it;
            return static_cast<int>(it - list.begin());
        }
    }
    position = list.end();
    return -1;
}

namespace {

// Taking an unsigned char keeps both indexes within 0 to 15: 0xE4 gives 14 and 4, hence "%E4".
void AppendPercent(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

} // namespace

int Fun_UrlEncode(const std::string& gbk, std::string& out) {
    if (gbk.empty()) return 0;
    const std::string utf8 = Fun_GbkToUtf8(gbk);
    std::string encoded;
    // Three characters per byte is the worst case, so appending never reallocates.
    encoded.reserve(utf8.size() * 3);
    for (const unsigned char c : utf8) {
        if (c >= 0x21 && c <= 0x7E) {
            encoded += static_cast<char>(c);
        } else if (c == 0x20) {
            encoded += '+';
        } else {
            AppendPercent(encoded, c);
        }
    }
    out = std::move(encoded);
    // Counts the bytes before encoding, not the size of `out`: a character of three UTF-8 bytes,
    // each written as "%XX", returns 3 while `out` holds 9 characters.
    return static_cast<int>(utf8.size());
}

std::string Fun_UrlEscapeUtf8(std::string_view utf8) {
    std::string encoded;
    encoded.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // Explicit ranges keep the test independent of the locale. A blank becomes "%20" here, not
        // "+": "a b&c" gives "a%20b%26c".
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += ch;
        } else {
            AppendPercent(encoded, c);
        }
    }
    return encoded;
}

bool Fun_NewGuidString(std::string& out) {
    unsigned char bytes[16];
    try {
        // Every order entry gets one: the device seeds a generator per thread (and again in a
        // forked child, which would repeat its parent's numbers) instead of being read per GUID.
        thread_local std::mt19937_64 generator;
        // 0 stands for a generator not seeded yet, so the first call on a thread seeds it.
        thread_local int seededIn = 0;
        const int process = platform::CurrentProcessId();
        if (seededIn != process) {
            std::random_device device;
            std::seed_seq seed{device(), device(), device(), device(),
                               device(), device(), device(), device()};
            generator.seed(seed);
            // Set only after seeding has succeeded: if the device throws, the next call tries
            // again.
            seededIn = process;
        }
        for (std::size_t i = 0; i < sizeof bytes; i += 8) {
            const std::uint64_t r = generator();
            for (std::size_t k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
        }
    } catch (const std::exception&) {
        return false;
    }
    // A random (version 4, variant 1) GUID.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // Six bits stay random and the top two become 10, so the 17th digit is 8, 9, A or B. In the
    // same way byte 6 turns from F2 into 42, making the 13th digit 4.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // The bytes in order as hex digits, the third group (bytes 6 and 7) in lower case.
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    // Exactly 32 characters without a terminating zero, which is why the assign below passes the
    // length.
    char text[2 * sizeof bytes];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        const char* digits = i == 6 || i == 7 ? kLower : kUpper;
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    out.assign(text, sizeof text);
    return true;
}

// A count above 31 tells the caller that the text was cut: for 40 characters the buffer holds the
// first 31 and a zero. A negative count reports a formatting error.
int Fun_Format32(char (&buffer)[32], const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int count = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return count;
}
