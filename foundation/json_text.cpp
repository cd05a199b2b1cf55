#include "foundation/json_text.h"

#include <memory>

namespace {

std::string Write(const Json::Value& value, const char* indentation) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = indentation;
    std::string text = Json::writeString(builder, value);
    text += '\n';
    return text;
}

} // namespace

std::string Json_WriteCompact(const Json::Value& value) {
    return Write(value, "");
}

std::string Json_WriteStyled(const Json::Value& value) {
    return Write(value, "   ");
}

bool Json_Parse(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
    root = std::move(parsed);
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
    default:
        return {};
    }
}
