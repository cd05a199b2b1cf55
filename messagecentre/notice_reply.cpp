/*
 * Reads the notice server's answers and builds the addresses to ask it. A bad element of a reply
 * is dropped and the others stay. Account and id values go through one escaping helper before they
 * enter an address, and GBK becomes UTF-8 there.
 */
#include "messagecentre/notice_reply.h"

#include <cctype>
#include <climits>

#include "foundation/json_text.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"

namespace {

bool TextMember(const Json::Value& item, const char* key, std::string& out) {
    const Json::Value& value = Json_Member(item, key);
    // out is set only for a text member; any other type fails and leaves it as it was.
    if (!value.isString()) return false;
    out = value.asString();
    return true;
}

std::string Escaped(const std::string& gbk) {
    return Fun_UrlEscapeUtf8(Fun_GbkToUtf8(gbk));
}

} // namespace

// " -12abc" gives -12, "abc" gives 0.
int Notice_LeadingNumber(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    long long value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        value = value * 10 + (text[pos] - '0');
        // Checked after each digit, so the next multiplication starts from at most INT_MAX and
        // can't overflow the long long; longer numbers stop at the int limits.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

std::vector<NoticeItem> Notice_ParseReply(const std::string& json) {
    std::vector<NoticeItem> items;
    Json::Value root;
    if (json.empty() || !Json_Parse(json, root)) return items;
    const Json::Value& all = Json_Member(root, "ALLData");
    if (!all.isArray()) return items;
    for (const Json::Value& element : all) {
        NoticeItem item;
        std::string level;
        const Json::Value& id = Json_Member(element, "id");
        if (!TextMember(element, "title", item.title) || !TextMember(element, "status", item.status) ||
            !id.isIntegral() || !TextMember(element, "createtime", item.createTime) ||
            !TextMember(element, "level", level))
            continue;
        // The unsigned form comes first, as an id above INT64_MAX fits only there; negative ids
        // take the signed one.
        item.id = id.isUInt64() ? std::to_string(id.asUInt64()) : std::to_string(id.asInt64());
        item.level = Notice_LeadingNumber(level);
        items.push_back(std::move(item));
    }
    return items;
}

std::string Notice_RequestPath(const char* request, const std::string& account, unsigned number) {
    return std::string("/Notice/") + request + "?appKey=" + Escaped(account) + "&t=" + std::to_string(number);
}

std::string Notice_PageUrl(const std::string& host, const std::string& account, const std::string& msgId) {
    return "http://" + host + "/Notice/infoE.aspx?appKey=" + Escaped(account) + "|" + Escaped(msgId);
}

std::string Notice_BusinessHost() {
    std::string host;
    int port = 0;
    // Without a server entry the host is empty, and the network watch treats an empty host as no
    // network.
    if (!File_GetSeverValue(host, port, kBusinessServer)) return {};
    return port > 0 && port != 80 ? host + ":" + std::to_string(port) : host;
}
