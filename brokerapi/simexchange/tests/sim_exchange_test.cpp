/*
 * Exercises the wire format, the setup loader, the exchange's order checks and fills, and the
 * links and server that carry them. Exchange tests feed requests in directly through Handle,
 * through an in-process link, or over a loopback socket, and read the answers from an Inbox that
 * collects events under a lock. Because events can arrive on other threads, the tests wait by
 * operation and count before checking contents. The last test runs the server as a separate
 * program and learns its port from its output.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "brokerapi/simexchange/sim_link.h"
#include "brokerapi/simexchange/sim_server.h"
#include "brokerapi/simexchange/sim_setup.h"
#include "brokerapi/simexchange/sim_wire.h"
#include "platform/process.h"
#include "tools/testing/test_deadline.h"

namespace simx {
namespace {

using namespace std::chrono_literals;

// The position was opened on 20250101, the day before the trading day, so its 3 lots count as
// yesterday's holding. The close-today refusal and the ydPosition check below both depend on that.
constexpr const char* kSetup = R"({
  "tradingDay": "20250102",
  "instruments": [{"code": "rb2505", "exchange": "SHFE", "multiplier": 10, "marginRatio": 0.1,
                   "openFee": 3, "closeFee": 3, "closeTodayFee": 3, "upperLimit": 3800, "lowerLimit": 3200}],
  "accounts": [{"broker": "9999", "user": "u1", "password": "pw", "preBalance": 1000000,
                "positions": [{"code": "rb2505", "direction": "buy", "volume": 3, "price": 3400,
                               "openDate": "20250101"}]}]
})";

// Collects what one connection receives.
class Inbox {
public:
    // The returned function holds a pointer to this Inbox, so the Inbox must outlive the
    // connection that uses it. Tests declare it before the link, or call Disconnect before it goes
    // out of scope.
    SimExchange::Sink Sink() {
        return [this](const SimEvent& e) {
            std::lock_guard guard(lock_);
            events_.push_back(e);
            wake_.notify_all();
        };
    }
    // Waits until `n` events of `op` arrived; their copies. A `timeout` given is taken as it stands
    // (a wait for what must not come); the default is stretched.
    std::vector<SimEvent> WaitFor(SimOp op, std::size_t n = 1,
                                  std::chrono::milliseconds timeout = suite_testing::Scaled(5s)) {
        std::unique_lock guard(lock_);
        std::vector<SimEvent> found;
        // The predicate runs before the first wait, so events that came before the call count as
        // well. The list is rebuilt on every wake, because otherwise earlier matches would be
        // added twice.
        wake_.wait_for(guard, timeout, [&] {
            found.clear();
            for (const SimEvent& e : events_)
                if (e.op == op) found.push_back(e);
            return found.size() >= n;
        });
        // Events are not consumed: a later call for the same op returns the earlier ones again,
        // from the first. The result may hold more than n, or fewer after a timeout, so callers
        // check its size or use at(), which throws when the entry is missing.
        return found;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<SimEvent> events_;
};

SimRequest Request(SimOp op, int id = 0) {
    SimRequest r;
    r.op = op;
    r.requestId = id;
    return r;
}

// Every order is for rb2505 with request id 10; tests tell orders apart by ref. A test that needs
// another contract changes the code afterwards.
SimRequest Insert(const std::string& ref, char direction, char offset, double price, int volume) {
    SimRequest r = Request(SimOp::InsertOrder, 10);
    r.order.orderRef = ref;
    r.order.code = "rb2505";
    r.order.direction = direction;
    r.order.offset = offset;
    r.order.limitPrice = price;
    r.order.volumeTotalOriginal = volume;
    return r;
}

// Only checks that both requests could be sent and does not wait for the replies, so it also
// serves for a wrong password. A failed ASSERT leaves this helper but not the calling test.
void LogIn(SimLink& link, const std::string& password = "pw") {
    SimRequest login = Request(SimOp::Login, 1);
    login.brokerId = "9999";
    login.userId = "u1";
    login.password = password;
    ASSERT_TRUE(link.Send(login));
    ASSERT_TRUE(link.Send(Request(SimOp::ConfirmSettlement, 2)));
}

TEST(SimWire, RecordsSurviveTheWireWhole) {
    SimEvent event;
    event.op = SimOp::QryPositionDetails;
    event.requestId = 7;
    event.errorMsg = "中文 text";
    event.amount = -12.5;
    event.found = false;
    event.order.limitPrice = 3421.125;
    event.order.offset = kOffsetCloseToday;
    // The first item stays at its defaults and only the second is filled, so the test also shows
    // that a list item with default fields keeps its place.
    event.details.resize(2);
    event.details[1].tradeId = "T2";
    event.details[1].volume = 4;
    std::string frame = EncodeEvent(event);
    std::string body;
    bool broken = false;
    ASSERT_TRUE(TakeFrame(frame, body, broken));
    // TakeFrame erases what it hands out, so a buffer holding exactly one frame ends up empty.
    EXPECT_TRUE(frame.empty());
    auto back = DecodeEvent(body);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->op, SimOp::QryPositionDetails);
    EXPECT_EQ(back->requestId, 7);
    EXPECT_EQ(back->errorMsg, "中文 text");
    EXPECT_EQ(back->amount, -12.5);
    EXPECT_FALSE(back->found);
    // Doubles cross as their raw bytes, so exact comparison is right here and no tolerance is
    // needed.
    EXPECT_EQ(back->order.limitPrice, 3421.125);
    EXPECT_EQ(back->order.offset, kOffsetCloseToday);
    ASSERT_EQ(back->details.size(), 2u);
    EXPECT_EQ(back->details[1].tradeId, "T2");
    EXPECT_EQ(back->details[1].volume, 4);
}

TEST(SimWire, BrokenBodiesAndFramesAreRefused) {
    SimRequest request = Insert("1", kBuy, kOffsetOpen, 3500, 1);
    std::string frame = EncodeRequest(request);
    const std::string body = frame.substr(4);
    std::string lyingCount = body;
    // The code text's 4-byte length claims far more than follows.
    const std::size_t codeAt = lyingCount.find("rb2505") - 4;
    // The count is little-endian, so its fourth byte is the highest: 6 becomes 0x7F000006, or
    // 2,130,706,438 bytes claimed.
    lyingCount[codeAt + 3] = '\x7f';
    // In order: the last field cut short by a byte, the tag of an event, one byte too many, the
    // false count, and a body without even a tag.
    for (const std::string& bad : {body.substr(0, body.size() - 1), std::string("E") + body.substr(1),
                                   body + "x", lyingCount, std::string()}) {
        EXPECT_FALSE(DecodeRequest(bad)) << bad.size();
    }
    EXPECT_TRUE(DecodeRequest(body));

    // Ten bytes hold the length and six bytes of the body, which means waiting for more and not a
    // broken stream.
    std::string partial = frame.substr(0, 10), out;
    bool broken = false;
    EXPECT_FALSE(TakeFrame(partial, out, broken));
    EXPECT_FALSE(broken);
    // Lengths 0 and 0x7FFFFFFF, below and above the accepted range of 1 to kMaxFrameBody. The
    // explicit size of 4 is needed because the first literal would otherwise end at its first zero
    // byte.
    for (std::string huge : {std::string("\0\0\0\0", 4), std::string("\xff\xff\xff\x7f", 4)}) {
        EXPECT_FALSE(TakeFrame(huge, out, broken));
        EXPECT_TRUE(broken);
    }
}

TEST(SimSetup, MalformedSetupIsRefusedWhole) {
    SimExchange exchange;
    std::string error;
    EXPECT_FALSE(LoadSetup("{", exchange, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(LoadSetup("[]", exchange, error));
    EXPECT_FALSE(LoadSetup(R"({"accounts": {"user": "u"}})", exchange, error));
    EXPECT_EQ(error, "\"accounts\" is not a list");
    // The good setup goes into the same exchange that refused the three bad ones, which shows that
    // a refusal leaves it able to load.
    EXPECT_TRUE(LoadSetup(kSetup, exchange, error)) << error;
    EXPECT_EQ(exchange.TradingDay(), "20250102");
}

// GoogleTest builds a new fixture for each test, so every test starts with a freshly loaded
// exchange. It is held by shared_ptr because the server and the in-process registry are given it
// that way. A failed ASSERT in SetUp skips the test body.
class SimExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadSetup(kSetup, *exchange_, error)) << error;
    }
    std::shared_ptr<SimExchange> exchange_ = std::make_shared<SimExchange>();
};

TEST_F(SimExchangeTest, RefusalsCarryTheBrokersErrorIds) {
    Inbox inbox;
    const int c = exchange_->Connect(inbox.Sink());
    // Sent before the login on purpose. Each insert in this test breaks a different rule, and the
    // order of the calls is the order of the expected ids.
    exchange_->Handle(c, Insert("1", kBuy, kOffsetOpen, 3500, 1));
    SimRequest login = Request(SimOp::Login, 1);
    login.brokerId = "9999";
    login.userId = "u1";
    login.password = "pw";
    exchange_->Handle(c, login);
    exchange_->Handle(c, Insert("2", kBuy, kOffsetOpen, 3500, 1)); // settlement not confirmed
    exchange_->Handle(c, Request(SimOp::ConfirmSettlement));
    // At 3500 with multiplier 10 and margin ratio 0.1, one lot ties up 3,500, so 10,000 lots come
    // to 35,000,000 against a balance of 1,000,000.
    exchange_->Handle(c, Insert("3", kBuy, kOffsetOpen, 3500, 10000));    // funds
    exchange_->Handle(c, Insert("4", kSell, kOffsetCloseToday, 3500, 1)); // nothing opened today
    exchange_->Handle(c, Insert("5", kSell, kOffsetClose, 3500, 4));      // 3 held
    exchange_->Handle(c, Insert("6", kBuy, kOffsetOpen, 0, 1));           // no price
    SimRequest unknown = Insert("7", kBuy, kOffsetOpen, 3500, 1);
    unknown.order.code = "xx9999";
    exchange_->Handle(c, unknown);
    std::vector<int> ids;
    for (const SimEvent& e : inbox.WaitFor(SimOp::InsertOrder, 7))
        ids.push_back(e.errorId);
    // Not logged in, settlement unconfirmed, funds, close today, close yesterday, price, contract.
    EXPECT_EQ(ids, (std::vector<int>{1, 42, 31, 30, 30, 15, 16}));
    // None of the seven orders was accepted, so no order return may follow. The short timeout is
    // spent in full whenever the test passes.
    EXPECT_TRUE(inbox.WaitFor(SimOp::OrderReturn, 1, 200ms).empty());
    exchange_->Disconnect(c);
}

// An exchange restarted within the day carries its trade numbers on: the first trade of the
// new run is numbered above the last of the old one, so the two fills keep two keys.
TEST(SimExchangeRestart, TradeNumbersCarryOnAboveTheEarlierRun) {
    // Kept outside the loop so that the second run's first trade is compared with the first run's
    // last. In the first run it only demands a number above zero.
    std::int64_t last = 0;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        SimExchange exchange;
        std::string error;
        ASSERT_TRUE(LoadSetup(kSetup, exchange, error)) << error;
        Inbox inbox;
        const int c = exchange.Connect(inbox.Sink());
        SimRequest login = Request(SimOp::Login, 1);
        login.brokerId = "9999";
        login.userId = "u1";
        login.password = "pw";
        exchange.Handle(c, login);
        exchange.Handle(c, Request(SimOp::ConfirmSettlement));
        // The price is set before the orders so that both buys at 3500 find a match and produce
        // trades.
        exchange.SetPrice("rb2505", 3500);
        exchange.Handle(c, Insert("1", kBuy, kOffsetOpen, 3500, 1));
        exchange.Handle(c, Insert("2", kBuy, kOffsetOpen, 3500, 1));
        const std::vector<SimEvent> trades = inbox.WaitFor(SimOp::TradeReturn, 2);
        ASSERT_EQ(trades.size(), 2u);
        EXPECT_GT(trades[0].trade.tradeNo, last);
        EXPECT_GT(trades[1].trade.tradeNo, trades[0].trade.tradeNo);
        EXPECT_EQ(trades[1].trade.tradeId, std::to_string(trades[1].trade.tradeNo));
        last = trades[1].trade.tradeNo;
        // The inbox is destroyed before the exchange at the end of each pass, so the connection
        // that points at it has to be closed first.
        exchange.Disconnect(c);
    }
}

TEST_F(SimExchangeTest, PriceBeyondTheLimitIsRejectedByTheExchange) {
    Inbox inbox;
    auto link = ConnectLink("tcp://127.0.0.1:1", inbox.Sink()); // nothing listens there
    EXPECT_EQ(link, nullptr);
    // The same address that just failed now yields a link, because it is looked up among the
    // registered exchanges; no socket listens there.
    RegisterInProcess("tcp://127.0.0.1:1", exchange_);
    link = ConnectLink("tcp://127.0.0.1:1", inbox.Sink());
    ASSERT_NE(link, nullptr);
    LogIn(*link);
    // 3900 is above the upper limit of 3800. Here the refusal comes through order returns: the
    // second one shows the order canceled, with the insert rejected and no system id given.
    link->Send(Insert("1", kBuy, kOffsetOpen, 3900, 1));
    const auto returns = inbox.WaitFor(SimOp::OrderReturn, 2);
    ASSERT_EQ(returns.size(), 2u);
    EXPECT_EQ(returns[1].order.submitStatus, kSubmitInsertRejected);
    EXPECT_EQ(returns[1].order.status, kStatusCanceled);
    EXPECT_TRUE(returns[1].order.orderSysId.empty());
    link.reset();
    // The registration outlives the test body unless it is taken back, and a later test would then
    // find this exchange at the address.
    UnregisterInProcess("tcp://127.0.0.1:1");
}

TEST(SimLinkAddress, OnlyLoopbackAddressesAreAccepted) {
    std::string host;
    int port = 0;
    EXPECT_TRUE(ParseLoopbackAddress("tcp://127.0.0.1:41205", host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 41205);
    EXPECT_TRUE(ParseLoopbackAddress("localhost:80", host, port));
    // The refused list covers private network addresses, a missing port, port 0, a port above
    // 65535, trailing characters after the digits and a host name other than localhost.
    for (const char* bad : {"tcp://10.0.0.1:80", "tcp://192.168.1.2:80", "127.0.0.1", "127.0.0.1:0",
                            "127.0.0.1:70000", "127.0.0.1:8x", "example.com:80"})
        EXPECT_FALSE(ParseLoopbackAddress(bad, host, port)) << bad;
}

// Two sessions of one investor over the server: each sees the other's returns; a dropped
// connection reaches both.
TEST_F(SimExchangeTest, SessionsOfOneInvestorShareReturnsOverTheServer) {
    // Port 0 lets the system choose a free port, which Port() then reports, so parallel runs do
    // not compete for a fixed one.
    SimServer server(exchange_, 0);
    ASSERT_NE(server.Port(), 0);
    const std::string address = "tcp://127.0.0.1:" + std::to_string(server.Port());
    Inbox a, b;
    auto first = ConnectLink(address, a.Sink());
    auto second = ConnectLink(address, b.Sink());
    ASSERT_TRUE(first && second);
    LogIn(*first);
    LogIn(*second);
    // Both sessions must be known to the exchange before the order goes in; otherwise the second
    // could miss returns sent before its login was handled.
    ASSERT_EQ(a.WaitFor(SimOp::ConfirmSettlement).size(), 1u);
    ASSERT_EQ(b.WaitFor(SimOp::ConfirmSettlement).size(), 1u);

    SimRequest price = Request(SimOp::SetPrice);
    price.code = "rb2505";
    price.amount = 3500;
    // Only 2 lots are on offer, so the order for 5 is partly filled: 2 traded and 3 still queued,
    // as the third order return shows.
    price.volume = 2;
    first->Send(price);
    first->Send(Insert("7", kBuy, kOffsetOpen, 3500, 5));
    // The order was sent by the first session, but the trade is awaited in the second one's inbox;
    // that is the sharing under test.
    const auto trades = b.WaitFor(SimOp::TradeReturn);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].trade.volume, 2);
    EXPECT_EQ(trades[0].trade.orderRef, "7");
    const auto returns = b.WaitFor(SimOp::OrderReturn, 3);
    ASSERT_EQ(returns.size(), 3u);
    EXPECT_EQ(returns[2].order.status, kStatusPartQueueing);
    EXPECT_EQ(returns[2].order.volumeTraded, 2);
    EXPECT_EQ(returns[2].order.volumeTotal, 3);

    SimRequest drop = Request(SimOp::DropConnections);
    drop.reason = 8193;
    second->Send(drop);
    EXPECT_EQ(a.WaitFor(SimOp::Disconnected).at(0).reason, 8193);
    EXPECT_EQ(b.WaitFor(SimOp::Disconnected).at(0).reason, 8193);
    // A link whose connection was dropped reports the failure from Send and does not silently
    // discard the request.
    EXPECT_FALSE(first->Send(Request(SimOp::QryAccount)));
}

TEST_F(SimExchangeTest, ServerClosesAConnectionThatSendsGarbage) {
    SimServer server(exchange_, 0);
    Inbox inbox;
    auto link = ConnectLink("127.0.0.1:" + std::to_string(server.Port()), inbox.Sink());
    ASSERT_NE(link, nullptr);
    // A frame whose body is no request.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // Length 3 in little-endian, then a body whose first byte is not the request tag. Seven bytes
    // are sent, leaving out the literal's closing zero.
    const char garbage[] = "\x03\0\0\0Zzz";
    ASSERT_EQ(::send(fd, garbage, 7, 0), 7);
    char byte;
    // recv blocks until the server acts; a result of 0 means an orderly close, while data would
    // give 1 and an error -1.
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0); // closed by the server
    ::close(fd);
    // The good connection is untouched.
    LogIn(*link);
    EXPECT_EQ(inbox.WaitFor(SimOp::Login).at(0).errorId, 0);
}

// The server program: a bad setup is refused with a message; a good one listens and trades.
TEST(SimExchangeServer, ProgramServesItsSetup) {
    // The process id in the folder name keeps test runs going on at the same time out of each
    // other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("simx-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string bad = (folder / "bad.json").string(), good = (folder / "good.json").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts reading it.
    std::ofstream(bad) << "{ nope";
    std::ofstream(good) << kSetup;
    // The exit codes differ: 1 for a setup that cannot be loaded, 2 for a missing command line.
    EXPECT_EQ(platform::RunProgramAndWait(SIMEXCHANGE_SERVER, {"--setup", bad}), 1);
    EXPECT_EQ(platform::RunProgramAndWait(SIMEXCHANGE_SERVER, {}), 2);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = platform::StartProgramWithOutput(SIMEXCHANGE_SERVER, {"--setup", good}, pipeFds[1]);
    ::close(pipeFds[1]);
    ASSERT_GT(pid, 0);
    std::string line;
    char c;
    // The parent has closed its copy of the write end, so if the program exits without printing a
    // line, read returns 0 and the loop ends instead of hanging.
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipeFds[0]);
    int port = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "listening on 127.0.0.1:%d", &port), 1) << line;
    {
        Inbox inbox;
        auto link = ConnectLink("tcp://127.0.0.1:" + std::to_string(port), inbox.Sink());
        ASSERT_NE(link, nullptr);
        LogIn(*link, "wrong");
        // This has to be checked before the second login, since at(0) gives the oldest login reply
        // in the inbox.
        EXPECT_EQ(inbox.WaitFor(SimOp::Login).at(0).errorId, 3);
        LogIn(*link);
        link->Send(Request(SimOp::QryPositions, 5));
        const auto lines = inbox.WaitFor(SimOp::QryPositions);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].positions.size(), 1u);
        EXPECT_EQ(lines[0].positions[0].ydPosition, 3);
    }
    EXPECT_TRUE(platform::TerminateProcess(pid));
    // Exit code 0 shows that the program handles the termination request and leaves in the normal
    // way; a process killed by the signal would not give it.
    EXPECT_EQ(platform::WaitProgram(pid), 0);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace simx
