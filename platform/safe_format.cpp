/*
 * Formats text into a caller's buffer using nothing but the stack. SafeFormatV walks the format
 * once: plain characters go straight to Output, and each conversion is parsed as flags, width and
 * lengths, turned into digits or a text pointer, then padded and written by one shared tail.
 * Output does all the bounds checking, so the parser never looks at the space left.
 */
#include "platform/safe_format.h"

#include <cstdint>

namespace platform {
namespace {

class Output {
public:
    Output(char* out, std::size_t size) : out_(out), size_(size) {}
    void Put(char c) {
        // One byte stays free for the terminator: with a size of 6, at most 5 characters are
        // stored and the rest are dropped. The count returned is therefore what was stored, not
        // what the whole text would need.
        if (used_ + 1 < size_) out_[used_++] = c;
    }
    void Pad(std::size_t count, char c) {
        for (; count > 0; --count)
            Put(c);
    }
    std::size_t Finish() {
        out_[used_] = '\0';
        return used_;
    }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

// The digits of `value` in `base`, most significant first, into `digits`; their count.
std::size_t Digits(std::uint64_t value, unsigned base, bool upper, char (&digits)[24]) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    std::size_t count = 0;
    // Runs at least once so that 0 gives "0". The longest result, a 64-bit value in base 10, has
    // 20 digits and fits the 24 bytes.
    do {
        reversed[count++] = set[value % base];
        value /= base;
    } while (value != 0);
    for (std::size_t i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    return count;
}

} // namespace

std::size_t SafeFormatV(char* out, std::size_t size, const char* format, va_list args) {
    // Without this, Finish() would write the terminator into a buffer that has no room for it.
    if (size == 0) return 0;
    Output o(out, size);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            o.Put(*p);
            continue;
        }
        const char* start = p++;
        bool zero = false, left = false;
        for (; *p == '0' || *p == '-'; ++p) {
            if (*p == '0')
                zero = true;
            else
                left = true;
        }
        std::size_t width = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            width = width * 10 + static_cast<std::size_t>(*p - '0');
        int longs = 0;
        bool sized = false;
        for (; *p == 'l' || *p == 'z'; ++p) {
            if (*p == 'l')
                ++longs;
            else
                sized = true;
        }
        const bool wide = sized || longs > 0;
        char digits[24];
        std::size_t count = 0;
        bool negative = false;
        const char* text = nullptr;
        switch (*p) {
        case 'd':
        case 'i': {
            // The type read must match the one passed, or later arguments would be read wrongly;
            // "z" shares the branch of a single "l".
            const std::int64_t v = longs >= 2 ? va_arg(args, long long) : wide ? va_arg(args, long) : va_arg(args, int);
            negative = v < 0;
            // Negated as unsigned because the lowest 64-bit value has no positive counterpart: it
            // becomes 9223372036854775808 without signed overflow.
            count = Digits(negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v), 10, false,
                           digits);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const std::uint64_t v = longs >= 2 ? va_arg(args, unsigned long long)
                                    : wide     ? va_arg(args, unsigned long)
                                               : va_arg(args, unsigned);
            count = Digits(v, *p == 'u' ? 10 : 16, *p == 'X', digits);
            break;
        }
        case 'c':
            digits[0] = static_cast<char>(va_arg(args, int));
            count = 1;
            zero = false;
            break;
        case 's':
            text = va_arg(args, const char*);
            if (text == nullptr) text = "(null)";
            zero = false;
            break;
        case '%':
            o.Put('%');
            continue;
        default: // not ours: copied as it stands
            // Copies from the "%" through the unknown letter, so "%5q" comes out whole and no
            // argument is consumed.
            for (const char* q = start; q <= p && *q != '\0'; ++q)
                o.Put(*q);
            // The format ended inside a conversion; going on would let the loop's ++p step past
            // the terminator.
            if (*p == '\0') return o.Finish();
            continue;
        }
        std::size_t length = count + (negative ? 1 : 0);
        if (text != nullptr) {
            length = 0;
            while (text[length] != '\0')
                ++length;
        }
        // For -3 and width 5 the length is 2 and pad is 3: blanks go before the sign ("   -3"),
        // zeros after it ("-0003"). The "-" flag wins over "0" and puts blanks behind.
        const std::size_t pad = width > length ? width - length : 0;
        if (!left && !zero) o.Pad(pad, ' ');
        if (negative) o.Put('-');
        if (!left && zero) o.Pad(pad, '0');
        if (text != nullptr)
            for (const char* q = text; *q != '\0'; ++q)
                o.Put(*q);
        else
            for (std::size_t i = 0; i < count; ++i)
                o.Put(digits[i]);
        if (left) o.Pad(pad, ' ');
    }
    return o.Finish();
}

std::size_t SafeFormat(char* out, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::size_t length = SafeFormatV(out, size, format, args);
    va_end(args);
    return length;
}

} // namespace platform
