/*
 * Gives broker adapter tests a fresh simulated exchange for each test and a store of what the
 * adapters report. SetUp loads the JSON setup into the exchange, registers it under the front
 * address and empties both recorders. An adapter whose callback is RecordTo<N> then delivers into
 * recorder N, possibly from a thread of its own, while the test blocks in one of the wait methods.
 * The recorders and the program folder last for the whole process, so tests depend on SetUp to
 * start from a known state.
 */
#pragma once

// Broker adapters against an in-process simulated exchange: a temporary program folder with
// the stand-in spapidllm32.so, an exchange with one CTP and one Devir Izedo account, and
// recorders that keep a copy of every report (and of the lists it points to).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "brokerapi/simexchange/sim_exchange.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "foundation/log_writer.h"
#include "platform/program_dir.h"
#include "platform/tests/temp_dir.h"
#include "records/position_class.h"
#include "records/rsp_msg.h"
#include "tools/testing/test_deadline.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/broker_records.h"
#include "trading/orders/code_position_info.h"

namespace brokertest {

using namespace std::chrono_literals;

inline constexpr const char* kFront = "tcp://127.0.0.1:41999";
// The same endpoint as kFront without the scheme; SetUp registers the exchange under kFront alone.
inline constexpr const char* kSpAddress = "127.0.0.1:41999";
inline constexpr const char* kCtpPassword = "ctp-secret-1";
inline constexpr const char* kSpPassword = "sp-secret-2";

// The account passwords here must equal the two constants above, or the logins fail. Both accounts
// start with 3 long hands of rb2505 dated before the trading day, so a test can close a position
// without opening one first.
inline constexpr const char* kSetup = R"({
  "tradingDay": "20250102",
  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
                   "openFee": 3, "closeFee": 3, "closeTodayFee": 6, "preSettlement": 3450,
                   "upperLimit": 3800, "lowerLimit": 3100},
                  {"code": "HSIF5", "exchange": "HKFE", "multiplier": 50, "marginRatio": 0.1}],
  "accounts": [{"broker": "9999", "user": "ctp1", "password": "ctp-secret-1", "preBalance": 1000000,
                "accountPassword": "fund-pw",
                "bank": {"bankId": "1", "bankBranchId": "0001", "bankName": "工商银行", "bankAccount": "6222000011112222",
                         "password": "bank-pw", "balance": 50000},
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3400,
                               "openDate": "20250101"}]},
               {"broker": "", "user": "sp1", "password": "sp-secret-2", "netting": true, "preBalance": 1000000,
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3400,
                               "openDate": "20250101"}]}]
})";

// One report as the order engine would keep it.
struct Recorded {
    // Its two data pointers are null in a stored record. The payload is in the typed field that
    // belongs to the message kind, and the other fields keep their defaults.
    RspMsg msg;
    std::vector<PositionDetailRecord> details;
    std::vector<LockedProfitRecord> locked;
    std::vector<CodePositionInfo> codePositions;
    std::vector<EntrustDetailRecord> entrusts;
    std::vector<TransferSerialRecord> transfers;
    RspAccountMsg account;
    CommissionRate commission;
    MarginRate margin;
    ContractBankInfo bank;
    BankReplyRecord bankReply;
    double amount = 0;
};

// Collects reports from the callback and lets the test thread wait for them; the mutex guards the
// list, and the condition variable signals each new entry.
class Recorder {
public:
    // Must copy everything before it returns, since the lists behind the message belong to the
    // sender. The copy is built without the lock, which is then held only for the append.
    void Add(RspMsg* msg) {
        Recorded r;
        r.msg = *msg;
        switch (msg->rspMsgType) {
        case MSG_QRY_ACCOUNT:
            r.account = *static_cast<const RspAccountMsg*>(msg->pData);
            break;
        case MSG_QRY_POSITION:
            r.details = *static_cast<const std::vector<PositionDetailRecord>*>(msg->pData);
            // The second list of a position report may be absent. The first pointer is read
            // without a test here, as in the other kinds with a payload, so it must be set.
            if (msg->pData2) r.locked = *static_cast<const std::vector<LockedProfitRecord>*>(msg->pData2);
            break;
        case MSG_QRY_CODE_POSITION_INFO:
            r.codePositions = *static_cast<const std::vector<CodePositionInfo>*>(msg->pData);
            break;
        case MSG_QRY_ENTRUST:
            r.entrusts = *static_cast<const std::vector<EntrustDetailRecord>*>(msg->pData);
            break;
        case MSG_QRY_COMMISION:
            r.commission = *static_cast<const CommissionRate*>(msg->pData);
            break;
        case MSG_QRY_MARGIN:
            r.margin = *static_cast<const MarginRate*>(msg->pData);
            break;
        case MSG_CONTRACT_BANK:
            r.bank = *static_cast<const ContractBankInfo*>(msg->pData);
            break;
        case MSG_BANK_BALANCE:
        case MSG_BANK_TO_FUTURE:
        case MSG_FUTURE_TO_BANK:
        case MSG_TRANSFER_SERIAL:
        case MSG_USER_PASSWORD:
        case MSG_ACCOUNT_PASSWORD: {
            const auto* reply = static_cast<const BankReplyRecord*>(msg->pData);
            r.bankReply = *reply;
            // Cleared in the copy only; the payload is read below through the sender's own record,
            // whose pointer is still set.
            r.bankReply.pData = nullptr;
            // The inner pointer has a different type for each kind, so it is cast only for the two
            // kinds handled here; for the other bank replies just the record is kept.
            if (reply->pData && msg->rspMsgType == MSG_BANK_BALANCE)
                r.amount = *static_cast<const double*>(reply->pData);
            if (reply->pData && msg->rspMsgType == MSG_TRANSFER_SERIAL)
                r.transfers = *static_cast<const std::vector<TransferSerialRecord>*>(reply->pData);
            break;
        }
        default:
            break;
        }
        // A test that followed these after the callback could read freed data, so they are nulled
        // before the record is stored.
        r.msg.pData = r.msg.pData2 = nullptr;
        std::lock_guard guard(lock_);
        all_.push_back(std::move(r));
        wake_.notify_all();
    }

