/*
 * Turns scripted rules and recorded requests into JSON text and back, so that both ends of the
 * control endpoints share one format. Reading goes from Parse through the typed readers built on
 * Member into plain structs; writing builds a JSON array and wraps it with ListText under the name
 * the reader looks up. The functions share no changing state, so they can run on several threads
 * at once. Unusable text is reported by throwing std::invalid_argument, which Service::Control
 * turns into a 400 reply. A member added to one direction has to be added to the other, or it is
 * lost on the way.
 */
#include "tools/standin/protocol.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "foundation/json_text.h"

namespace standin {
namespace {

// Turns the parser's false result into an exception, so the readers below need no error return of
// their own.
Json::Value Parse(std::string_view text) {
    Json::Value root;
    if (!Json_Parse(std::string(text), root)) throw std::invalid_argument("stand-in: not JSON");
    return root;
}

// {"name": list} as text.
std::string ListText(const char* name, const Json::Value& list) {
    Json::Value root(Json::objectValue);
    root[name] = list;
    return Json_WriteCompact(root);
}

// An absent or null member comes back as a null value and is no error; the caller picks the
// fallback. The type test asks for convertible, not equal, so true passes where an int is wanted.
// The reference points into the object, which must outlive it.
const Json::Value& Member(const Json::Value& object, const char* name, Json::ValueType type) {
    if (!object.isObject()) throw std::invalid_argument("stand-in: an object was expected");
    const Json::Value& value = object[name];
    if (!value.isNull() && !value.isConvertibleTo(type))
        throw std::invalid_argument(std::string("stand-in: bad member ") + name);
    return value;
}

// An explicit null counts as absent and gives the fallback, while an empty string is kept as an
// empty string.
std::string Text(const Json::Value& object, const char* name, std::string fallback = {}) {
    const Json::Value& value = Member(object, name, Json::stringValue);
    return value.isNull() ? fallback : value.asString();
}

int Int(const Json::Value& object, const char* name, int fallback) {
    const Json::Value& value = Member(object, name, Json::intValue);
    return value.isNull() ? fallback : value.asInt();
}

bool Bool(const Json::Value& object, const char* name) {
    const Json::Value& value = Member(object, name, Json::booleanValue);
    return !value.isNull() && value.asBool();
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bodies travel as base64: JSON text cannot hold every byte string.
std::string ToBase64(std::string_view bytes) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char c : bytes) {
        // Old bits run off the top of the unsigned value without harm, since no more than the
        // lowest 12 are still needed.
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kBase64[(bits >> count) & 0x3F];
        }
    }
    // One or two bytes left over leave 2 or 4 bits, which are moved up to fill a 6-bit digit. "Hi"
    // gives S and G, then the bits 1001 become 100100 = 36, which is k; padding to a multiple of
    // four makes "SGk=".
    if (count > 0) out += kBase64[(bits << (6 - count)) & 0x3F];
    while (out.size() % 4)
        out += '=';
    return out;
}

// Collects 6 bits a digit and puts out a byte whenever 8 are there. For "SGk=" the G completes the
// first byte and the k the second; the 2 bits left are filling and are dropped. Decoding ends at
// the first "=".
std::string FromBase64(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const char* at = std::strchr(kBase64, c);
        // strchr also finds the ending zero of the table, so a zero character in the text needs
        // its own test.
        if (!at || c == '\0') throw std::invalid_argument("stand-in: bad base64 body");
        bits = (bits << 6) | static_cast<unsigned>(at - kBase64);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

} // namespace

// The lengths are compared first: strncasecmp alone would take a longer key that merely begins
// with the name, and could read past the end of a shorter one.
std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return {};
}

// Walks the pieces between "&" signs and returns the first match. The key is compared with the raw
// text, and only the value is decoded. The "=" must follow the key directly, so looking for "a" in
// "ab=2&a=1" skips the first piece and gives "1". The loop ends because start goes one past the
// query's length after the last piece.
std::string QueryValue(std::string_view query, std::string_view key) {
    for (std::size_t start = 0; start <= query.size();) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key && pair[key.size()] == '=') {
            std::string value;
            for (std::size_t i = key.size() + 1; i < pair.size(); ++i) {
                // A "%" without two hex digits behind it is copied as it stands, so "100%" stays
                // "100%". The digit tests also keep std::stoi from throwing.
                if (pair[i] == '%' && i + 2 < pair.size() &&
                    std::isxdigit(static_cast<unsigned char>(pair[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(pair[i + 2]))) {
                    value += static_cast<char>(std::stoi(std::string(pair.substr(i + 1, 2)), nullptr, 16));
                    i += 2;
                } else {
                    value += pair[i] == '+' ? ' ' : pair[i];
                }
            }
            return value;
        }
        start = end + 1;
    }
    return {};
}

