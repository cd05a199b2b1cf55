// Stores fills one by one in the trade database of a program folder and writes each trade
// number to standard output once it is reported stored, until it is killed. Fill i trades the
// product of two letters made from i; every odd fill closes and makes a curve point at 1000 + i.
// With "model", a model row is made first and each fill sets its long position to the number of
// fills so far, in the fill's transaction.
//   trading_fill_writer <program folder> <user id> [model]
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
    const bool withModel = argc > 3 && std::string(argv[3]) == "model";
    trading::AutoTradeModel model;
    model.strCode = "aa2501";
    model.strPolicyModel = "批量";
    model.startTime = 1700000000;
    if (withModel && !db.SaveOneRecordToModalOption(model, true, true)) return 5;
    for (int i = 0;; ++i) {
        const std::string product = {static_cast<char>('a' + i / 26 % 26), static_cast<char>('a' + i % 26)};
        TradeListClass fill;
        fill.strCode = product + "2501";
        fill.m_tradeVar.tradeDirection = i % 2 ? DIR_CLOSE_LONG : DIR_OPEN_LONG;
        fill.m_tradeVar.strMemo = "批量";
        fill.TradedVolume = 1;
        fill.transactionPrice = 3500 + i;
        fill.strTradeTime = "2024-01-02 09:00:01";
        fill.strTradeNo = "K" + std::to_string(i);
        fill.tradeStatus = STATUS_FILLED;
        std::vector<CurveWrite> curve;
        if (i % 2) curve.push_back({1000000.0 + i, 1000000, 1, 1000.0 + i});
        {
            const TradeDbClass::FillTransaction together(db);
            if (!db.DbSaveOneTradeRecord(fill, curve)) return 4;
            model.ModalLongPosition = i + 1;
            if (withModel && !db.ModifyOneModalPosition(model)) return 6;
        }
        std::printf("%s\n", fill.strTradeNo.c_str());
        std::fflush(stdout);
    }
}
