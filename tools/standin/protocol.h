#pragma once

// The stand-in server's script and request record, as both the server and the test
// fixture read and write them (JSON over the control endpoints below kControlPrefix).
//
// Control endpoints (never recorded):
//   POST /__standin/script           body {"rules":[Rule...]}: replaces the rules
//   GET  /__standin/requests         {"requests":[RecordedRequest...]}, bodies in base64
//   POST /__standin/reset            back to the start script, record emptied

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

inline constexpr std::string_view kControlPrefix = "/__standin/";

// One scripted answer. The first rule that matches a request and has answers left answers it;
// a request no rule takes is served from the fixture root by its path.
struct Rule {
    std::string method;               // "GET", "POST"...; empty matches any
    std::string path;                 // the path as the server decodes it, compared exactly
    std::optional<std::string> query; // the raw query text after "?", compared exactly; none: any
    int times = -1;                   // answers left; -1 for no limit
    int status = 200;
    std::string body;  // the payload when no file is named
    std::string file;  // payload: this file below the fixture root
    bool gzip = false; // payload sent gzip-compressed, as a stored ".zep" file is
    int stallMs = 0;   // wait this long before answering
    bool drop = false; // announce the whole payload, send half of it, close
    std::string contentType = "application/octet-stream";
    // The business server's order reply kept from what it was sent: the payload is
    // {"data":[...]} holding the "data" texts of the requests made so far to this path whose
    // first two fields are the first two of the request's appKey ("user|env|count"); the last
    // `count` of them, all when it is 0.
    std::string ordersFrom;

    // Builders: Rule::For("/a.json").Times(2).Status(503).Body("busy").
    static Rule For(std::string requestPath) {
        Rule rule;
        rule.path = std::move(requestPath);
        return rule;
    }
    Rule& Method(std::string value) { return method = std::move(value), *this; }
    Rule& Query(std::string value) { return query = std::move(value), *this; }
    Rule& Times(int value) { return times = value, *this; }
    Rule& Status(int value) { return status = value, *this; }
    Rule& Body(std::string value) { return body = std::move(value), *this; }
    Rule& File(std::string value) { return file = std::move(value), *this; }
    Rule& Gzip() { return gzip = true, *this; }
    Rule& StallMs(int value) { return stallMs = value, *this; }
    Rule& Drop() { return drop = true, *this; }
    Rule& ContentType(std::string value) { return contentType = std::move(value), *this; }
    Rule& OrdersFrom(std::string value) { return ordersFrom = std::move(value), *this; }
};

// One request as it reached the server.
struct RecordedRequest {
    int index = 0;
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string path;    // decoded path
    std::string query;   // raw query text after "?"
    std::string version; // "HTTP/1.0", "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // raw bytes

    // Value of the first header of that name (any letter case); empty when absent.
    std::string Header(std::string_view name) const;
};

// The value of `key` in a raw query text, percent-decoded; empty when absent.
std::string QueryValue(std::string_view query, std::string_view key);

// Both throw std::invalid_argument on a text that is not a valid script.
std::string ScriptToText(const std::vector<Rule>& rules);
std::vector<Rule> ScriptFromText(std::string_view text);

std::string RecordToText(const std::vector<RecordedRequest>& requests);
std::vector<RecordedRequest> RecordFromText(std::string_view text);

} // namespace standin