    // The reports of `kind` once `n` of them arrived (or the timeout passed).
    // A `timeout` given is taken as it stands (a wait for what must not come); the default is stretched.
    std::vector<Recorded> WaitFor(std::int32_t kind, std::size_t n = 1,
                                  std::chrono::milliseconds timeout = suite_testing::Scaled(5s)) {
        return WaitMatching([kind](const Recorded& r) { return r.msg.rspMsgType == kind; }, n, timeout);
    }
    // Counts all matching reports since the last Clear, also those from before the call: to wait
    // for a second login, ask for n = 2, not 1. On a timeout it returns what it has, so the caller
    // must check the size; it can also return more than n.
    std::vector<Recorded> WaitMatching(const std::function<bool(const Recorded&)>& match, std::size_t n,
                                       std::chrono::milliseconds timeout = suite_testing::Scaled(5s)) {
        std::unique_lock guard(lock_);
        std::vector<Recorded> found;
        wake_.wait_for(guard, timeout, [&] {
            // The predicate runs again at each wake-up and scans the whole list, so matches of the
            // previous scan must go or they would count twice.
            found.clear();
            for (const Recorded& r : all_)
                if (match(r)) found.push_back(r);
            return found.size() >= n;
        });
        return found;
    }
    std::vector<Recorded> All() {
        std::lock_guard guard(lock_);
        // Returns a copy made under the lock, so the caller can walk it while reports keep
        // arriving.
        return all_;
    }
    void Clear() {
        std::lock_guard guard(lock_);
        all_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Recorded> all_;
};

// There are two recorders, so n must be 0 or 1. Being static, they stay valid for a callback that
// comes after the test body has ended.
inline Recorder& RecorderOf(int n) {
    static Recorder recorders[2];
    return recorders[n];
}
// The callback is a plain function with no room for a context pointer, so the recorder number is
// fixed at compile time.
template <int N> void RecordTo(RspMsg* msg) {
    RecorderOf(N).Add(msg);
}

// The process's program folder: a temporary folder holding the stand-in library, made once and
// removed at the process's end.
inline const std::string& TestProgramFolder() {
    static const platform::TempDir tree("broker-tests-");
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        const fs::path dir = tree.Path();
        fs::create_directories(dir / "system" / "error");
        fs::copy_file(std::string(SUITE_OUT_DIR) + "/spapidllm32.so", dir / "spapidllm32.so",
                      fs::copy_options::overwrite_existing);
        platform::SetProgramDirForTesting(dir.string());
        // Stores the folder in the form ProgramDir returns, to which ReadLog appends a relative
        // path without adding a separator.
        return platform::ProgramDir();
    }();
    // Tests of the same program on a tree of their own move the program folder: each call puts it back.
    platform::SetProgramDirForTesting(folder);
    File_SetLogFileName("system/error/broker_test.txt");
    return folder;
}

inline std::string ReadLog() {
    std::string text;
    // A log that can't be opened gives an empty text, not an error. A test that looks for the
    // absence of something must first find something that is surely there.
    std::ifstream in(TestProgramFolder() + "system/error/broker_test.txt", std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
    return text;
}

class BrokerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so the program folder and the log name are set before a test creates an
        // adapter.
        TestProgramFolder();
        std::string error;
        // A failed assertion here ends SetUp and makes gtest skip the test body; TearDown still
        // runs.
        ASSERT_TRUE(simx::LoadSetup(kSetup, *exchange_, error)) << error;
        simx::RegisterInProcess(kFront, exchange_);
        RecorderOf(0).Clear();
        RecorderOf(1).Clear();
    }
    void TearDown() override { simx::UnregisterInProcess(kFront); }

    // gtest builds a new fixture object for each test, so prices, orders and positions don't carry
    // over to the next one.
    std::shared_ptr<simx::SimExchange> exchange_ = std::make_shared<simx::SimExchange>();
};

// Fills in the contract both accounts hold in kSetup. The default reference of -1 and zero volume
// and price suit commands that aren't orders.
inline TradeCommand Command(std::int32_t kind, std::int32_t orderRef = -1, std::int32_t volume = 0,
                            double price = 0) {
    TradeCommand c;
    c.commandType = kind;
    c.orderRef = orderRef;
    c.strCode = "rb2505";
    c.strExchangeId = "SHFE";
    c.volume = volume;
    c.price = price;
    return c;
}

} // namespace brokertest
