// The run command's road end to end, offscreen, on a copy of the program tree: the sample market
// of run-market.sh (generated data, stand-in server, mosquitto with the quote publisher, the
// simulated exchange), the terminal logged in by its automatic login with the demo account, live
// ticks through the real quote adapter into a quotes list and a chart, a manual buy and a
// conditional order of the simulation filled on the replayed ticks, and nothing left running
// once the run ends.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <QApplication>
#include <QWidget>

#include "marketstore/kline.h"
#include "marketstore/kline_store.h"
#include "marketstore/tick_store.h"
#include "platform/program_dir.h"
#include "records/tick_record.h"
#include "refdata/instrument_info.h"
#include "strategy/view_manager.h"
#include "terminal/app/login_dialog.h"
#include "terminal/app/main_messages.h"
#include "terminal/app/main_window.h"
#include "terminal/app/tick_road.h"
#include "terminal/app/zephdesk_app.h"
#include "terminal/orderboxes/condition_boxes.h"
#include "terminal/orderboxes/place_order_dlg.h"
#include "terminal/quotes/quotation_list_ctrl.h"
#include "terminal/workspace/zep_wnd.h"
#include "tools/testing/suite_paths.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/account_view.h"
#include "trading/books/trade_var_manager.h"
#include "trading/books/trading_core.h"
#include "trading/broker/trade_base.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_var.h"
#include "trading/realaccount/real_account_session.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"
#include "ui/wnd_internal.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintptr_t kPaneOwner = 0x4b31;

// Deadlines for this tree and a loaded machine (the suite's one scale).
int Scaled(int ms) {
    return static_cast<int>(suite_testing::Scaled(std::chrono::milliseconds(ms)).count());
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of `key=` in a file of key=value lines (shell assignments or INI), quotes removed.
std::string Setting(const fs::path& file, const std::string& key) {
    std::istringstream lines(ReadText(file));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\''))
            value.pop_back();
        if (!value.empty() && value.front() == '\'') value.erase(0, 1);
        return value;
    }
    return {};
}

// Output of a shell command.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            text.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return text;
}

// Processes (other than this one) whose command line names `text`.
std::vector<std::string> ProcessesNaming(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == ::getpid())
            continue;
        std::string line = ReadText(entry.path() / "cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(text) != std::string::npos) found.push_back(name + ": " + line);
    }
    return found;
}

// A build tree of its own for each test: a copy of the program folder beside the built servers.
class RunTree {
public:
    RunTree() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("market-run-" + std::to_string(random()));
        fs::create_directories(root_);
        fs::copy(SUITE_OUT_DIR, root_ / "out", fs::copy_options::recursive);
        // As on a fresh machine: no user has run the terminal here yet.
        for (const char* folder : {"out/user", "out/system/user"})
            fs::remove_all(root_ / folder);
        fs::create_directory_symlink(suite_testing::BuildPath("bin"), root_ / "bin");
    }
    ~RunTree() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& Root() const { return root_; }
    std::string Script() const { return std::string(SUITE_SOURCE_DIR) + "/tools/market/run-market.sh"; }

private:
    fs::path root_;
};

// Last prices per code, as a quotes list would show them; the charts' and lists' ticks go on to
// the main window's container once it is given.
class QuoteBoard : public TickConsumers {
public:
    void DispatchTickToCharts(const TickRecord& tick) override {
        if (next_ != nullptr) next_->DispatchTickToCharts(tick);
    }
    void DispatchTickToLists(const TickRecord& tick) override {
        if (next_ != nullptr) next_->DispatchTickToLists(tick);
        const double last = tick.last; // the record is packed: no reference to its fields
        std::lock_guard lock(mutex_);
        prices_[std::string(TickRecord_Text(tick.code))].insert(last);
    }
    void OnTopBarTick(const TickRecord&) override {}
    // Charts and lists are called under g_hqListLock: so is the hand-over.
    void Forward(TickConsumers* next) {
        const std::lock_guard lock(g_hqListLock);
        next_ = next;
    }
    std::size_t DistinctPrices(const std::string& code) const {
        std::lock_guard lock(mutex_);
        auto it = prices_.find(code);
        return it == prices_.end() ? 0 : it->second.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::set<double>> prices_;
    TickConsumers* next_ = nullptr;
};

// Whether any row of the list has had a tick (a latest tick of the data server or a live one).
bool RowsShowQuotes(const CZEPQuotationListCtrl& list) {
    for (int i = 0; i < list.Rows().Count(); ++i) {
        TickRecord tick;
        std::uint64_t version = 0;
        if (list.Rows().ReadTick(i, tick, version) && version > 0) return true;
    }
    return false;
}

// The first start's page: the first market's quotes list beside two charts, which show the
// quotes and the history of their contracts.
void SeeTheFirstPage(CZephdeskDlg& main) {
    WorkSpace* page = main.Container()->Current();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->panes.size(), 3u);
    ASSERT_EQ(page->panes[0].kind, kPaneList);
    const auto& list = *static_cast<const CZEPQuotationListCtrl*>(page->panes[0].view);
    EXPECT_GE(list.Rows().Count(), 2);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return RowsShowQuotes(list); }, Scaled(30000)))
        << "the list shows quotes";
    for (std::size_t k : {1u, 2u}) {
        ASSERT_EQ(page->panes[k].kind, kPaneChart);
        auto& chart = *static_cast<CZEPCustomGraph*>(page->panes[k].view);
        EXPECT_TRUE(ui::test::WaitUntil([&] { return Pm_GetViewBarCount(chart.View()) > 0; }, Scaled(30000)))
            << chart.Graph().contractCode << " shows its history";
    }
}

