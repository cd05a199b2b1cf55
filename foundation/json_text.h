#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

// The one way the suite turns JSON into text and back. Strings keep their bytes as they are
// (GBK text is written raw, never as \u escapes); control characters are still escaped.

// The compact form: one line without blanks, ended by "\n".
std::string Json_WriteCompact(const Json::Value& value);
// The styled form: members one per line, indented by three blanks, ended by "\n".
std::string Json_WriteStyled(const Json::Value& value);

// Parses `text` (comments allowed); false when it is not JSON or nests deeper than 1000 levels.
// It never throws.
bool Json_Parse(const std::string& text, Json::Value& root);

// A member's value as text: a string as it is, a number in its JSON form, a boolean as "true" or
// "false"; null, an array or an object give the empty text.
std::string Json_ValueAsText(const Json::Value& value);

// The member `key` of an object; null for any other value (indexing one by a key would throw).
const Json::Value& Json_Member(const Json::Value& value, const char* key);

// The one family of number readers for JSON that came from a file or a peer. None throws: a
// missing or mistyped member, a text without digits, a number out of the type's range (1e300,
// 2^31 for an int) or one that is not finite gives `fallback`. Fractions are cut toward zero; a
// text of digits ("12") reads as its number.
std::int64_t Json_Int64(const Json::Value& value, std::int64_t fallback = 0);
std::int32_t Json_Int(const Json::Value& value, std::int32_t fallback = 0);
// Json_Int with a finite number beyond the int range held at the nearest end of it.
std::int32_t Json_IntClamped(const Json::Value& value, std::int32_t fallback = 0);
double Json_Double(const Json::Value& value, double fallback = 0);
// The same readers for a caller that tells a fallback apart: nothing where they give it.
std::optional<std::int64_t> Json_TryInt64(const Json::Value& value);
std::optional<std::int32_t> Json_TryInt(const Json::Value& value);
std::optional<double> Json_TryDouble(const Json::Value& value);
// true, a number other than 0, "true" or a text of a number other than 0; false for false, 0 and
// "0"; `fallback` for anything else.
bool Json_Bool(const Json::Value& value, bool fallback = false);
// A whole number from 0 to `max`, given as a number or as a text of digits, into `out`; a
// missing member reads 0. False for anything else (a fraction, 1e300, -5, "x").
bool Json_WholeNumber(const Json::Value& value, std::int64_t max, std::int64_t& out);
