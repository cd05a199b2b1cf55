#pragma once

#include <string>
#include <vector>

// The notice server's replies and addresses. Texts are GBK, as the rest of the message centre
// keeps them.

// One element of a notice reply's "ALLData": "title" and "createtime" texts, "status" a text
// ("0" unread, "1" read), "id" an integer, "level" a text holding a number.
struct NoticeItem {
    std::string title;
    std::string status;
    std::string id; // decimal
    std::string createTime;
    int level = 0;  // the leading number of "level", 0 when it has none
};

// The elements of a reply, in order. An element whose members have other types (or no title
// or id) is left out; a reply that is not JSON or has no "ALLData" array gives none.
std::vector<NoticeItem> Notice_ParseReply(const std::string& json);

// The leading decimal number of a text (after blanks), 0 when it has none.
int Notice_LeadingNumber(const std::string& text);

// "/Notice/<request>?appKey=<account>&t=<number>", the account percent-encoded.
std::string Notice_RequestPath(const char* request, const std::string& account, unsigned number);

// The business server as "host", or "host:port" when its port is not 80.
std::string Notice_BusinessHost();

// The notice page "http://<host>/Notice/infoE.aspx?appKey=<account>|<msgid>", both values
// percent-encoded ("|" stays: the server splits the key at it).
std::string Notice_PageUrl(const std::string& host, const std::string& account, const std::string& msgId);
