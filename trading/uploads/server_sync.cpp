#include "trading/uploads/server_sync.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "marketstore/tick_store.h"
#include "refdata/instrument_info.h"
#include "refdata/user_requests.h"
#include "trading/books/trading_core.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/trade_env.h"

namespace {

// Second number of the server's fill list: the whole copy for the rebuild, the latest for the tables.
constexpr std::int32_t kRebuildRequest = 0;
constexpr std::int32_t kLatestFillsRequest = 50;
// Fields of a server fill text.
constexpr std::size_t kRebuildFields = 14;
constexpr std::size_t kFillTextFields = 16;

// One fill text of the server with the numbers that drive the books.
struct ServerFill {
    std::vector<std::string> fields;
    std::int32_t direction = 0;
    std::int32_t volume = 0;
    double price = 0;
    double commision = 0; // texts of all sixteen fields only

    const std::string& Code() const { return fields[2]; }
};

// Splits `text` into `out` when it has `minFields` to `maxFields` fields (else skips it quietly).
// The server is an outside peer: a fill of a contract the catalogue does not know, with a
// direction outside 1-4, no volume or a price or commission that is no number is logged and
// left out rather than booked. Fields that are not numbers read as 0.
bool ReadServerFill(const char* tag, const std::string& text, std::size_t minFields, std::size_t maxFields,
                    ServerFill& out) {
    out.fields.clear();
    Fun_SplitString(text, "|", out.fields);
    const std::vector<std::string>& f = out.fields;
    if (f.size() < minFields || f.size() > maxFields) return false;
    out.direction = std::atoi(f[3].c_str());
    out.price = std::atof(f[4].c_str());
    out.volume = std::atoi(f[5].c_str());
    out.commision = f.size() >= kFillTextFields ? std::atof(f[15].c_str()) : 0;
    InstrumentRecord record;
    if (!Trade_Core().instruments->GetInstrument(out.Code(), record) || out.direction < DIR_OPEN_SHORT ||
        out.direction > DIR_CLOSE_LONG || out.volume <= 0 || !std::isfinite(out.price) ||
        !std::isfinite(out.commision)) {
        File_Log(tag, "服务器成交数据无效,不予处理 %s", text.c_str());
        return false;
    }
    return true;
}

// Books one server fill in the current environment as an order filled at once.
void BookServerFill(TradeListManager& books, const ServerFill& fill, const std::string& today) {
    const std::vector<std::string>& f = fill.fields;
    TradeVar order;
    order.strCode = fill.Code();
    order.strCodeChName = fill.Code();
    order.tradeDirection = fill.direction;
    order.price = fill.price;
    order.vol = fill.volume;
    if (books.AddDataToList(order, 0, true) == TRADE_OK) {
        books.SetEntrustData(fill.price, order.orderRef, f[7], f[13], fill.direction, 0);
        books.CreateTradeId(order.orderRef, fill.volume, 0, f[6], f[9], fill.price, fill.price);
    }
    if ((fill.direction != DIR_OPEN_LONG && fill.direction != DIR_OPEN_SHORT) ||
        f[6].find(today) == std::string::npos)
        return;
    const bool netted = Trade_Core().instruments->BrokerKind() == 1;
    Trade_ChangeCodePositionInfo(fill.Code(), [&](CodePositionInfo& info) {
        if (netted) return Trade_NetOpenCounts(info, fill.direction, fill.volume);
        (fill.direction == DIR_OPEN_LONG ? info.todayLongPosition : info.todayShortPosition) += fill.volume;
    });
}

void RebuildBooksFromServer(std::int32_t owner) {
    constexpr const char* kTag = "Trade_SynOrderFromServer";
    std::vector<std::string> texts;
    Data_GetServerOrders(texts, ENV_REAL_SIM, kRebuildRequest, 0, "");
    TradeListManager& books = Trade_Core().books;
    const std::string today = Fun_GetCurTimeString(kTimeDate);
    std::map<std::string, std::int32_t> fillsByCode;
    ServerFill fill;
    // Fills stored here that the server has not taken yet belong to the books too.
    std::set<std::string> serverTradeNos;
    for (const std::string& text : texts) {
        std::vector<std::string> f;
        Fun_SplitString(text, "|", f);
        if (f.size() > 9) serverTradeNos.insert(f[9]);
    }
    for (const std::string& text : Trade_Core().db.PendingFillUploads(ENV_REAL_SIM)) {
        std::vector<std::string> f;
        Fun_SplitString(text, "|", f);
        if (f.size() > 9 && !serverTradeNos.count(f[9])) texts.push_back(text);
    }
    for (const std::string& text : texts) {
        if (!ReadServerFill(kTag, text, kRebuildFields, SIZE_MAX, fill)) continue;
        ++fillsByCode[fill.Code()];
        BookServerFill(books, fill, today);
    }
    for (const auto& [code, count] : fillsByCode)
        Tv_SubHqData(static_cast<std::uintptr_t>(owner), code, kLiveSeriesType);
    if (!texts.empty()) Trade_PushDrawLineCommand(DRAW_POSITION_LINES);
}

} // namespace

void Trade_SynOrderFromServer(std::int32_t owner) {
    std::int32_t none = 0;
    g_tradeQuoteOwner.compare_exchange_strong(none, owner);
    if (Trade_Core().db.IsEnvRecorded(g_tradeEnv.load())) RebuildBooksFromServer(owner);
    Trade_DownloadServerFills(ENV_REAL_SIM, "");
    Trade_DownloadServerFills(ENV_REAL, "");
    Trade_SetSimAccountFromServer();
}

void Trade_DownloadServerFills(std::int32_t env, const std::string& userText) {
    constexpr const char* kTag = "Trade_DownloadServerFills";
    TradeDbClass& db = Trade_Core().db;
    if (!db.IsEnvRecorded(env)) return;
    std::vector<std::string> texts;
    Data_GetServerOrders(texts, env, kLatestFillsRequest, 0, userText);
    ServerFill fill;
    // The server lists the newest first; the table takes them oldest first.
    for (auto text = texts.rbegin(); text != texts.rend(); ++text) {
        if (!ReadServerFill(kTag, *text, kFillTextFields, kFillTextFields, fill)) continue;
        const std::vector<std::string>& f = fill.fields;
        TradeListClass entry;
        entry.strCode = fill.Code();
        entry.m_tradeVar.tradeDirection = fill.direction;
        entry.transactionPrice = fill.price;
        entry.TradedVolume = fill.volume;
        entry.strTradeTime = f[6];
        entry.strReportNo = f[7];
        entry.tradeStatus = STATUS_FILLED;
        entry.strTradeNo = f[9];
        entry.m_tradeVar.strMemo = f[11];
        entry.m_tradeVar.strPolicyId = f[11];
        entry.strOrderTime = f[12];
        entry.strEntrustTime = f[13];
        entry.commision = fill.commision;
        entry.zepCommision = 0;
        db.DbSaveOneTradeRecordQuick(env, entry);
    }
}

void Trade_SetSimAccountFromServer() {
    const UserAccountInfo platformAccount = CFuturesInstrumentInfo::GetAccountInfo();
    RspAccountMsg account;
    account.CloseProfit = platformAccount.profitAndLoss;
    account.PositionProfit = 0;
    account.Commission = platformAccount.commission;
    account.Balance = platformAccount.cashBalance;
    account.PreBalance = platformAccount.cashBalance;
    Trade_Core().books.SetRealAccountInfo(ENV_REAL_SIM, account, true);
}
