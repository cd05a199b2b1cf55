#pragma once

#include <json/json.h>

#include <string>

// Json_Parse of a server's text, every key and string in GBK as the suite keeps text: a reply in
// UTF-8, or with \u escapes of characters beyond ASCII, has its strings converted (a character GBK
// lacks becomes "?"); a reply in GBK stays as it is. False when the text is not JSON.
bool Json_ParseReply(const std::string& text, Json::Value& root);