std::size_t LiveBars(const std::string& key) {
    std::size_t count = 0;
    Kline_WithSeries(key, [&](KLine& series) { count = series.LiveBars().size(); });
    return count;
}

double LastPrice(const std::string& code) {
    BarRecord bar{};
    return Tv_GetLastTickBar(code, bar) ? bar.close : 0;
}

// The first visible top-level window of that class.
template <class W> W* OpenWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            if (auto* window = dynamic_cast<W*>(ui::Wnd_FromWidget(widget))) return window;
    return nullptr;
}

std::size_t Held(TradeEnv env, const std::string& code) {
    return static_cast<std::size_t>(Trade_Core().books.QueryCodePositionData(env, code, DIR_CLOSE_LONG));
}

// A figure of the account panel, as a number.
double AccountFigure(std::string RealAccountInfo::*figure) {
    RealAccountInfo info;
    Trade_FillAccountInfo(info);
    std::string digits = info.*figure;
    std::erase(digits, ',');
    return std::atof(digits.c_str());
}

// Seconds the market's clock runs ahead of the local one (its clock-offset file).
long ClockOffset(const fs::path& file) {
    return std::atol(ReadText(file).c_str());
}

// The orders' chase (追价) in ticks.
constexpr int kChaseTicks = 5;

// F12 opens the manual box; the contract chosen for the chart is pushed to it, as a pick in the
// contract picker does.
CPlaceAnOrderDlg* OpenManualBox(CZephdeskDlg& main, const std::string& code) {
    ui::test::SendKey(main, Qt::Key_F12);
    CPlaceAnOrderDlg* box = nullptr;
    if (!ui::test::WaitUntil([&] { return (box = OpenWindow<CPlaceAnOrderDlg>()) != nullptr; },
                             Scaled(10000)))
        return nullptr;
    ui::SendMessage(&main, kMsgContractChosen, ContractCodeName{"", code});
    // A market buy is a limit at the ask, a breakout's a limit at the trigger's price: a chase of
    // a few ticks fills them in a market that trends away from those prices.
    box->SetDlgItemText(CPlaceAnOrderDlg::kIdAddPrice, QString::number(kChaseTicks));
    return box;
}

