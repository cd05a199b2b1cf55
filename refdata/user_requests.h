#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Requests that carry the logged-in user's data to and from the business server. Every value put
// into a request is percent-encoded on its own, so a text cannot add a parameter of its own.

// Kinds of Data_SendUserRequest.
enum UserRequestKind : std::uint32_t {
    kRequestUserWin = 1,        // Settlement/userwin.ashx
    kRequestFuturesCompany = 2, // user/RecFuturescompany.ashx
    kRequestRecOrderMa = 3,     // trade/RecOrderMA.ashx
    kRequestUpdateOrderMa = 4,  // trade/UpdateOrderMA.ashx
    kRequestRecOrder = 5,       // Trade/RecOrder.ashx (no user id)
    kRequestModifyOrderMa = 6,  // trade/ModifyOrderMA.ashx
};

// Sends `text` with the request of `kind`; the reply read as a decimal number, -1 for none.
std::int32_t Data_SendUserRequest(std::uint32_t kind, const std::string& text);
// The same, but a server that could not be reached (no reply, a transport error or an empty
// reply) gives no value, so a caller can keep the text for a later try.
std::optional<std::int32_t> Data_TrySendUserRequest(std::uint32_t kind, const std::string& text);
// `out` receives the reply to `format` (two "%s": the user id and `text`).
void Data_GetUserRequestText(std::string& out, const std::string& format, const std::string& text);
// The "data" elements (or members, in key order) of the server's order list appended to
// `list`, an element that is no text or number as an empty text; false, nothing appended, for a
// reply that is not JSON or whose "data" is neither an array nor an object.
bool Data_GetServerOrders(std::vector<std::string>& list, std::int32_t a, std::int32_t b, std::int32_t id,
                          const std::string& userText);
// Firm login of the logged-in user: reply "second|first|flag"; the outputs are filled only from a
// reply of exactly three pieces, true when the flag is not 0.
bool Data_FirmLogin(std::string& first, std::string& second);
// The same for another id (a product account of the copy-trading program).
bool Data_FirmLogin(const std::string& id, std::string& first, std::string& second);
