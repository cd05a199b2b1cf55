#pragma once

#include <json/json.h>

#include <string>

// The one way the suite turns JSON into text and back. Strings keep their bytes as they are
// (GBK text is written raw, never as \u escapes); control characters are still escaped.

// The compact form: one line without blanks, ended by "\n".
std::string Json_WriteCompact(const Json::Value& value);
// The styled form: members one per line, indented by three blanks, ended by "\n".
std::string Json_WriteStyled(const Json::Value& value);

// Parses `text` (comments allowed); false when it is not JSON.
bool Json_Parse(const std::string& text, Json::Value& root);

// A member's value as text: a string as it is, a number in its JSON form, a boolean as "true" or
// "false"; null, an array or an object give the empty text.
std::string Json_ValueAsText(const Json::Value& value);