// What a trader does on the live market: a quotes list and a chart of `code`, a manual buy and a
// breakout order of the simulation through the order boxes, a broker login and a buy in the real
// environment.
void UseTheMarket(CZephdeskDlg& main, const std::string& code, const QuoteBoard& board,
                  const fs::path& clock) {
    ASSERT_EQ(main.Logic().WorkerCount(), 8u) << "the quote adapter started";
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
    SeeTheFirstPage(main);
    // The money is the sample market's, as it ships (the README's 10,000,000).
    const auto cash = [] { return AccountFigure(&RealAccountInfo::strCashBalance); };
    EXPECT_TRUE(ui::test::WaitUntil([&] { return cash() == 10000000; }, Scaled(30000)))
        << "the account shows " << cash();

    // A quotes list and a chart of a contract whose session is open.
    const std::string list = Tv_SubHqListData(code, kPaneOwner);
    const std::string chart = Tv_SubHqData(kPaneOwner, code, kLiveSeriesType);
    const std::string bars = Kline_AddKLine(code, 60, kPriceLast, kKlineLiveSeries, 0, kPaneOwner);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return board.DistinctPrices(code) >= 3; }, Scaled(30000)))
        << code << " moves in the list";
    EXPECT_TRUE(ui::test::WaitUntil([&] { return LiveBars(bars) >= 1; }, Scaled(30000)));
    // The market's clock goes a minute on: its next ticks open a new bar.
    const std::size_t barsBefore = LiveBars(bars);
    std::ofstream(clock) << ClockOffset(clock) + 60;
    EXPECT_TRUE(ui::test::WaitUntil([&] { return LiveBars(bars) > barsBefore; }, Scaled(30000)))
        << "the chart gains a minute bar";
    // The clock stays ahead: quotes whose time went back would be older than the ones taken.

    // A market buy in the manual box fills at the ask.
    EXPECT_TRUE(ui::test::WaitUntil([] { return g_bTradeNotify.load() == 1; }, Scaled(30000)));
    CPlaceAnOrderDlg* box = OpenManualBox(main, code);
    ASSERT_NE(box, nullptr) << "F12 opens the manual box";
    ASSERT_TRUE(ui::test::WaitUntil([&] { return LastPrice(code) > 0; }, Scaled(30000)));
    box->ClickButton(CPlaceAnOrderDlg::kIdBuy);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return Held(ENV_REAL_SIM, code) == 1; }, Scaled(30000)))
        << "the buy filled";
    std::vector<PositionRowRecord> positions;
    Trade_GetPositionRows(positions);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].strCode, code);
    EXPECT_EQ(positions[0].strVol, "1");
    // The fill reaches the trade file on the broker-message thread, after the position.
    std::vector<TradeRecord> fills;
    EXPECT_TRUE(ui::test::WaitUntil(
        [&] {
            fills.clear();
            Trade_ReadTradeRecords(fills, 0);
            return !fills.empty();
        },
        Scaled(30000)))
        << "the fill is stored";
    ASSERT_EQ(fills.size(), 1u) << "a fresh tree has no earlier fills";
    EXPECT_EQ(fills[0].strCode, code);
    EXPECT_EQ(fills[0].vol, 1);
    // The position holds margin, which the buying power no longer has.
    EXPECT_GT(AccountFigure(&RealAccountInfo::strBaseMargin), 0);
    EXPECT_LT(AccountFigure(&RealAccountInfo::strBuyPower), 10000000);

    // The condition list turns the box into the breakout box: a long price a tick above the last
    // and a short price a tick below; whichever way the market goes, one fires and fills.
    auto* condition = box->GetItem<ui::ComboBox>(CPlaceAnOrderDlg::kIdCondition);
    ASSERT_NE(condition, nullptr);
    condition->SetCurSel(2); // 突破顺势开仓
    box->OnCommand(CPlaceAnOrderDlg::kIdCondition, ui::CBN_SELCHANGE);
    CPaoBreakoutOpenDlg* breakout = nullptr;
    ASSERT_TRUE(ui::test::WaitUntil([&] { return (breakout = OpenWindow<CPaoBreakoutOpenDlg>()) != nullptr; },
                                    Scaled(10000)));
    InstrumentRecord record;
    CFuturesInstrumentInfo::GetInstrumentInfo(code, record);
    const double last = LastPrice(code);
    breakout->SetDlgItemText(CPaoBreakoutOpenDlg::kIdLongPrice,
                             QString::number(last + record.minChange, 'f', 6));
    breakout->SetDlgItemText(CPaoBreakoutOpenDlg::kIdShortPrice,
                             QString::number(last - record.minChange, 'f', 6));
    breakout->ClickButton(CPaoBreakoutOpenDlg::kIdSubmit);
    EXPECT_TRUE(ui::test::WaitUntil(
        [&] {
            std::vector<TradeRecord> now;
            Trade_ReadTradeRecords(now, 0);
            return now.size() >= 2;
        },
        Scaled(90000)))
        << "the breakout order fired and filled";

    // A broker login to the simulated exchange with the demo account's connection settings
    // switches to the real environment, where a buy of the manual box fills at the exchange.
    const fs::path broker = platform::ProgramDir() + "Hq_Config.ini";
    ASSERT_NE(Trade_GetTradeObj(), nullptr) << "the broker adapter of the edition is registered";
    ASSERT_TRUE(Trade_LoginRealAccount(Setting(broker, "IP"), Setting(broker, "Port"),
                                       Setting(broker, "User"), Setting(broker, "Password"), ""));
    ASSERT_TRUE(ui::test::WaitUntil([] { return Trade_IsLogin(); }, Scaled(30000)))
        << "logged in at the exchange";
    EXPECT_EQ(g_tradeEnv.load(), ENV_REAL);
    breakout->OnCommand(CPaoBreakoutOpenDlg::kIdCloseBox, ui::BN_CLICKED);
    box = OpenManualBox(main, code);
    ASSERT_NE(box, nullptr);
    box->ClickButton(CPlaceAnOrderDlg::kIdBuy);
    EXPECT_TRUE(ui::test::WaitUntil([&] { return Held(ENV_REAL, code) == 1; }, Scaled(30000)))
        << "the real buy filled";
    EXPECT_TRUE(Trade_Logout());

    Kline_DeleteKLine(bars);
    Tv_UnSubHqData(kPaneOwner, chart);
    Tv_UnSubHqListData(kPaneOwner, list);
}

