/*
 * Keeps the current market edition and the request path templates built from it; the edition has
 * to be set before Data_InitRequestPaths runs, since a later change leaves the stored paths as
 * they were until that runs again.
 */
#include "foundation/request_paths.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int> g_marketEdition{0};

std::mutex g_pathsMutex;
std::string g_serverRequestPaths[6];

} // namespace

void Data_SetMarketEdition(int edition) {
    g_marketEdition = edition;
}

int Data_GetMarketEdition() {
    return g_marketEdition;
}

const char* Data_MoneyUnit(int edition) {
    return edition == 1 ? "HKD" : "RMB";
}

const char* Data_MoneyUnit() {
    return Data_MoneyUnit(Data_GetMarketEdition());
}

void Data_InitRequestPaths() {
    // Read once, so all paths carry the same edition even when another thread sets it meanwhile.
    const int edition = Data_GetMarketEdition();
    const std::string e = std::to_string(edition);
    std::lock_guard lock(g_pathsMutex);
    g_serverRequestPaths[kPathGoods] = "hy/RecGoods.ashx?AppKey=" + e;
    g_serverRequestPaths[kPathDomainList] = "domain/domainlist.ashx?AppKey=" + e;
    g_serverRequestPaths[kPathContractDay] = "hy/RecContractDay.ashx?AppKey=%s|" + e;
    // An edition other than 0 or 1 gets an empty path here, which a caller sees just like an
    // unknown number.
    g_serverRequestPaths[kPathMainIndex] = edition == 0   ? "webjson/%s-f.json"
                                           : edition == 1 ? "webjson_wpqh/%s-f.json"
                                                          : "";
    g_serverRequestPaths[kPathWorkList] = "hy/RecWorkList.ashx?t=%s&wtype=0&AppKey=" + e;
    g_serverRequestPaths[kPathServerOrders] = "Trade/RecOrder.ashx?data=%s";
}

std::string Data_GetRequestPath(int pathNo) {
    if (pathNo < 0 || pathNo >= static_cast<int>(std::size(g_serverRequestPaths))) return {};
    std::lock_guard lock(g_pathsMutex);
    return g_serverRequestPaths[pathNo];
}
