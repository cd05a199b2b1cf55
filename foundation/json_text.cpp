/*
 * Turns JSON values into text and back, and reads numbers out of loosely typed members. Writing
 * goes through one helper that differs only by indentation; the compact form first rewrites
 * comments that would break its single line. The number readers rest on two private converters,
 * one giving a double and one a 64-bit integer, which answer with nothing instead of throwing. The
 * public readers add range checks, clamping or a fallback on top.
 */
#include "foundation/json_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr Json::CommentPlacement kPlacements[] = {Json::commentBefore, Json::commentAfterOnSameLine,
                                                  Json::commentAfter};

// Searches the value and then everything nested in it, stopping at the first comment found, so
// that Json_WriteCompact copies a document only when it has to.
bool HasComments(const Json::Value& value) {
    for (const Json::CommentPlacement placement : kPlacements)
        if (value.hasComment(placement)) return true;
    if (value.isArray() || value.isObject())
        for (const Json::Value& member : value)
            if (HasComments(member)) return true;
    return false;
}

// A comment for a text without line ends: each "//" comment becomes a block comment (a "*/" in it
// loses its meaning) and a block comment's line ends become blanks.
std::string OneLineComment(const std::string& comment) {
    std::string line;
    for (std::size_t at = 0; at < comment.size();) {
        if (comment.compare(at, 2, "//") == 0) {
            // A "//" comment on the last line has no line end; find then gives npos, and the
            // minimum brings it back to the text's size.
            const std::size_t end = std::min(comment.find('\n', at), comment.size());
            std::string body = comment.substr(at + 2, end - at - 2);
            for (std::size_t star = body.find("*/"); star != std::string::npos; star = body.find("*/", star))
                body.replace(star, 2, "* /");
            line += "/*" + body + "*/";
            at = end;
        } else if (comment.compare(at, 2, "/*") == 0) {
            const std::size_t close = comment.find("*/", at + 2);
            // An unclosed block runs to the end of the text, so `at` still moves forward and the
            // loop ends.
            const std::size_t end = close == std::string::npos ? comment.size() : close + 2;
            std::string block = comment.substr(at, end - at);
            std::replace(block.begin(), block.end(), '\n', ' ');
            std::replace(block.begin(), block.end(), '\r', ' ');
            line += block;
            at = end;
        } else {
            ++at; // the line ends and blanks between comments
        }
    }
    return line;
}

void MakeCommentsOneLine(Json::Value& value) {
    for (const Json::CommentPlacement placement : kPlacements)
        if (value.hasComment(placement)) {
            const std::string line = OneLineComment(value.getComment(placement));
            // The converted text is empty when the slot held neither kind of comment; an empty
            // block comment then stands in for it.
            value.setComment(line.empty() ? "/**/" : line, placement);
        }
    if (value.isArray() || value.isObject())
        for (Json::Value& member : value)
            MakeCommentsOneLine(member);
}

std::string Write(const Json::Value& value, const char* indentation) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    // An empty indentation makes JsonCpp's writer leave out line breaks as well, which gives the
    // compact form.
    builder["indentation"] = indentation;
    std::string text = Json::writeString(builder, value);
    text += '\n';
    return text;
}

// 2^63: the first double beyond the 64-bit range (casting one at or above it is undefined).
constexpr double kInt64Bound = 9223372036854775808.0;

// Gives a boolean as 1 or 0, a number as it is, and a text only when strtod uses all of it: "1.5"
// reads, while "", "12x" and "1e999" (out of range) give nothing. strtod also accepts "nan" and
// "inf", so callers that need a finite number test for it themselves.
std::optional<double> Number(const Json::Value& value) {
    if (value.isBool()) return value.asBool() ? 1.0 : 0.0;
    if (value.isNumeric()) return value.asDouble();
    if (!value.isString()) return std::nullopt;
    const char* text = value.asCString();
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE) return std::nullopt;
    return number;
}

