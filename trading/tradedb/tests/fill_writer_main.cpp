// Stores fills one by one in the trade database of a program folder and writes each trade
// number to standard output once it is reported stored, until it is killed.
//   trading_fill_writer <program folder> <user id>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/program_dir.h"
#include "trading/orders/tests/fake_instruments.h"
#include "trading/tradedb/trade_db.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    platform::SetProgramDirForTesting(argv[1]);
    auto instruments = std::make_shared<FakeInstruments>();
    instruments->userId = argv[2];
    TradeDbClass db(instruments);
    db.DbInit();
    if (!db.IsOpen()) return 3;
    g_tradeEnv = ENV_REAL_SIM;
    db.SetCurrentEnv(ENV_REAL_SIM);
    g_bSaveTradeRecords = 1;
    for (int i = 0;; ++i) {
        TradeListClass fill;
        fill.strCode = "rb2501";
        fill.m_tradeVar.tradeDirection = DIR_OPEN_LONG;
        fill.m_tradeVar.strMemo = "批量";
        fill.TradedVolume = 1;
        fill.transactionPrice = 3500 + i;
        fill.strTradeTime = "2024-01-02 09:00:01";
        fill.strTradeNo = "K" + std::to_string(i);
        fill.tradeStatus = STATUS_FILLED;
        if (!db.DbSaveOneTradeRecord(fill)) return 4;
        std::printf("%s\n", fill.strTradeNo.c_str());
        std::fflush(stdout);
    }
}
