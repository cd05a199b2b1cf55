// The real account's funds, positions and working orders taken into the trading core's books.

#include <cmath>

#include "foundation/log_writer.h"
#include "trading/account_view.h"
#include "trading/trade_list_book.h"

void TradeListManager::SetRealAccountInfo(std::int32_t env, RspAccountMsg& account, bool takeClosedProfit) {
    // Tested first, so an environment without lists leaves the last reply untouched too.
    if (!Trade_IsListEnv(env)) return;
    Trade_SetLastAccountReply(account);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    MoneyFigures& m = Book(env).money;
    if (m_instruments->BrokerKind() == 0) {
        // Trade_CallBack passes true when g_bFirstAccountReply is set; the retakes after an import
        // pass false and keep the closed profit.
        if (takeClosedProfit) {
            m.totalProfitLoss = account.CloseProfit;
            File_Log("TradeListManager::SetRealAccountInfo",
                     "当前的平仓盈亏 m_totalProfitLoss[tradeEnv]=%.2f tradeEnv=%s", m.totalProfitLoss,
                     Trade_EnvDisplayName(env));
        }
        // Opposite signs must be compared here, because the next assignment overwrites the local
        // figure.
        if ((m.dynamicProfitLoss > 0 && account.PositionProfit < 0) ||
            (m.dynamicProfitLoss < 0 && account.PositionProfit > 0))
            File_Log("TradeListManager::SetRealAccountInfo",
                     "注意==注意==本地数据持仓数据可能异常!  m_DynamicProfitLoss=%.2f rspAccountMsg.PositionProfit =%.2f",
                     m.dynamicProfitLoss, account.PositionProfit);
        m.dynamicProfitLoss = account.PositionProfit;
    }
    m.totalCommision = account.Commission;
    m.totalMoney = account.Balance;
    // Without a previous balance the start money would be zero, so the mortgageable fund stands
    // in. The caller's record is changed as well.
    if (std::fabs(account.PreBalance) < 0.00001) account.PreBalance = account.MortgageableFund;
    m.startMoney = account.PreBalance;
}