// Tries exact integer reading first, since a double holds only 53 bits: 9007199254740993 would
// come back as 9007199254740992. What is left, such as 12.9 or "12.9", goes through Number and is
// cut to 12.
std::optional<std::int64_t> WholeNumber(const Json::Value& value) {
    if (value.isInt64() || value.isBool()) return value.asInt64();
    if (value.isString()) {
        const char* text = value.asCString();
        char* end = nullptr;
        errno = 0;
        const long long number = std::strtoll(text, &end, 10);
        if (end != text && *end == '\0' && errno != ERANGE) return number;
    }
    const std::optional<double> number = Number(value);
    // The cast below is defined only inside the 64-bit range, so values at either bound are
    // refused here. The lowest integer itself, -2^63, still reads when given as an integer,
    // through the exact path above.
    if (!number || !std::isfinite(*number) || *number <= -kInt64Bound || *number >= kInt64Bound)
        return std::nullopt;
    return static_cast<std::int64_t>(*number);
}

} // namespace

std::string Json_WriteCompact(const Json::Value& value) {
    // A "//" comment would swallow the rest of the one line.
    if (!HasComments(value)) return Write(value, "");
    // The caller's value is const and keeps its own comments; only the copy is rewritten.
    Json::Value copy = value;
    MakeCommentsOneLine(copy);
    return Write(copy, "");
}

std::string Json_WriteStyled(const Json::Value& value) {
    return Write(value, "   ");
}

bool Json_Parse(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        // The reader throws, rather than answers false, for nesting beyond its stack limit.
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;
    }
    // `root` is assigned only after a full parse, so a failed one leaves the caller's old document
    // in place.
    root = std::move(parsed);
    return true;
}

const Json::Value& Json_Member(const Json::Value& value, const char* key) {
    // The function returns a reference, so the null it hands out must outlive the call.
    static const Json::Value null;
    return value.isObject() ? value[key] : null;
}

std::optional<std::int64_t> Json_TryInt64(const Json::Value& value) {
    return WholeNumber(value);
}

std::optional<std::int32_t> Json_TryInt(const Json::Value& value) {
    const std::optional<std::int64_t> number = WholeNumber(value);
    // Compared while still 64 bits wide: 2147483648 gives nothing instead of wrapping to a
    // negative number.
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*number);
}

std::optional<double> Json_TryDouble(const Json::Value& value) {
    const std::optional<double> number = Number(value);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

std::int64_t Json_Int64(const Json::Value& value, std::int64_t fallback) {
    return Json_TryInt64(value).value_or(fallback);
}

std::int32_t Json_Int(const Json::Value& value, std::int32_t fallback) {
    return Json_TryInt(value).value_or(fallback);
}

// Reads through Number, not WholeNumber, so that values beyond 64 bits can be clamped too: 1e300
// gives 2147483647. Infinity and NaN still give the fallback.
std::int32_t Json_IntClamped(const Json::Value& value, std::int32_t fallback) {
    const std::optional<double> number = Number(value);
    if (!number || !std::isfinite(*number)) return fallback;
    // Both ends of the 32-bit range are exact as doubles, so after the clamp the cast cannot
    // overflow.
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(*number, kMin, kMax));
}

double Json_Double(const Json::Value& value, double fallback) {
    return Json_TryDouble(value).value_or(fallback);
}

bool Json_Bool(const Json::Value& value, bool fallback) {
    // "true" needs its own test because strtod cannot read it; "false" as a text is no number
    // either and so gives the fallback.
    if (value.isString() && value.asString() == "true") return true;
    const std::optional<double> number = Number(value);
    return number ? *number != 0 : fallback;
}

bool Json_WholeNumber(const Json::Value& value, std::int64_t max, std::int64_t& out) {
    std::int64_t number = 0;
    if (value.isInt64() && !value.isBool()) {
        number = value.asInt64();
    } else if (value.isString()) {
        const std::string text = value.asString();
        // Eighteen digits always fit in 64 bits, so strtoll cannot overflow. Signs, blanks and
        // points are refused, while leading zeros are fine: "007" reads 7.
        if (text.empty() || text.size() > 18 ||
            !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        number = std::strtoll(text.c_str(), nullptr, 10);
    } else if (!value.isNull()) {
        return false;
    }
    // `out` is written only on success, so a refused value leaves the caller's number as it was.
    if (number < 0 || number > max) return false;
    out = number;
    return true;
}

std::string Json_ValueAsText(const Json::Value& value) {
    switch (value.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        return value.asString();
    // Arrays and objects must not reach asString, which throws for them.
    default:
        return {};
    }
}