// run-market.sh in its services mode, stopped (as a user's close stops it) when this goes.
class MarketServices {
public:
    // `clock`: the market's clock as a Beijing time (MARKET_CLOCK), empty for the local one.
    MarketServices(const RunTree& tree, const fs::path& settings, const std::string& clock = {}) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!clock.empty()) ::setenv("MARKET_CLOCK", clock.c_str(), 1);
            ::execl("/bin/sh", "sh", tree.Script().c_str(), tree.Root().c_str(), "--services",
                    settings.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~MarketServices() { Stop(); }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The terminal's part, run by the test below from a copy of this program inside the tree, so
// that the terminal and its quote adapter find the tree as their program folder.
TEST(MarketRunTerminal, DISABLED_LogsInSeesLiveQuotesAndFillsItsSimulatedOrders) {
    const char* settingsFile = std::getenv("MARKET_SETTINGS");
    ASSERT_NE(settingsFile, nullptr);
    const fs::path settings = settingsFile;
    // As the command starts the terminal: the market's clock, the tree's settings (its
    // automatic login included) and the demo account's password from the run's file.
    ::setenv("TZ", Setting(settings, "TZ").c_str(), 1);
    ::tzset();
    ::setenv("ZEPHDESK_AUTOLOGIN_PWD_FILE", Setting(settings, "ZEPHDESK_AUTOLOGIN_PWD_FILE").c_str(), 1);
    const std::string quotes = Setting(settings, "MARKET_DIR") + "/quotes.json";
    const fs::path offset = Setting(settings, "MARKET_DIR") + "/run/clock-offset";
    std::istringstream open(Output("python3 " + std::string(SUITE_SOURCE_DIR) + "/tools/market/run_support.py open " +
                                   quotes + " " + offset.string()));
    std::string code;
    open >> code;
    ASSERT_FALSE(code.empty()) << "the sample clock lies in a session";

    ui::test::EnsureApplication();
    ui::RecordingSeam seam;
    QuoteBoard board;
    TickRoad_SetConsumers(&board);
    seam.AnswerModal([](ui::Dialog& dialog) {
        auto& login = static_cast<CZEPLoaderDlg&>(dialog);
        EXPECT_TRUE(ui::test::WaitUntil([&] { return login.successFlag.load() == 1; }, Scaled(90000)))
            << "the automatic login went through";
        return ui::IDCANCEL;
    });
    seam.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        board.Forward(main.Container());
        UseTheMarket(main, code, board, offset);
        board.Forward(nullptr);
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    TickRoad_SetConsumers(nullptr);
    EXPECT_EQ(seam.RecordsOf(ui::SeamRecord::Kind::Modal).size(), 2u);
    // The message centre is in the tree: the terminal starts it and says nothing of it.
    for (const QString& text : seam.MessageTexts())
        EXPECT_FALSE(text.contains(QString::fromUtf16(u"消息中心程序"))) << text.toStdString();
}

// The Monday of this week in Beijing at hh:mm, as MARKET_CLOCK takes it.
std::string BeijingMondayAt(const char* hhmm) {
    const std::time_t now = std::time(nullptr) + 8 * 3600;
    std::tm beijing{};
    gmtime_r(&now, &beijing);
    const std::time_t monday = now - ((beijing.tm_wday + 6) % 7) * 86400;
    gmtime_r(&monday, &beijing);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d ", &beijing);
    return text + std::string(hhmm);
}

// The whole road on the market started at `clock` (a Beijing time; empty: the local clock).
void RunTheRoad(const std::string& clock) {
    RunTree tree;
    const fs::path settings = tree.Root() / "market.env";
    MarketServices market(tree, settings, clock);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return fs::exists(settings); }, Scaled(120000)))
        << "the market came up";
    // Named as the sample market's foreign edition, which a program takes from its file name.
    const fs::path terminal = tree.Root() / "out/market_run_terminal_Sp";
    fs::copy_file(platform::ProgramFilePath(), terminal);
    const std::string output =
        Output("MARKET_SETTINGS=" + settings.string() + " ZEPHDESK_CLOCK_OFFSET_FILE=" +
               Setting(settings, "ZEPHDESK_CLOCK_OFFSET_FILE") + " " + terminal.string() +
               " --gtest_also_run_disabled_tests --gtest_filter=MarketRunTerminal.* 2>&1");
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    market.Stop();
    EXPECT_TRUE(ProcessesNaming(tree.Root().string()).empty())
        << ProcessesNaming(tree.Root().string()).front();
}

