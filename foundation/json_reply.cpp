#include "foundation/json_reply.h"

#include <string_view>

#include "foundation/json_text.h"
#include "foundation/text_helpers.h"

namespace {

// True when the text escapes a character beyond ASCII ("\u" and four hex digits, not "\u00XX").
bool HasWideEscape(std::string_view text) {
    for (std::size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 1)) {
        std::size_t backslashes = 0; // an escaped backslash followed by "u" is no escape
        while (at >= backslashes + 1 && text[at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0 && at + 6 <= text.size() && text.substr(at + 2, 2) != "00") return true;
    }
    return false;
}

std::string ToGbk(const std::string& text) {
    return Fun_IsUtf8BeyondAscii(text) ? Fun_Utf8ToGbk(text) : text;
}

Json::Value StringsToGbk(const Json::Value& value) {
    switch (value.type()) {
    case Json::stringValue:
        return Json::Value(ToGbk(value.asString()));
    case Json::arrayValue: {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& element : value)
            out.append(StringsToGbk(element));
        return out;
    }
    case Json::objectValue: {
        Json::Value out(Json::objectValue);
        for (auto it = value.begin(); it != value.end(); ++it)
            out[ToGbk(it.name())] = StringsToGbk(*it);
        return out;
    }
    default:
        return value;
    }
}

} // namespace

bool Json_ParseReply(const std::string& text, Json::Value& root) {
    Json::Value parsed;
    if (!Json_Parse(text, parsed)) return false;
    // JsonCpp hands strings over in the bytes they came in, escapes decoded to UTF-8.
    root = Fun_IsUtf8BeyondAscii(text) || HasWideEscape(text) ? StringsToGbk(parsed) : std::move(parsed);
    return true;
}
