#pragma once

#include <string>

// The market edition: 0 domestic markets, 1 foreign markets. It is the AppKey number of the
// reference requests and selects their paths. Set by the settings start-up.
void Data_SetMarketEdition(int edition);
int Data_GetMarketEdition();
// The currency word of an account's amounts in a market edition ("HKD" foreign, "RMB"
// domestic; without one, the current edition's): every window writes its money with it.
const char* Data_MoneyUnit(int edition);
const char* Data_MoneyUnit();

// Numbers of the business server's request paths.
enum RequestPathNo : int {
    kPathGoods = 0,        // goods data
    kPathDomainList = 1,   // server list
    kPathContractDay = 2,  // main-contract history of a code ("%s": the code)
    kPathMainIndex = 3,    // main-contract index of a code ("%s": the code)
    kPathWorkList = 4,     // holiday list ("%s": the date range)
    kPathServerOrders = 5, // server-side orders ("%s": the data)
};

// Fills the request paths for the current market edition.
void Data_InitRequestPaths();
// A request path; "%s" marks the text the caller fills in. Empty before Data_InitRequestPaths
// and for an unknown number.
std::string Data_GetRequestPath(int pathNo);