TEST(MarketRunTest, TheTerminalLogsInOnTheSampleMarketSeesLiveQuotesAndItsSimulatedOrdersFill) {
    RunTheRoad("");
}

// In the small hours of a Monday no trading day of the Hong Kong and Singapore products holds the
// clock (a Monday's night session lies on the Friday): the run trades what is open.
TEST(MarketRunTest, OnAMondayAt0217InBeijingTheRunTradesAContractWhoseSessionIsOpen) {
    RunTheRoad(BeijingMondayAt("02:17"));
}

TEST(MarketRunTest, ASecondRunOnTheSameTreeRefusesAndLeavesTheFirstRunsSettingsAlone) {
    RunTree tree;
    const fs::path settings = tree.Root() / "market.env";
    MarketServices market(tree, settings);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return fs::exists(settings); }, Scaled(120000)))
        << "the market came up";
    const fs::path config = tree.Root() / "out/config/config.ini";
    const std::string before = ReadText(config);
    const std::string output =
        Output("sh " + tree.Script() + " " + tree.Root().string() + " --headless 5 2>&1; echo exit=$?");
    EXPECT_NE(output.find("still running; close it first"), std::string::npos) << output;
    EXPECT_NE(output.find("exit=1"), std::string::npos) << output;
    EXPECT_EQ(ReadText(config), before) << "the running terminal's settings stay";
    market.Stop();
    // With the first run gone, the lock is free again.
    EXPECT_EQ(::system(("flock -n " + (tree.Root() / "market/run.lock").string() + " true").c_str()), 0);
}

TEST(MarketRunTest, HeadlessTheCommandSavesScreenshotsOfTheMainWindowAndLeavesNothingRunning) {
    RunTree tree;
    const std::string output = Output("unset ZEPHDESK_DEBUG_OUTPUT; QT_QPA_PLATFORM=offscreen ZEPHDESK_SCREENSHOT_EVERY=5 sh " +
                                      tree.Script() + " " + tree.Root().string() + " --headless 12 2>&1");
    const std::string heading = "Screenshots of the main window:\n";
    const auto at = output.find(heading);
    ASSERT_NE(at, std::string::npos) << output;
    std::istringstream listed(output.substr(at + heading.size()));
    std::vector<std::string> shots;
    for (std::string line; std::getline(listed, line);)
        if (!line.empty()) shots.push_back(line);
    ASSERT_GE(shots.size(), 3u) << output; // at 0, 5, 10 and the last at 12 s
    for (const std::string& shot : shots) {
        EXPECT_EQ(fs::path(shot).parent_path(), tree.Root() / "screenshots");
        EXPECT_GT(fs::file_size(shot), 0u) << shot;
    }
    EXPECT_TRUE(ProcessesNaming(tree.Root().string()).empty())
        << ProcessesNaming(tree.Root().string()).front();
    EXPECT_FALSE(fs::exists(tree.Root() / "out/DebugSettings.json"))
        << "the automatic login was for that run";
    // Without the developer switch the terminal's standard error holds no line that comes back
    // every few seconds (its numbers aside), such as a ping's result.
    const std::string errors = ReadText(tree.Root() / "market/run/zephdesk.err");
    std::map<std::string, int> seen;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);) {
        std::replace_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
        EXPECT_LT(++seen[line], 3) << line << "\nin:\n" << errors;
    }
}

} // namespace
