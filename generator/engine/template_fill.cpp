/*
 * Fills a call template in a single pass from left to right, so a "%" inside a value is copied as
 * plain text and never taken for a conversion. "XA(%s,%s);" with 5 and 10 gives "XA(5,10);".
 */
#include "generator/engine/template_fill.h"

namespace generator {

std::optional<std::string> Generator_FillTemplate(std::string_view text,
                                                  std::span<const std::string> values) {
    std::string filled;
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            filled += text[i];
            continue;
        }
        // A lone "%" at the end gives '\0' here and so ends in the refusal below.
        const char conversion = i + 1 < text.size() ? text[i + 1] : '\0';
        if (conversion == '%') {
            filled += '%';
        } else if (conversion == 's' && used < values.size()) {
            filled += values[used++];
        } else {
            return std::nullopt;
        }
        ++i;
    }
    if (used != values.size()) return std::nullopt;
    return filled;
}

} // namespace generator
