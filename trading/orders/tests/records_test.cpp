/*
 * Checks the trading core's records, code tables, queues, position counts and the factory that
 * makes the broker adapter. Much of what is tested is process-wide: queues, flags, the count book,
 * the adapter and the market edition outlive a single test. Tests therefore drain, clear or
 * restore what they touch, and a new one has to do the same or it can upset those that run later.
 * The concurrent cases use fixed totals, so one lost or doubled step shows up in the final figure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "foundation/request_paths.h"
#include "platform/clock.h"
#include "records/rsp_msg.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/auto_trade_model.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/code_position_info.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_list_class.h"
#include "trading/orders/trade_var.h"

// TradeVar stamps createTime from the platform clock while it is being built, so the record has to
// be created between installing the fake clock and removing it. The fake lives on this stack and
// is taken out straight after, before the remaining checks.
TEST(TradeRecords, DefaultsOfTheRecords) {
    platform::FakeClock clock;
    clock.Set(std::chrono::system_clock::from_time_t(1700000000));
    platform::SetClockForTesting(&clock);
    TradeVar v;
    platform::SetClockForTesting(nullptr);
    EXPECT_EQ(v.orderRef, -1);
    EXPECT_EQ(v.conditionType, 13);
    EXPECT_EQ(v.trade_price_type, 2);
    EXPECT_EQ(v.drawOrderType, 9);
    EXPECT_TRUE(v.bIsValid);
    EXPECT_DOUBLE_EQ(v.createTime, 1700000000.0);

    RspMsg m;
    EXPECT_EQ(m.orderRef, -1);
    EXPECT_EQ(m.rspMsgType, 0);
    EXPECT_FALSE(m.isCloseToday);
    EXPECT_EQ(m.msgTime, 0);
    EXPECT_EQ(m.pData, nullptr);
    EXPECT_EQ(m.pData2, nullptr);

    // Two records built in a row must differ in their 32-character id, which shows that the id is
    // made per record and is not a shared default.
    TradeListClass a, b;
    EXPECT_EQ(a.strGuid.size(), 32u);
    EXPECT_NE(a.strGuid, b.strGuid);
    EXPECT_EQ(a.OrderRef, -1);
    EXPECT_EQ(a.isToday, 1);
}

// Spot checks of the text tables, including codes without a text: result 12 and ENV_NONE give an
// empty string, not a null pointer, so callers can print the result as it is.
TEST(TradeRecords, CodeTables) {
    EXPECT_STREQ(Trade_ResultText(TRADE_OK), "");
    EXPECT_STREQ(Trade_ResultText(7), "开仓资金不足,请确认!");
    EXPECT_STREQ(Trade_ResultText(12), "");
    EXPECT_STREQ(Trade_DirectionText(3), "开多");
    EXPECT_STREQ(Trade_ConditionKindText(2), "预定时间发送");
    EXPECT_STREQ(Trade_StatusText(STATUS_PART_FILLED), "部分成交");
    EXPECT_STREQ(Trade_EnvDisplayName(ENV_REAL_SIM), "实盘模拟");
    EXPECT_STREQ(Trade_EnvDisplayName(ENV_NONE), "");
    struct Case {
        int direction, kind;
    } cases[] = {{3, 1}, {4, 2}, {1, 3}, {2, 4}, {0, 0}, {5, 0}, {6, 0}};
    // Directions 3, 4, 1 and 2 map to command types 1, 2, 3 and 4 in that order; 0, 5 and 6 have
    // no command and give 0.
    for (const auto& c : cases)
        EXPECT_EQ(Trade_DirectionToCommandType(c.direction), c.kind) << c.direction;
    TradeCommand cmd;
    EXPECT_EQ(cmd.commandType, 0);
    EXPECT_EQ(cmd.orderRef, -1);
}

// For these four condition kinds the answer is TRADE_OK although the contract is unknown and dVar1
// is zero, so neither of them may influence the result.
TEST(TradeRecords, CheckOrderTimeOnlyAsksForTimedOrders) {
    TradeVar v;
    v.strCode = "unknown";
    v.dVar1 = 0;
    for (int kind : {0, 6, 8, 13}) {
        v.conditionType = kind;
        EXPECT_EQ(v.CheckOrderTime(), TRADE_OK) << kind;
    }
}

// Numbers are made in a tight loop, so uniqueness cannot rest on the time alone. With the
// one-letter prefix, the limit of 14 characters leaves at most 13 digits.
TEST(TradeRecords, LocalNumbersAreUniqueAndShort) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string n = Trade_MakeLocalNumber("T");
        EXPECT_LE(n.size(), 14u);
        EXPECT_EQ(n[0], 'T');
        EXPECT_TRUE(std::all_of(n.begin() + 1, n.end(), ::isdigit)) << n;
        // insert reports false in `second` when the number was already in the set, so a repeat
        // fails here with its text.
        EXPECT_TRUE(seen.insert(n).second) << n;
    }
}

TEST(TradeEnvState, SoundNamesAndFlags) {
    const auto& names = Trade_SoundNameMap();
    // The 15 names cover 14 sounds, because two of them share number 11.
    EXPECT_EQ(names.size(), 15u);
    EXPECT_EQ(names.at("反手女"), 11);
    EXPECT_EQ(names.at("反手"), 11);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](auto& e) { return e.second == 12; }));
    // Holds only while no earlier test in the same process has left another environment set.
    EXPECT_EQ(g_tradeEnv.load(), ENV_NONE);
    g_bTradeListChanged = 1;
    // The first take reports the raised flag and clears it, so the second finds nothing.
    EXPECT_TRUE(Trade_TakeFlag(g_bTradeListChanged));
    EXPECT_FALSE(Trade_TakeFlag(g_bTradeListChanged));
}

// A bare command and a full order go through the same queue and must come out in the order they
// were pushed.
TEST(TradeEnvState, DrawLineQueueCarriesCommands) {
    TradeVar out;
    // The queue is shared by the process, so records left by earlier tests are thrown away first;
    // otherwise the pops below would meet those.
    while (Trade_DrawLineQueue().TryPop(out)) {
    }
    Trade_PushDrawLineCommand(DRAW_REMOVE_ALL_LINES);
    TradeVar order;
    order.strCode = "rb2501";
    order.tradeListType = DRAW_ADD_ORDER_LINE;
    order.PushDrawLineOrder();
    ASSERT_TRUE(Trade_DrawLineQueue().TryPop(out));
    // 4 is the value of DRAW_REMOVE_ALL_LINES, which the push stored in tradeListType.
    EXPECT_EQ(out.tradeListType, 4);
    ASSERT_TRUE(Trade_DrawLineQueue().TryPop(out));
    EXPECT_EQ(out.strCode, "rb2501");
    // Exactly two records were pushed, so a third pop must fail.
    EXPECT_FALSE(Trade_DrawLineQueue().TryPop(out));
}

// The value 42 is a marker: a pop that reset or overwrote its output on an empty queue would
// change it. The second half sends one notice through the process-wide queue and back.
TEST(LockedQueue, EmptyPopLeavesOutputUntouched) {
    LockedQueue<int> q;
    int out = 42;
    EXPECT_FALSE(q.TryPop(out));
    EXPECT_EQ(out, 42);
    BrokerNotice notice{2, "x"};
    Trade_PushBrokerNotice(notice);
    BrokerNotice got;
    ASSERT_TRUE(Trade_PopBrokerNotice(got));
    EXPECT_EQ(got.text, "x");
}

// Concurrent pushes: each producer's elements come out in its own order, none lost.
TEST(LockedQueue, ConcurrentPushesKeepOrder) {
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                // Each message carries its origin: orderRef is the producer's index and
                // orderVolume its running number, which is what the consumer checks the order by.
                RspMsg m;
                m.orderRef = t;
                m.orderVolume = i;
                Trade_PushRspMsg(m);
            }
        });
    // The next running number expected from each producer. Messages of different producers may
    // interleave freely; once 0 to 4 have come from producer 2, its next one must be 5.
    std::vector<int> next(kThreads, 0);
    int popped = 0;
    RspMsg m;
    // The consumer runs while the producers are still pushing, so an empty queue means "not yet"
    // and not "finished". The loop ends by count, after 4 * 2000 = 8000 messages.
    while (popped < kThreads * kEach) {
        if (!Trade_PopRspMsg(m)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(m.orderVolume, next[m.orderRef]) << "producer " << m.orderRef;
        ++next[m.orderRef];
        ++popped;
    }
    for (auto& p : producers)
        p.join();
    // Nothing may be left after the 8000, which rules out messages delivered twice.
    EXPECT_FALSE(Trade_PopRspMsg(m));
}

// The values that AutoTradeModel's constructor sets over its base are checked together with plain
// member defaults such as nCycle, and with fields left to the base, such as nBuyNum.
TEST(TradeRecords, NewModelRecordDefaults) {
    trading::AutoTradeModel m;
    EXPECT_EQ(m.nCycle, 1);
    EXPECT_EQ(m.emCycleType, 60);
    EXPECT_EQ(m.emTradeMode, 1);
    EXPECT_EQ(m.emBuyType, 5);
    EXPECT_EQ(m.nCancelOrder, 3);
    EXPECT_EQ(m.emRepeat, 3);
    EXPECT_EQ(m.nMaxPosition, 10);
    EXPECT_EQ(m.nSameDirectionPosition, 10);
    EXPECT_EQ(m.nBuyNum, 0);
    EXPECT_TRUE(m.strCode.empty());
    EXPECT_FALSE(m.isCloseEveryDay);
}

// Usable counts change only inside the position-count lock: concurrent takes lose nothing.
TEST(CodePositionCounts, ConcurrentChangesAreSerialised) {
    Trade_ClearCodePositionInfo();
    // Reading a contract that is not in the book creates its record, with strCode still empty; the
    // change below then fills in that same record.
    EXPECT_TRUE(Trade_GetCodePositionInfo("rb2501").strCode.empty()); // made empty
    Trade_ChangeCodePositionInfo("rb2501", [](CodePositionInfo& r) {
        r.strCode = "rb2501";
        // 4 threads taking 1000 hands each use up exactly these 4000. A decrement lost to a race
        // would leave the final count above 0.
        r.todayLongCanUsePosition = 4000;
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
                Trade_ChangeCodePositionInfo("rb2501",
                                             [](CodePositionInfo& r) { --r.todayLongCanUsePosition; });
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(Trade_GetCodePositionInfo("rb2501").todayLongCanUsePosition, 0);
}

namespace {
// The least that satisfies the adapter interface: commands do nothing and report 0, and it is
// never logged in. `kind` records which factory made it, so a test can tell the adapters apart.
class StubTrader : public TradeBaseClass {
public:
    explicit StubTrader(int kind) : kind(kind) {}
    void Init(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    bool ReadConfig() override { return false; }
    void Stop() override {}
    void ClearData() override {}
    std::int32_t SendCommand(const TradeCommand&) override { return 0; }
    void SetCallBack(TradeCallBack) override {}
    bool IsLogin() override { return false; }
    int kind;
};

// An adapter whose destruction waits for a broker callback that asks for the adapter, as the
// Devir Izedo adapter waits for its callbacks under its own lock.
class WaitingTrader : public StubTrader {
public:
    explicit WaitingTrader(TradeBaseClass*& seen) : StubTrader(0), seen_(seen) {}
    // The join makes the destructor wait until another thread has asked for the adapter. If the
    // release held a lock that Trade_GetTradeObj needs, the two would wait for each other and the
    // test would hang instead of failing.
    ~WaitingTrader() override {
        std::thread callback([this] { seen_ = Trade_GetTradeObj(); });
        callback.join();
    }

private:
    TradeBaseClass*& seen_;
};

// The factories of both kinds taken away and the edition put back when a test ends.
class AdapterKindGuard {
public:
    explicit AdapterKindGuard(int edition) : edition_(Data_GetMarketEdition()) {
        // An adapter left from before goes first, so the next request makes one under the edition
        // set here.
        Trade_ReleaseTradeObj();
        Data_SetMarketEdition(edition);
    }
    ~AdapterKindGuard() {
        Trade_ReleaseTradeObj();
        Trade_SetTradeObjFactory(0, nullptr);
        Trade_SetTradeObjFactory(1, nullptr);
        Data_SetMarketEdition(edition_);
    }

private:
    int edition_;
};
} // namespace

// Walks one adapter through its life: none without a factory, made on the first request, returned
// again on the second, and after a release made by the factory of the edition then in force.
TEST(TradeAdapterFactory, MakesTheAdapterOfTheBrokerKindOnce) {
    Trade_ReleaseTradeObj();
    // Relies on no factory being registered at this point, which is why the tests here clear both
    // factories when they end.
    EXPECT_EQ(Trade_GetTradeObj(), nullptr);
    int made = 0;
    Trade_SetTradeObjFactory(0, [&made] {
        ++made;
        return std::make_unique<StubTrader>(0);
    });
    Trade_SetTradeObjFactory(1, [] { return std::make_unique<StubTrader>(1); });
    const int edition = Data_GetMarketEdition();
    Data_SetMarketEdition(0);
    TradeBaseClass* first = Trade_GetTradeObj();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<StubTrader*>(first)->kind, 0);
    // The second request returns the same pointer and `made` stays at 1, so the factory ran once
    // for both.
    EXPECT_EQ(Trade_GetTradeObj(), first);
    EXPECT_EQ(made, 1);
    Trade_ReleaseTradeObj();
    // With the old adapter released and the edition at 1, the next request must go to factory 1.
    Data_SetMarketEdition(1);
    EXPECT_EQ(static_cast<StubTrader*>(Trade_GetTradeObj())->kind, 1);
    Trade_ReleaseTradeObj();
    Trade_SetTradeObjFactory(0, nullptr);
    Trade_SetTradeObjFactory(1, nullptr);
    Data_SetMarketEdition(edition);
}

// Four threads ask before any adapter exists. One may run the factory, and the others have to wait
// for its result and not make their own or return null.
TEST(TradeAdapterFactory, ThreadsAskingAtOnceShareOneAdapter) {
    const AdapterKindGuard guard(0);
    // Atomic because a failure would mean several threads inside the factory at once, and the
    // count has to be right in that case too.
    std::atomic<int> made{0};
    Trade_SetTradeObjFactory(0, [&made] {
        ++made;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // widen the window
        return std::make_unique<StubTrader>(0);
    });
    // Sized in advance, so the slots do not move while the threads write to them; each thread has
    // its own slot and needs no lock.
    std::vector<TradeBaseClass*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = Trade_GetTradeObj(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    for (auto* adapter : seen)
        EXPECT_EQ(adapter, seen[0]);
}

// Releases an adapter whose destructor triggers a request for the adapter, and checks that this
// request neither blocks, nor gets the dying object, nor makes a new one.
TEST(TradeAdapterFactory, ACallbackDuringTheReleaseFindsNoAdapterAndMakesNone) {
    const AdapterKindGuard guard(0);
    int made = 0;
    StubTrader sentinel(0);
    // Starts at a non-null address, so the null found later proves that the callback ran and was
    // given no adapter.
    TradeBaseClass* seen = &sentinel;
    Trade_SetTradeObjFactory(0, [&] {
        ++made;
        return std::make_unique<WaitingTrader>(seen);
    });
    ASSERT_NE(Trade_GetTradeObj(), nullptr);
    Trade_ReleaseTradeObj(); // returns: the callback did not wait for the release
    EXPECT_EQ(seen, nullptr);
    // Still 1: the request during the release did not call the factory, although one was
    // registered.
    EXPECT_EQ(made, 1);
    // The refusal lasts only as long as the release; the next request calls the factory a second
    // time.
    EXPECT_NE(Trade_GetTradeObj(), nullptr) << "made again after the release";
    EXPECT_EQ(made, 2);
}
