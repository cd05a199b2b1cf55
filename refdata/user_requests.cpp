/*
 * Builds the requests made for the logged-in user, sends them to the business server and turns the
 * replies into numbers, texts or lists. Paths are filled from formats or joined by hand and go
 * through BusinessReply; an empty reply then stands for failure, since the transfer's own result
 * is not passed on.
 */
#include "refdata/user_requests.h"

#include <cstdlib>

#include "foundation/json_reply.h"
#include "foundation/json_text.h"
#include "foundation/request_paths.h"
#include "foundation/server_table.h"
#include "foundation/text_helpers.h"
#include "refdata/http_transfer.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"

namespace {

std::string BusinessReply(const std::string& path) {
    std::string reply;
    Data_GetJsonDataToMemFromServer(path, reply, kBusinessServer);
    return reply;
}

// `format` with its two "%s" filled by the user id and `text`.
std::string UserPath(const std::string& format, const std::string& text) {
    // The inner call fills the first %s with the id, the outer one the %s that is left. Values are
    // encoded on the way in: tester and "a b&c=d" give tester|a%20b%26c%3Dd.
    return refdata::FillRequestPath(refdata::FillRequestPath(format, CFuturesInstrumentInfo::GetUserId()),
                                    text);
}

} // namespace

std::int32_t Data_SendUserRequest(std::uint32_t kind, const std::string& text) {
    return Data_TrySendUserRequest(kind, text).value_or(-1);
}

std::optional<std::int32_t> Data_TrySendUserRequest(std::uint32_t kind, const std::string& text) {
    std::string path;
    switch (kind) {
    case kRequestUserWin:
        path = UserPath("Settlement/userwin.ashx?appKey=%s|%s", text);
        break;
    case kRequestFuturesCompany:
        path = UserPath("user/RecFuturescompany.ashx?data=%s|%s", text);
        break;
    case kRequestRecOrderMa:
        path = UserPath("trade/RecOrderMA.ashx?data=%s|%s", text);
        break;
    case kRequestUpdateOrderMa:
        path = UserPath("trade/UpdateOrderMA.ashx?data=%s|%s", text);
        break;
    case kRequestRecOrder:
        // This format comes from the path table and takes the text alone.
        path = refdata::FillRequestPath(Data_GetRequestPath(kPathServerOrders), text);
        break;
    case kRequestModifyOrderMa:
        path = UserPath("trade/ModifyOrderMA.ashx?data=%s|%s", text);
        break;
    default:
        break;
    }
    const std::string reply = BusinessReply(path);
    if (reply.empty()) return std::nullopt;
    // A reply that does not start with a number reads as 0, so it still counts as an answer,
    // unlike an empty one.
    return std::atoi(reply.c_str());
}

void Data_GetUserRequestText(std::string& out, const std::string& format, const std::string& text) {
    out = BusinessReply(UserPath(format, text));
}

bool Data_GetServerOrders(std::vector<std::string>& list, std::int32_t a, std::int32_t b, std::int32_t id,
                          const std::string& userText) {
    // This path is joined by hand, so the id is turned from GBK to UTF-8 and percent-encoded here;
    // the numbers and bars go in as they are.
    const std::string user =
        Fun_UrlEscapeUtf8(Fun_GbkToUtf8(userText.empty() ? CFuturesInstrumentInfo::GetUserId() : userText));
    const std::string path =
        id != 0 ? "trade/GetOrderMa.ashx?appkey=" + user + "|" + std::to_string(id)
                : "trade/getorder.ashx?appKey=" + user + "|" + std::to_string(a) + "|" + std::to_string(b);
    Json::Value root;
    // The object check must come before root["data"], because JsonCpp does not allow a lookup by
    // name on an array or a plain value; a missing member reads as null and fails the next test.
    if (!Json_ParseReply(BusinessReply(path), root) || !root.isObject()) return false;
    const Json::Value& data = root["data"];
    if (!data.isArray() && !data.isObject()) return false;
    for (const Json::Value& element : data)
        list.push_back(Json_ValueAsText(element));
    return true;
}

bool Data_FirmLogin(std::string& first, std::string& second) {
    return Data_FirmLogin(CFuturesInstrumentInfo::GetUserId(), first, second);
}

bool Data_FirmLogin(const std::string& id, std::string& first, std::string& second) {
    const std::string reply = BusinessReply(refdata::FillRequestPath("login/firmLogin.ashx?appKey=%s", id));
    if (reply.empty()) return false;
    std::vector<std::string> pieces;
    Fun_SplitString(reply, "|", pieces);
    if (pieces.size() != 3) return false; // another shape: nothing in it is taken
    first = pieces[1];
    second = pieces[0];
    // A reply "a|b|0" gives false with first = b and second = a already set, so false does not
    // mean untouched outputs.
    return std::atoi(pieces[2].c_str()) != 0;
}
