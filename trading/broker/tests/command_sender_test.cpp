/*
 * Checks the sending side of the order engine against a fake adapter and a fake clock, so that no
 * broker and no real waiting is needed. Commands reach the adapter by three paths: the command
 * queue drained by the sender thread, the delayed queue released by the pacing step, and immediate
 * sends. The fixture resets the process-wide queues, flags and adapter before a test, because the
 * functions under test share them. Time moves only when a test advances the clock, which makes the
 * spacing limits exact to the millisecond.
 */
#include "trading/broker/command_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/request_paths.h"
#include "platform/clock.h"
#include "tools/testing/test_deadline.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/broker_queues.h"
#include "trading/orders/trade_env.h"

namespace {

using namespace std::chrono_literals;

// Records what reaches the adapter.
class FakeAdapter final : public TradeBaseClass {
public:
    void Init(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    bool ReadConfig() override { return false; }
    void Stop() override {}
    void ClearData() override {}
    // The sender thread may call this while the test reads, so the list is changed only under the
    // lock.
    std::int32_t SendCommand(const TradeCommand& command) override {
        std::lock_guard guard(lock);
        sent.push_back(command);
        return 0;
    }
    void SetCallBack(TradeCallBack) override {}
    bool IsLogin() override { return loggedIn; }

    // Returns a copy made under the lock; a reference would let the sender thread grow the vector
    // while the test walks it.
    std::vector<TradeCommand> Sent() {
        std::lock_guard guard(lock);
        return sent;
    }
    std::vector<std::int32_t> Kinds() {
        std::vector<std::int32_t> kinds;
        // Takes no lock here, since Sent() takes it and a std::mutex cannot be locked twice by one
        // thread.
        for (const TradeCommand& c : Sent())
            kinds.push_back(c.commandType);
        return kinds;
    }

    std::atomic<bool> loggedIn{true};
    std::mutex lock;
    std::vector<TradeCommand> sent;
};

// A local wall-clock time on Thursday 2 January 2025: tm_year counts from 1900 and tm_mon from 0.
std::chrono::system_clock::time_point Local(int hour, int minute) {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = 0;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class CommandSenderTest : public ::testing::Test {
protected:
    // The old adapter is released before the factory is set, so Trade_GetTradeObj makes a new
    // FakeAdapter. The fake clock goes in before the refresh tick is taken, so that later Advance
    // calls count from that tick.
    void SetUp() override {
        Data_SetMarketEdition(0);
        Trade_ReleaseTradeObj();
        Trade_SetTradeObjFactory(0, [] { return std::make_unique<FakeAdapter>(); });
        adapter_ = dynamic_cast<FakeAdapter*>(Trade_GetTradeObj());
        ASSERT_NE(adapter_, nullptr);
        platform::SetClockForTesting(&clock_);
        TradeCommand drop;
        // The delayed queue is popped only once the command queue is empty; the loop ends when
        // both are.
        while (Trade_CommandQueue().TryPop(drop) || Trade_DelayedQueryQueue().TryPop(drop)) {
        }
        g_tradeEnv.store(ENV_REAL);
        g_bQueryInFlight.store(0);
        g_bNoBankAccount.store(0);
        g_lastFundsRefreshTick.store(Trade_TickCount());
        Trade_SetRealAccountLoggedIn(true);
    }
    // The sender thread stops first, because the release destroys the adapter it sends to.
    void TearDown() override {
        Trade_StopSendThread();
        platform::SetClockForTesting(nullptr);
        g_tradeEnv.store(ENV_NONE);
        Trade_ReleaseTradeObj();
    }

    platform::FakeClock clock_{Local(10, 0)};
    FakeAdapter* adapter_ = nullptr;
};

TEST_F(CommandSenderTest, SenderThreadDrainsTheQueueInOrder) {
    for (int i = 0; i < 200; ++i) {
        TradeCommand c;
        c.commandType = CMD_OPEN_LONG;
        c.orderRef = i;
        Trade_CommandQueue().Push(c);
    }
    // It does not look at the login: what is queued goes to the adapter.
    adapter_->loggedIn = false;
    Trade_StartSendThread();
    // Polls for up to 5 s; the size check below fails if the thread was slower.
    suite_testing::WaitUntil([&] { return adapter_->Sent().size() >= 200; }, 5s);
    Trade_StopSendThread();
    const auto sent = adapter_->Sent();
    ASSERT_EQ(sent.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(sent[static_cast<std::size_t>(i)].orderRef, i);
    EXPECT_EQ(g_sendThreadRun.load(), 0);
    // Stopped: a later command waits in the queue.
    Trade_CommandQueue().Push(TradeCommand{});
    // Gives a thread that was still running time to take the command.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(Trade_CommandQueue().Size(), 1u);
}

// Counted from the first send: 1199 ms releases nothing and 1200 ms releases the second query.
TEST_F(CommandSenderTest, QueriesAreReleasedAtLeast1200msApart) {
    Trade_SendQueryCommandNow("ignored", CMD_QRY_ACCOUNT); // the login's funds query
    Trade_QueueQueryCommand("", CMD_QRY_POSITION_DETAIL);
    Trade_QueueQueryCommand("", CMD_QRY_ENTRUST);
    EXPECT_EQ(adapter_->Kinds(), (std::vector<std::int32_t>{CMD_QRY_ACCOUNT}));
    EXPECT_EQ(adapter_->Sent()[0].strCode, ""); // only rate queries carry the text

    // The reply comes at once; the next query still waits out the spacing.
    clock_.Advance(100ms);
    g_bQueryInFlight.store(0);
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        Trade_QueryPacingStep();
    // The step never sleeps: a sleeping one would take the 1100 ms the spacing still asks.
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, 1000ms);
    clock_.Advance(1099ms);
    Trade_QueryPacingStep();
    EXPECT_EQ(adapter_->Sent().size(), 1u);
    clock_.Advance(1ms);
    Trade_QueryPacingStep();
    EXPECT_EQ(adapter_->Kinds(), (std::vector<std::int32_t>{CMD_QRY_ACCOUNT, CMD_QRY_POSITION_DETAIL}));

    // No reply: the query blocks the next one for one more spacing, then lets it go.
    clock_.Advance(1200ms);
    Trade_QueryPacingStep();
    EXPECT_EQ(adapter_->Sent().size(), 2u);
    // Now 2400 ms after the second query: this step only clears the flag, and the next one sends.
    clock_.Advance(1200ms);
    Trade_QueryPacingStep(); // clears the stale flag
    EXPECT_EQ(g_bQueryInFlight.load(), 0);
    Trade_QueryPacingStep();
    EXPECT_EQ(adapter_->Kinds(),
              (std::vector<std::int32_t>{CMD_QRY_ACCOUNT, CMD_QRY_POSITION_DETAIL, CMD_QRY_ENTRUST}));
}

// In the real environment one call queues two queries, commission before margin.
TEST_F(CommandSenderTest, RateQueriesOnlyInTheRealEnvironment) {
    g_tradeEnv.store(ENV_REAL_SIM);
    Trade_QryCodeRate("rb2505");
    EXPECT_EQ(Trade_DelayedQueryQueue().Size(), 0u);
    g_tradeEnv.store(ENV_REAL);
    Trade_QryCodeRate("rb2505");
    TradeCommand first, second;
    ASSERT_TRUE(Trade_DelayedQueryQueue().TryPop(first));
    ASSERT_TRUE(Trade_DelayedQueryQueue().TryPop(second));
    EXPECT_EQ(first.commandType, CMD_QRY_COMMISSION);
    EXPECT_EQ(first.strCode, "rb2505");
    EXPECT_EQ(second.commandType, CMD_QRY_MARGIN);
    EXPECT_EQ(second.strCode, "rb2505");
}

// Logged out, a transfer is dropped and the reply flag cleared; without a bank account it is
// dropped with the flag left at 1.
TEST_F(CommandSenderTest, ImmediateSendsNeedTheLoginAndABankAccount) {
    TradeCommand transfer;
    transfer.commandType = CMD_BANK_TO_FUTURE;
    adapter_->loggedIn = false;
    g_bBankReply.store(1);
    Trade_SendCommandNow(transfer);
    EXPECT_TRUE(adapter_->Sent().empty());
    EXPECT_EQ(g_bBankReply.load(), 0);
    adapter_->loggedIn = true;
    Trade_SendCommandNow(transfer);
    EXPECT_EQ(adapter_->Sent().size(), 1u);
    g_bNoBankAccount.store(1);
    g_bBankReply.store(1);
    Trade_SendCommandNow(transfer);
    EXPECT_EQ(adapter_->Sent().size(), 1u);
    EXPECT_EQ(g_bBankReply.load(), 1);
    // A query while logged out is not sent, and its flag clears at the next pacing step.
    adapter_->loggedIn = false;
    Trade_SendQueryCommandNow("", CMD_QRY_ACCOUNT);
    EXPECT_EQ(adapter_->Sent().size(), 1u);
    EXPECT_EQ(g_bQueryInFlight.load(), 1);
}

TEST_F(CommandSenderTest, FundsRefreshEveryFiveSecondsInTradingHours) {
    g_tradeEnv.store(ENV_REAL_SIM);
    clock_.Advance(6s);
    EXPECT_FALSE(Trade_RefreshAccountFunds());
    g_tradeEnv.store(ENV_REAL);
    // The refused call under ENV_REAL_SIM did not restart the interval, so the same 6 s still
    // count.
    EXPECT_TRUE(Trade_RefreshAccountFunds());
    EXPECT_EQ(Trade_DelayedQueryQueue().Size(), 1u);
    clock_.Advance(5s); // not above 5000 ms
    EXPECT_FALSE(Trade_RefreshAccountFunds());
    clock_.Set(Local(12, 0)); // the midday break
    // True says that the interval has passed, not that a query was queued: the size stays 1 in the
    // break and, below, while logged out.
    EXPECT_TRUE(Trade_RefreshAccountFunds());
    EXPECT_EQ(Trade_DelayedQueryQueue().Size(), 1u);
    clock_.Set(Local(13, 30));
    Trade_SetRealAccountLoggedIn(false);
    EXPECT_TRUE(Trade_RefreshAccountFunds());
    EXPECT_EQ(Trade_DelayedQueryQueue().Size(), 1u);
    // With nothing queued, the pacing step runs the refresh.
    TradeCommand drop;
    Trade_DelayedQueryQueue().TryPop(drop);
    Trade_SetRealAccountLoggedIn(true);
    clock_.Advance(6s);
    Trade_QueryPacingStep();
    EXPECT_EQ(Trade_DelayedQueryQueue().Size(), 1u);
}

} // namespace