// Members that hold their default are mostly left out, and ScriptFromText fills them in again from
// a default Rule. Both sides therefore depend on the same defaults in the struct.
std::string ScriptToText(const std::vector<Rule>& rules) {
    const Rule defaults;
    Json::Value list(Json::arrayValue);
    for (const Rule& rule : rules) {
        if (rule.path.empty()) throw std::invalid_argument("stand-in: a rule needs a path");
        Json::Value item(Json::objectValue);
        item["path"] = rule.path;
        if (!rule.method.empty()) item["method"] = rule.method;
        // Written whenever it is set, even when empty: an empty query matches only requests
        // without query text, while an unset one matches any.
        if (rule.query) item["query"] = *rule.query;
        if (rule.times != defaults.times) item["times"] = rule.times;
        item["status"] = rule.status;
        if (!rule.body.empty()) item["body"] = rule.body;
        if (!rule.file.empty()) item["file"] = rule.file;
        if (rule.gzip) item["gzip"] = true;
        if (rule.stallMs) item["stallMs"] = rule.stallMs;
        if (rule.drop) item["drop"] = true;
        item["contentType"] = rule.contentType;
        if (!rule.ordersFrom.empty()) item["ordersFrom"] = rule.ordersFrom;
        list.append(item);
    }
    return ListText("rules", list);
}

std::vector<Rule> ScriptFromText(std::string_view text) {
    const Json::Value root = Parse(text);
    const Json::Value& list = Member(root, "rules", Json::arrayValue);
    // Member lets a missing list through as null. A script without "rules" is refused here,
    // because taking it as an empty list would silently clear the server's rules.
    if (!list.isArray()) throw std::invalid_argument("stand-in: \"rules\" must be an array");
    std::vector<Rule> rules;
    const Rule defaults;
    for (const Json::Value& item : list) {
        Rule rule;
        rule.path = Text(item, "path");
        if (rule.path.empty()) throw std::invalid_argument("stand-in: a rule needs a path");
        rule.method = Text(item, "method");
        // Text alone could not tell an absent query from an empty one, and the two match different
        // requests.
        if (item.isMember("query")) rule.query = Text(item, "query");
        rule.times = Int(item, "times", defaults.times);
        rule.status = Int(item, "status", defaults.status);
        rule.body = Text(item, "body");
        rule.file = Text(item, "file");
        rule.gzip = Bool(item, "gzip");
        rule.stallMs = Int(item, "stallMs", 0);
        rule.drop = Bool(item, "drop");
        rule.contentType = Text(item, "contentType", defaults.contentType);
        rule.ordersFrom = Text(item, "ordersFrom");
        // A status must have three digits. One bad rule rejects the whole script, since the list
        // is returned only after the last rule is read.
        if (rule.status < 100 || rule.status > 999) throw std::invalid_argument("stand-in: bad status");
        rules.push_back(std::move(rule));
    }
    return rules;
}

std::string RecordToText(const std::vector<RecordedRequest>& requests) {
    Json::Value list(Json::arrayValue);
    for (const RecordedRequest& request : requests) {
        Json::Value item(Json::objectValue);
        item["index"] = request.index;
        item["method"] = request.method;
        item["target"] = request.target;
        item["path"] = request.path;
        item["query"] = request.query;
        item["version"] = request.version;
        // Pairs in an array, not an object, because a header name may occur more than once and an
        // object would keep only one value.
        Json::Value headers(Json::arrayValue);
        for (const auto& [key, value] : request.headers) {
            Json::Value pair(Json::arrayValue);
            pair.append(key);
            pair.append(value);
            headers.append(pair);
        }
        item["headers"] = headers;
        item["body"] = ToBase64(request.body);
        list.append(item);
    }
    return ListText("requests", list);
}

// Unlike a script, a record without its list reads as empty, because iterating over a null value
// yields nothing.
std::vector<RecordedRequest> RecordFromText(std::string_view text) {
    const Json::Value root = Parse(text);
    const Json::Value& list = Member(root, "requests", Json::arrayValue);
    std::vector<RecordedRequest> requests;
    for (const Json::Value& item : list) {
        RecordedRequest request;
        request.index = Int(item, "index", 0);
        request.method = Text(item, "method");
        request.target = Text(item, "target");
        request.path = Text(item, "path");
        request.query = Text(item, "query");
        request.version = Text(item, "version");
        for (const Json::Value& pair : Member(item, "headers", Json::arrayValue))
            request.headers.emplace_back(pair[0].asString(), pair[1].asString());
        request.body = FromBase64(Text(item, "body"));
        requests.push_back(std::move(request));
    }
    return requests;
}

} // namespace standin
