// The terminal's application object in-process against the stand-in business and data server
// and a scripted market data adapter: the login stand-in, the main window's logic start with
// its eight workers, live ticks through the road to every consumer, a strategy model on the
// road, a market playback from command 3036, and the close with its release in order and no
// thread left.

#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPainter>
#include <QThreadPool>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "charts/container/custom_graph.h"
#include "charts/kline/line_order_store.h"
#include "charts/kline/tool_data.h"
#include "dialogs/main_command_hooks.h"
#include "dialogs/market_playback_dlg.h"
#include "foundation/account_history.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/json_text.h"
#include "foundation/log_writer.h"
#include "foundation/program_files.h"
#include "foundation/request_paths.h"
#include "foundation/static_startup.h"
#include "foundation/tests/install_tree.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/user_settings.h"
#include "marketstore/tick_store.h"
#include "platform/clock.h"
#include "platform/tests/temp_dir.h"
#include "platform/program_dir.h"
#include "platform/process.h"
#include "refdata/instrument_info.h"
#include "strategy/models.h"
#include "strategy/playback.h"
#include "strategy/view_manager.h"
#include "terminal/account/playback_capital.h"
#include "terminal/app/disclaimer.h"
#include "terminal/app/login_dialog.h"
#include "terminal/app/main_commands.h"
#include "terminal/app/main_layout.h"
#include "terminal/app/main_messages.h"
#include "terminal/app/main_window.h"
#include "terminal/app/run_flag.h"
#include "terminal/app/tests/quoteport_script.h"
#include "terminal/app/tests/recording_consumers.h"
#include "terminal/app/zephdesk_app.h"
#include "terminal/orderboxes/plain_boxes.h"
#include "terminal/playback/playback_control.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "terminal/workspace/workspace_files.h"
#include "terminal/workspace/zep_wnd.h"
#include "tools/standin/testing/standin.h"
#include "tools/testing/process_threads.h"
#include "tools/testing/test_deadline.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_var.h"
#include "ui/recording_seam.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

// ThreadSanitizer's suppressions for this program (unused in other builds). The main window paints
// its workspace page's charts and quotes lists while the test waits, and Qt hands that work to its
// own thread pool, allocating on the GUI thread and freeing or moving on a pooled one through
// mutexes TSan cannot see inside the uninstrumented Qt libraries (the quotes lists' threads test
// meets the same), and the glib allocator Qt's threads share. Every access of the terminal's own
// code stays watched.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\ncalled_from_lib:libglib-2.0.so."
           "0\n";
}

namespace {

namespace fs = std::filesystem;
using standin::Rule;

// The account that AnswerLogin types. The LoginSer.aspx rule in BaseRules answers "True" for this
// name with the password "secret", and ListProbe finds the user's formula database under the same
// name.
constexpr char kUser[] = "M1001";
// Owner key for the subscriptions this test makes itself. The unsubscribe calls have to pass the
// same value together with the string the subscription returned.
constexpr std::uintptr_t kPaneOwner = 0x5e1e;

std::string Fixture(const std::string& name) {
    std::string text;
    File_ReadFile(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/refdata/" + name, text);
    return text;
}

// The scripted adapter, reached through the file the terminal loads.
class ScriptedAdapter {
public:
    // The terminal opens the same file, and dlopen keeps a single image per file, so calls through
    // these pointers act on the very adapter the terminal runs. RTLD_NOW resolves the symbols here
    // rather than in the middle of a replay. The handle is kept open, so the bound pointers stay
    // valid.
    explicit ScriptedAdapter(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
        // With no library the four slots keep their null initial value, and Loaded() then reports
        // false.
        if (handle_ == nullptr) return;
        Bind("HqScript_SetInitResult", setInitResult);
        Bind("HqScript_Replay", replay);
        Bind("HqScript_Delivered", delivered);
        Bind("HqScript_Running", running);
    }
    // True when all four functions were found. SetUp asserts it before it calls through any of the
    // pointers.
    bool Loaded() const { return setInitResult && replay && delivered && running; }

    HqScript_SetInitResultFunc setInitResult = nullptr;
    HqScript_ReplayFunc replay = nullptr;
    HqScript_DeliveredFunc delivered = nullptr;
    HqScript_RunningFunc running = nullptr;

private:
    // Takes the function type from the slot it fills, so the caller names it just once. dlsym
    // gives null for an unknown name, which leaves the slot null and makes Loaded() false.
    template <class F> void Bind(const char* name, F& slot) {
        slot = reinterpret_cast<F>(dlsym(handle_, name));
    }
    void* handle_;
};

// Builds a one-price quote on 10 April 2024 from a HHMMSS clock: "100105" becomes 20240410100105.
// The ask equals the last price and the bid lies 1 below, so Quote("rb2405", "100105", 3600) asks
// 3600 and bids 3599. That ask is what fills the simulated buy in the first test.
TickRecord Quote(const char* code, const char* clock, double last) {
    TickRecord tick;
    // Clears the whole record first, so the price levels and fields not set below are zero.
    std::memset(&tick, 0, sizeof tick);
    TickRecord_SetText(tick.code, code);
    tick.time = static_cast<double>(Fun_ParseDateTimeCompact(std::string("20240410") + clock));
    tick.last = tick.open = tick.high = tick.low = last;
    tick.bidPrice[0] = last - 1;
    tick.askPrice[0] = last;
    tick.bidVolume[0] = tick.askVolume[0] = 10;
    // The counter lives across calls: the first quote carries 101, the next 102. A braced list
    // evaluates its elements from left to right, so the quotes of one replay have rising volumes
    // in their order of delivery.
    static double volume = 100;
    tick.volume = volume += 1;
    return tick;
}

// Joins code and delivery type, as in "rb2405/3", so one ordered comparison checks which ticks
// came, in what order and for which kind of subscriber.
std::vector<std::string> CodesOf(const std::vector<SeenTick>& seen) {
    std::vector<std::string> codes;
    for (const SeenTick& tick : seen)
        codes.push_back(tick.code + "/" + std::to_string(tick.type));
    return codes;
}

class SpineTest : public InstallTreeTest {
protected:
    // The tab texts in row order, so that a comparison of two lists also notices a moved tab.
    static QStringList PageTabs(CZephdeskDlg& main) {
        QStringList tabs;
        CReTabCtrl& row = main.Layout()->PageTabs();
        for (int i = 0; i < row.GetItemCount(); ++i)
            tabs << row.GetItemText(i);
        return tabs;
    }
    // The order matters: the tree is filled and the server's port written to config.ini before the
    // terminal can read them, and the adapter is opened after its file has been copied into place.
    void SetUp() override {
        InstallTreeTest::SetUp();
        ui::test::EnsureApplication();
        const fs::path out = SUITE_OUT_DIR;
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        for (const char* dir : {"config", "update", "resource", "template", "system/formula/lib"}) {
            fs::create_directories(PathOf(dir));
            fs::copy(out / dir, PathOf(dir), options);
        }
        // Copied after the update directory and with overwriting, so the fixture's trading time
        // rules replace files of the same name that came with it.
        for (const char* rules : {"tradingtimerule.json", "tradingtimerule2015.json"})
            fs::copy_file(std::string(SUITE_SOURCE_DIR) + "/tools/fixtures/update/" + rules,
                          PathOf(std::string("update/") + rules), fs::copy_options::overwrite_existing);
        // The script adapter takes the name Quoteport.so in the install tree. The test opens this
        // very path too, which is how both sides reach one adapter.
        fs::copy_file(TERMINAL_TEST_QUOTEPORT, PathOf("Quoteport.so"), fs::copy_options::overwrite_existing);
        fs::create_directories(PathOf("system/formula/standard"));
        fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/Probe.so",
                      PathOf("system/formula/standard/Probe.so"), fs::copy_options::overwrite_existing);
        // Stands in for the message centre. Its one effect is the file notehub.started, which the
        // tests look for to tell whether the program was started.
        WriteFile("Notehub", "#!/bin/sh\necho started > notehub.started\n");
        fs::permissions(PathOf("Notehub"), fs::perms::owner_all);
        std::string ini;
        // The three server sections point to the same local port; the rules tell the requests
        // apart by path and query.
        for (const char* section : {"BusinessServer", "MqttServer", "DataServer"})
            ini += std::string("[") + section +
                   "]\r\nIP=127.0.0.1\r\nPort=" + std::to_string(server_.Port()) + "\r\n";
        WriteFile("config/config.ini", ini);
        // The same version that the server's Update21.json rule reports, so the local and the
        // served version are equal.
        WriteFile("update/Update.json", R"({"ver": "3.2.0"})");
        WriteFile("config/sysset.json", R"({"DisclaimerStatus": "1"})"); // accepted at an earlier login
        server_.Script(BaseRules());
        // The clock stands at 10:00:00, five seconds before the first scripted quote. Both times
        // go through the same parser, so they agree whatever the time zone of the machine.
        clock_.Set(std::chrono::system_clock::from_time_t(Fun_ParseDateTimeCompact("20240410100000")));
        platform::SetClockForTesting(&clock_);
        // The road gets a plain pointer to a member of this fixture, and so does the clock hook
        // above; TearDown has to take both back before the members are destroyed.
        TickRoad_SetConsumers(&consumers_);
        adapter_.emplace(PathOf("Quoteport.so"));
        ASSERT_TRUE(adapter_->Loaded());
        // The usual case is an adapter that starts. A test that wants the opposite sets false
        // after this and before it runs the application.
        adapter_->setInitResult(true);
    }
    // The business and data server of a good login, after the rules in front of them.
    static std::vector<Rule> BaseRules(std::vector<Rule> first = {}) {
        // Rules passed in `first` stand ahead of these and win for the same request: the
        // second-login test puts a reclogininfoB.ashx answer with login 0 in front, and the login
        // is refused although the rule below still says 1. The password rule matches the exact
        // query, so another password needs a rule of its own.
        std::vector<Rule> rules = {
            Rule::For("/hy/RecGoods.ashx").Body(Fixture("goods.json")),
            Rule::For("/hy/RecWorkList.ashx").Body(Fixture("holiday.json")),
            Rule::For("/hy/RecContractDay.ashx").Query("hy=OneYearGoods").Body(Fixture("oneyeargoods.json")),
            Rule::For("/hy/RecContractDay.ashx").Query("AppKey=ZL|0").Body(Fixture("allzl.json")),
            Rule::For("/hy/RecContractDay.ashx").Query("AppKey=rb2405|0").Body(Fixture("rb2405.json")),
            Rule::For("/Settlement/UserAmount.ashx").Body(Fixture("account.json")),
            Rule::For("/Login/reclogininfoB.ashx").Body(R"({"login":1,"runstatus":0})"),
            Rule::For("/zepclientupdate/Update21.json").Body(R"({"ver": "3.2.0"})"),
            Rule::For("/LoginSer.aspx").Query("appKey=1&name=M1001&sign=secret").Body("True")};
        first.insert(first.end(), rules.begin(), rules.end());
        return first;
    }

    // Clears the two global pointers while consumers_ and clock_ still exist; left in place, they
    // would point into a destroyed fixture once the test is over.
    void TearDown() override {
        TickRoad_SetConsumers(nullptr);
        platform::SetClockForTesting(nullptr);
    }

    // The login answered as a person would, once the prefetch is done.
    void AnswerLogin() {
        // Just queues the answer; it runs when InitInstance opens the login. It must therefore be
        // queued before the main window's handler, because the cast below relies on the login
        // being the dialog that receives it.
        seam_.AnswerModal([](ui::Dialog& dialog) {
            auto& login = static_cast<CZEPLoaderDlg&>(dialog);
            EXPECT_TRUE(ui::test::WaitUntil([&] { return login.PrefetchDone(); }, 20000));
            // The fixture catalogue is of the domestic markets.
            Data_SetMarketEdition(0);
            // Follows the change of edition, and the instrument data is loaded after it, so that
            // paths and data are set up again under the domestic edition. Waiting for the prefetch
            // first keeps these steps from running beside it.
            Data_InitRequestPaths();
            CFuturesInstrumentInfo::Goods_Data_Init();
            login.SetDlgItemText(CZEPLoaderDlg::kIdAccount, u"M1001"_s);
            login.SetDlgItemText(CZEPLoaderDlg::kIdPassword, u"secret"_s);
            login.ClickButton(CZEPLoaderDlg::kIdLogin);
            // The data is prepared after the click has returned, so the handler has to wait for
            // the flag; leaving earlier would end the dialog in the middle of the load.
            EXPECT_TRUE(ui::test::WaitUntil([&] { return login.successFlag.load() == 1; }, 60000));
            // A completed login goes on to the main window in spite of this value. The
            // cancelled-login test returns the same value without logging in, and there no main
            // window follows.
            return ui::IDCANCEL;
        });
    }

    // Lists the probe strategy in the user's formulas and reloads the catalogue.
    static void ListProbe() {
        // The database lies in the user's own directory, so this is called from the main window's
        // handler, after the login has prepared that directory. The insert needs the Function
        // table to be there.
        const std::string db = PathOf(std::string("system/user/") + kUser + "/userformula.db");
        sqlite3* handle = nullptr;
        // A failed ASSERT leaves this helper but not the test that called it; the test then goes
        // on and fails at the model it cannot make.
        ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        const char* sql = "insert into Function values('Probe', 3, 'Probe.zep', 1, '', '', 0, 'Probe', '', "
                          "'', '', 3, 0, '')";
        ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        // The catalogue was loaded before the row existed. Clearing it first makes the load below
        // read the database again and find Probe.
        File_ClearFormulaCatalogue();
        std::vector<FormulaCategory> categories;
        ASSERT_TRUE(File_LoadFormulaList(categories, kUser));
    }

    // Declared first and so destroyed last, after the seam, the consumers and the adapter's
    // wrapper. Its port is already known when SetUp writes config.ini.
    standin::StandinServer server_;
    platform::FakeClock clock_;
    // Holds the queued dialog answers and records the dialogs and message texts, which the tests
    // read after the application has returned.
    ui::RecordingSeam seam_;
    RecordingConsumers consumers_;
    // Optional because the library can be opened no earlier than SetUp has copied it into the
    // tree.
    std::optional<ScriptedAdapter> adapter_;
};

TEST_F(SpineTest, TicksReachEveryConsumerAModelGetsItsBarsAndTheCloseReleasesInOrder) {
    // A thread started and ended first brings up what a sanitizer keeps running beside them.
    std::thread([] {}).join();
    // The number to come back to. It is taken before the application exists, so the workers and
    // the adapter's threads count as additions that have to be gone at the end.
    const std::size_t threadsBefore = suite_testing::ProcessThreadCount();
    AnswerLogin();
    // Queued second, so it answers the main window. Everything in it runs while the window is
    // open, between its logic start and the close box at the end.
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        // The model this test makes is no last run to offer again.
        main.SetReloadLastRun([] {});
        EXPECT_EQ(main.Logic().WorkerCount(), 8u);
        EXPECT_TRUE(main.UiReady());
        EXPECT_TRUE(adapter_->running());
        EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
        // The message centre is a separate process, so its file may appear some time after the
        // window is ready.
        EXPECT_TRUE(ui::test::WaitUntil([&] { return Exists("notehub.started"); }, 20000));

        // rb2405 on a chart, a quotes list and a model (type 3); ag2406 on a list (2); cu2405 on
        // a chart and on the quotes list of the first start's page (3); zn2405 on nothing.
        ListProbe();
        trading::AutoTradeModel settings;
        settings.strCode = "rb2405";
        settings.strPolicyModel = "Probe";
        settings.hrType = 2;
        settings.startTime = 100;
        settings.nBuyNum = 1;
        // The calls below address this model as number 0, which holds because it is the first one
        // made in this run.
        EXPECT_EQ(Modal_CreatModal(settings), 0);
        Modal_StartModal(0);
        const ViewKey model = Modal_GetModalView(0);
        // Taken before the replay, because the series may already hold bars; the later check
        // counts from here and expects three more.
        const int modelBars = Pm_GetViewBarCount(model);
        // The subscriptions decide the type a tick is delivered with: a chart or a model gives 3,
        // a quotes list alone gives 2. The returned strings are needed again to unsubscribe.
        const std::string chartRb = Tv_SubHqData(kPaneOwner, "rb2405", kLiveSeriesType);
        const std::string listRb = Tv_SubHqListData("rb2405", kPaneOwner);
        const std::string listAg = Tv_SubHqListData("ag2406", kPaneOwner);
        const std::string chartCu = Tv_SubHqData(kPaneOwner, "cu2405", kLiveSeriesType);
        // Once the quotes-list thread has taken the server's orders in, the account gets money.
        EXPECT_TRUE(ui::test::WaitUntil(
            [&] { return !server_.RequestsTo("/trade/getorder.ashx").empty() && g_bTradeNotify.load() == 1; },
            20000));
        Trade_Core().books.SetStartMoney(1000000);
        // A buy that has to wait. The first rb2405 quote asks 3610, above the limit of 3600, and
        // leaves it open; the quote at 10:01:05 asks 3600 and fills it. The money set just before
        // is what the order draws on.
        TradeVar buy;
        buy.strCode = "rb2405";
        buy.tradeDirection = DIR_OPEN_LONG;
        buy.vol = 1;
        buy.price = 3600;
        buy.conditionType = kConditionImmediate;
        buy.tradeListType = 2;
        // Read from the test's clock, so the order is dated 10:00:00 and is older than the quotes
        // that follow.
        buy.createTime = static_cast<double>(platform::NowSeconds());
        EXPECT_EQ(TradeOrder(buy), TRADE_OK) << "a simulated buy at 3600";

        // Six quotes, of which five can arrive: zn2405 has no subscriber. The three rb2405 quotes
        // fall into the minutes 10:00, 10:01 and 10:02, which is where the three new bars of the
        // model come from.
        const std::vector<TickRecord> ticks = {
            Quote("rb2405", "100005", 3610),  Quote("ag2406", "100006", 5000),
            Quote("cu2405", "100007", 70000), Quote("zn2405", "100008", 20000),
            Quote("rb2405", "100105", 3600),  Quote("rb2405", "100205", 3590)};
        adapter_->replay(ticks.data(), static_cast<std::int32_t>(ticks.size()));
        // The consumers are fed on worker threads, so each is waited for by its count. The
        // comparisons of the sequences come after the waits, when the lists are complete.
        EXPECT_TRUE(
            ui::test::WaitUntil([&] { return consumers_.Count(RecordingConsumers::kCharts) == 5; }, 20000));
        EXPECT_TRUE(
            ui::test::WaitUntil([&] { return consumers_.Count(RecordingConsumers::kLists) == 5; }, 20000));
        EXPECT_TRUE(
            ui::test::WaitUntil([&] { return consumers_.Count(RecordingConsumers::kTopBar) == 5; }, 20000));
        EXPECT_THAT(CodesOf(consumers_.Seen(RecordingConsumers::kCharts)),
                    testing::ElementsAre("rb2405/3", "ag2406/2", "cu2405/3", "rb2405/3", "rb2405/3"));
        EXPECT_THAT(CodesOf(consumers_.Seen(RecordingConsumers::kLists)),
                    testing::ElementsAre("rb2405/3", "ag2406/2", "cu2405/3", "rb2405/3", "rb2405/3"));
        EXPECT_THAT(CodesOf(consumers_.Seen(RecordingConsumers::kTopBar)),
                    testing::ElementsAre("rb2405/3", "ag2406/2", "cu2405/3", "rb2405/3", "rb2405/3"));
        // The simulated matching fills the buy at the quote that asks 3600.
        EXPECT_TRUE(ui::test::WaitUntil(
            [] {
                // The filled open-long order is looked up under the direction that closes it: one
                // lot bought means one lot that can be sold.
                return Trade_Core().books.QueryCodePositionData(ENV_REAL_SIM, "rb2405", DIR_CLOSE_LONG) == 1;
            },
            20000));
        // Three minutes of quotes: three more bars in the model's series.
        EXPECT_TRUE(ui::test::WaitUntil([&] { return Pm_GetViewBarCount(model) == modelBars + 3; }, 20000))
            << Pm_GetViewBarCount(model) - modelBars;
        EXPECT_TRUE(ui::Window_SavePng(
            main, QString::fromStdString(std::string(SUITE_OUT_DIR) + "/../zephdesk_main.png")));

        // The subscriptions made by hand are handed back while the main window's logic still runs,
        // before the close starts to release it.
        Tv_UnSubHqData(kPaneOwner, chartRb);
        Tv_UnSubHqListData(kPaneOwner, listRb);
        Tv_UnSubHqListData(kPaneOwner, listAg);
        Tv_UnSubHqData(kPaneOwner, chartCu);
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED); // the close box
        return ui::IDCANCEL;
    });

    CZephdeskApp app;
    // The login and the main window both run inside this call, so the two handlers above have
    // finished when it returns. It returns false after a complete run as well as after a cancelled
    // login.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0);
    // One record for the login and one for the main window; a third would mean that some other
    // dialog opened on the way.
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).size(), 2u);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join("|").toStdString();
    EXPECT_FALSE(adapter_->running());

    const std::string log = LogText();
    // An exact list: a step left out, added or moved fails. The adapter's release stands last,
    // after the trading and data parts that are fed from it.
    EXPECT_THAT(LogMessagesOf(log, "CZephdeskDlg::LogicRelease"),
                testing::ElementsAre("Sleep", "CloseHandle(g_hThreadData);", "Pm_Release", "Kline_Release",
                                     "UI_FileSettingRelease", "TradeRelease", "DataRelease",
                                     "HqAdapter_Release"));
    // These seven and the matching thread checked below make up the eight workers counted at the
    // start. A worker logs its quit line as it leaves its loop, so the line shows that it ended by
    // itself.
    for (const char* worker :
         {"HqListRefreshThread", "DataHandleThread", "Policy_DataFun", "TopRefreshThread", "NetThread",
          "DrawLineOrderThread", "AutoOpenAndCancelTradeThread"})
        EXPECT_THAT(LogMessagesOf(log, worker), testing::Contains(" g_policyFunQuit=0")) << worker;
    // The matching thread has a quit flag of its own, separate from the one the other seven log.
    EXPECT_THAT(LogMessagesOf(log, "Thread_SimulationMatching"), testing::Contains(" g_simTradeQuit=0"));
    // Close, destroy, release, end: in that order.
    const auto at = [&](const std::string& text) { return log.find(text); };
    EXPECT_LT(at("<CZephdeskDlg::OnClose>:OnClose"), at("<CZephdeskDlg::OnDestroy>:OnDestroy"));
    EXPECT_LT(at("<CZephdeskDlg::OnDestroy>:OnDestroy"), at("<CZephdeskDlg::LogicRelease>:Sleep"));
    EXPECT_LT(at("<CZephdeskDlg::LogicRelease>:HqAdapter_Release"),
              at("<CZephdeskDlg::~CZephdeskDlg>:正常退出!"));
    EXPECT_THAT(server_.RequestsTo("/Login/reclogininfoB.ashx"), testing::SizeIs(testing::Ge(1u)))
        << "the logout report";
    // The pool threads Qt paints the workspace's views with are not the terminal's.
    QThreadPool::globalInstance()->waitForDone();
    // The count may also fall below the starting number if an unrelated thread has ended
    // meanwhile, hence "at most". Threads can take a moment to vanish from the process, hence the
    // wait.
    EXPECT_TRUE(ui::test::WaitUntil([&] { return suite_testing::ProcessThreadCount() <= threadsBefore; }, 20000))
        << suite_testing::ProcessThreadCount() << " threads, " << threadsBefore << " before";
}

TEST_F(SpineTest, AnAdapterThatDoesNotStartStartsNoWorker) {
    // Set after SetUp, which asked for success, and before the application starts its logic.
    adapter_->setInitResult(false);
    AnswerLogin();
    seam_.AnswerModal([](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        // The window still opens, but its logic stopped at the adapter: no worker runs, and the
        // quit flag is still 0 because there was nothing to stop.
        EXPECT_EQ(main.Logic().WorkerCount(), 0u);
        EXPECT_EQ(g_policyFunQuit.Get(), 0);
        EXPECT_NE(g_tradeEnv.load(), ENV_REAL_SIM) << "no environment is set";
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    EXPECT_THAT(seam_.MessageTexts(),
                testing::ElementsAre(QString::fromUtf16(u"行情适配器初始化失败,服务器不存在或者失去连接。")));
    EXPECT_FALSE(Exists("notehub.started")) << "the message centre is not started";
    // The close goes through the release even though the start was broken off, down to its last
    // step for the adapter.
    EXPECT_THAT(LogMessagesOf(LogText(), "CZephdeskDlg::LogicRelease"),
                testing::Contains("HqAdapter_Release"));
}

TEST_F(SpineTest, AChartsLineBecomesItsOrderAndTheDrawLineThreadKeepsTheChartsStoreInStep) {
    AnswerLogin();
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        // Waits until the server's orders have been taken in, so the order filed below is the one
        // the test finds for rb2405.
        EXPECT_TRUE(ui::test::WaitUntil([] { return g_bTradeNotify.load() == 1; }, 20000));
        // Copies the references out of the charts' store under its lock, because the draw-line
        // thread changes that store meanwhile. The lock ends with the lambda, so the waits below
        // do not hold it between two looks. For a code without lines the lookup yields an empty
        // list.
        const auto stored = [] {
            std::vector<int> refs;
            const LineOrderLock lock = LineOrder_Lock();
            for (const LineOrder& line : LineOrder_CodeMap()["rb2405"].orders)
                refs.push_back(line.orderRef);
            return refs;
        };
        // An open-long line far below the market, as a chart reports it once placed.
        LineOrder line;
        line.kind = 2;
        line.code = "rb2405";
        line.volume = 1;
        line.price = 1800.4; // on the grid of 1: 1800
        // Plays the chart's part. The order is filed before this returns, so the trade manager can
        // be asked straight away.
        main.Messages()->OnLineOrderVerb(u"LINE_ORDER"_s, line);
        const std::vector<TradeVar> filed = Trade_GetTradeVarManager()->OptionOrders("rb2405");
        EXPECT_EQ(filed.size(), 1u);
        // EXPECT does not stop the handler, so the size is tested again before element 0 is read.
        if (filed.size() == 1) {
            EXPECT_EQ(filed[0].tradeDirection, DIR_OPEN_LONG);
            // The price stored with the order is the rounded one: 1800.4 on a grid of 1 gives
            // 1800.
            EXPECT_DOUBLE_EQ(filed[0].dVar1, 1800);
            // The charts' store is filled by another thread, from the orders that were filed, so
            // it follows some time later. The order reference ties the two together.
            EXPECT_TRUE(
                ui::test::WaitUntil([&] { return stored() == std::vector<int>{filed[0].orderRef}; }, 20000));

            // A chart names the line to delete by the reference given at filing; the line built
            // above does not have it yet.
            line.orderRef = filed[0].orderRef;
            main.Messages()->OnLineOrderVerb(u"LINE_ORDER_DELETE"_s, line);
            // The same two stages as for the placing: the manager has dropped the order on return,
            // and the charts' store catches up through the thread.
            EXPECT_TRUE(Trade_GetTradeVarManager()->OptionOrders("rb2405").empty());
            EXPECT_TRUE(ui::test::WaitUntil([&] { return stored().empty(); }, 20000));
        }
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join("|").toStdString();
}

TEST_F(SpineTest, TheModeBoxesSettingsButtonsOpenTheirModesSettings) {
    AnswerLogin();
    std::vector<std::string> opened;
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        // One round for each of the two modes. The order of the kinds is also the order expected
        // in `opened`: first "auto", then "semi".
        for (const BoxKind kind : {kBoxModel, kBoxPolicy}) {
            OrderBoxRequest request;
            request.kind = kind;
            // Sent, not posted: the box exists when the call returns, so the next line can count
            // it.
            ui::SendMessage(&main, kMsgOrderBox, 0, OrderBoxMessage{request, std::nullopt});
            EXPECT_EQ(main.Messages()->Boxes().size(), 1u);
            if (main.Messages()->Boxes().empty()) continue;
            auto& box = static_cast<CPlainOrderBoxDlg&>(*main.Messages()->Boxes().begin()->second);
            // Queued while the main window's handler is still running, and taken by the settings
            // dialog that the click below opens. It may refer to `box` because that dialog is over
            // before ClickButton returns.
            seam_.AnswerModal([&](ui::Dialog& settings) {
                // The handler accepts whichever dialog comes and records its type, so a button
                // wired to the other mode's settings shows up in the final comparison.
                if (dynamic_cast<COrderAutoSetDlg*>(&settings) != nullptr) opened.push_back("auto");
                if (dynamic_cast<COrderSemiSetDlg*>(&settings) != nullptr) opened.push_back("semi");
                EXPECT_EQ(settings.GetParent(), &box);
                return ui::IDCANCEL;
            });
            box.ClickButton(box.Ids().settings);
            box.ClickButton(box.Controls().close);
            // Lets the closed box be removed before the next round, which expects exactly one open
            // box again.
            ui::test::ProcessEvents();
        }
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    EXPECT_EQ(opened, (std::vector<std::string>{"auto", "semi"}));
}

// A page renamed in the page dialog shows under its new name in the tab row.
// In the running main window the focused chart answers Up before the main window's table; F12,
// which the chart leaves, reaches the table and opens an order box owned by the main window.
TEST_F(SpineTest, TheFocusedChartTakesUpAndF12OpensABoxAboveTheMainWindow) {
    AnswerLogin();
    // The handler returns a dialog result, and a GoogleTest ASSERT needs a function returning
    // void. The findings are therefore kept in locals and asserted once InitInstance has returned;
    // the start values fail those checks if no chart is found.
    double before = 0, after = 0;
    bool owned = false, onTop = false;
    std::size_t boxes = 0;
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        main.SetReloadLastRun([] {});
        CZEPCustomGraph* chart = nullptr;
        // Takes the first chart pane of the current page. The kind is tested before the cast,
        // since panes of other kinds hold other views.
        for (const RectLine& pane : main.Container()->Current()->panes)
            if (pane.kind == kPaneChart && pane.view != nullptr && chart == nullptr)
                chart = static_cast<CZEPCustomGraph*>(pane.view);
        if (chart != nullptr) {
            // The keys have to arrive at a focused chart; the test is about who answers first, the
            // chart or the main window's table.
            chart->SetFocus();
            before = chart->Graph().barWidth;
            ui::test::SendKey(*chart, Qt::Key_Up);
            // The chart has taken Up by the time SendKey returns. One press widens the bars by a
            // fifth, so a width of 10 would become 12.
            after = chart->Graph().barWidth;
            ui::test::SendKey(*chart, Qt::Key_F12);
            ui::test::ProcessEvents(50);
            boxes = main.Messages()->Boxes().size();
            if (boxes == 1) {
                const QWidget* box = main.Messages()->Boxes().begin()->second->GetWidget();
                // The box's parent widget has to be the main window. With isWindow() also true, it
                // is a window of its own that belongs to the main window instead of a control
                // inside it.
                owned = box != nullptr && box->parentWidget() == main.GetWidget();
                onTop = box != nullptr && box->isWindow() && box->isVisible();
            }
        }
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    ASSERT_GT(before, 0) << "the first page has a chart";
    EXPECT_DOUBLE_EQ(after, before * 1.2);
    EXPECT_EQ(boxes, 1u);
    EXPECT_TRUE(owned);
    EXPECT_TRUE(onTop);
}

// A line drawn on a chart of the first page is in the chart's tool file once the terminal closed.
TEST_F(SpineTest, ALineDrawnIsWrittenWhenTheTerminalCloses) {
    AnswerLogin();
    std::string path;
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        main.SetReloadLastRun([] {});
        // Draws on the first chart found; once `path` is set, the remaining panes are passed over.
        for (const RectLine& pane : main.Container()->Current()->panes)
            if (pane.kind == kPaneChart && pane.view != nullptr && path.empty()) {
                auto& chart = *static_cast<CZEPCustomGraph*>(pane.view);
                ToolData* tools = chart.Graph().toolData;
                if (tools == nullptr) break;
                PointTool level;
                level.time = 1712624400;
                level.price = 3512;
                level.style.color = 0x00FFFF;
                // Put straight into the chart's data with no call to save it, so a file found
                // afterwards was written by the close.
                tools->pointTools.push_back(level);
                // Worked out while the chart is alive, because the code and the period in the name
                // come from its tool data.
                path = ToolData_FilePath(platform::ProgramDir(), UserIdentity::GetUserId(), tools->code,
                                         tools->Period());
                // Removes a file left from before, so that what is read below was written after
                // this point.
                std::filesystem::remove(path);
            }
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    ASSERT_FALSE(path.empty()) << "the first page has a chart";
    Json::Value root;
    ASSERT_TRUE(Json_Parse(platform::ReadFile(path), root));
    // One entry, the level added above; its price and colour have to come back unchanged from the
    // file.
    ASSERT_EQ(root["arryPoint"].size(), 1u);
    EXPECT_EQ(root["arryPoint"][0]["price1"].asDouble(), 3512);
    EXPECT_EQ(root["arryPoint"][0]["color"].asInt(), 0x00FFFF);
}

TEST_F(SpineTest, ARenamedPageRelabelsItsTab) {
    AnswerLogin();
    QStringList before, renamed;
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        main.SetReloadLastRun([] {});
        // The tabs are read before and after from the row on screen, so the test sees the label
        // and not just the stored page name.
        before = PageTabs(main);
        if (!before.isEmpty()) {
            EXPECT_EQ(main.Container()->RenameWorkSpace(before.front(), u"改名页面"_s), 1);
            renamed = PageTabs(main);
        }
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        return ui::IDCANCEL;
    });
    CZephdeskApp app;
    app.InitInstance();
    ASSERT_FALSE(before.isEmpty());
    // Only the first label may differ; the number and the order of the tabs stay as they were.
    QStringList expected = before;
    expected.front() = u"改名页面"_s;
    EXPECT_EQ(renamed, expected);
}

// ---- market playback ----

// Holds the replay thread in its pause after each record until the test lets a number of records
// through; a stop of the playback lets it go.
class ReplayGate {
public:
    // Replaces the pause between two records. The length of the pause is ignored, since the gate
    // alone decides when the thread goes on. The hook keeps `this`, so Remove has to run before
    // the gate is destroyed.
    void Install() {
        Pm_SetPlaybackPauseForTesting([this](std::int32_t) { Hold(); });
    }
    static void Remove() { Pm_SetPlaybackPauseForTesting(nullptr); }
    // Before a start: the count begins again and nothing releases the thread until Follow.
    void Rearm() {
        // The old view has to be forgotten as well as the count. Its run flag is 0 after its stop,
        // and Hold would take that as leave to let the new replay's records pass freely. The
        // budget is left as it is; the test has used it up by then.
        std::lock_guard guard(lock_);
        view_ = 0;
        seen_ = 0;
    }
    // The view whose stop releases the thread.
    void Follow(ViewKey view) {
        // Called after the start, because the view does not exist earlier. Until then a thread
        // without budget simply stays held.
        std::lock_guard guard(lock_);
        view_ = view;
    }
    void Allow(int records) {
        // Adds to what is left and wakes the thread, so permits may be given before or after it
        // reaches the gate.
        std::lock_guard guard(lock_);
        budget_ += records;
        changed_.notify_all();
    }
    // True once `records` records have been played and the thread waits after the last of them.
    bool WaitHeldAfter(int records) {
        // Both conditions are needed. After Allow(20) the thread passes twenty pauses and is held
        // in the next, so the count is 21. The count rises on entering the pause, a little before
        // the thread is known to wait there, and held_ marks that second moment.
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, suite_testing::Scaled(std::chrono::seconds(20)),
                                 [&] { return seen_ == records && held_; });
    }

private:
    void Hold() {
        // Runs on the replay thread, once for each record played. The lock is given up while
        // waiting, so the test can add permits or read the count.
        std::unique_lock guard(lock_);
        ++seen_;
        while (budget_ == 0) {
            // The way out after a stop: without it, whoever ends the playback would meet a thread
            // that is still held here.
            if (view_ != 0 && Pm_GetPlayBackInfo(view_).runFlag.load() == 0) break;
            held_ = true;
            changed_.notify_all();
            // A stop clears the run flag without notifying this condition, so the wait is cut to
            // 10 ms and the flag is looked at again.
            changed_.wait_for(guard, std::chrono::milliseconds(10));
        }
        held_ = false;
        // A thread let go by a stop arrives here with no budget, so nothing is taken and the
        // number cannot fall below zero.
        if (budget_ > 0) --budget_;
    }

    // Guards the fields below, which the replay thread and the test's thread share.
    std::mutex lock_;
    std::condition_variable changed_;
    ViewKey view_ = 0;
    int budget_ = 0;
    int seen_ = 0;
    bool held_ = false;
};

// Adds to the spine fixture a recorded day for the replay, the main window's command hooks and a
// gate that lets the test decide how many records have been played.
class PlaybackSpineTest : public SpineTest {
protected:
    static constexpr char kCode[] = "rb2405";
    // Sixty records, one a minute, cover 09:00 to 09:59. That is more than the test lets through,
    // so the replay does not run out by itself.
    static constexpr int kDayBars = 60;

    void SetUp() override {
        SpineTest::SetUp();
        Dialogs_InstallMainCommandHooks();
        // Put in place before any playback can start, so the first record already meets the gate.
        gate_.Install();
        // Monday 8 April: a tick a minute from 09:00, 3600 rising by one a minute.
        std::string bytes;
        const double first = static_cast<double>(Fun_ParseDateTimeCompact("20240408090000"));
        for (int i = 0; i < kDayBars; ++i) {
            BarRecord bar{};
            BarRecord_SetCode(bar, kCode);
            // Record i lies i minutes after 09:00. Record 20 is at 09:20 with open and low 3620
            // and close and high 3622.
            bar.time = first + 60 * i;
            bar.open = bar.low = 3600 + i;
            bar.close = bar.high = 3602 + i;
            bar.volume = 10.0 * (i + 1); // ticks of the day: the volume adds up
            // The day file is the bare sequence of BarRecord structures in memory layout, without
            // a header or separators.
            bytes.append(reinterpret_cast<const char*>(&bar), sizeof bar);
        }
        // Contract and day are part of the file name and must agree with what KeepPanelSettings
        // chooses; otherwise the replay would look for another file.
        WriteFile(std::string("hisdata/t/") + kCode + "-t-20240408.dat", bytes);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The hook goes first because it points to gate_.
        ReplayGate::Remove();
        Dialogs_ReleaseMainCommandHooks();
        SpineTest::TearDown();
    }
    // The panel's contract, the day of the fixture and 极速 (a 1 ms pause the gate holds), as a
    // person left them.
    static void KeepPanelSettings() {
        // Writes the settings before the panel is opened, so the panel comes up with them. The
        // first and the last day are the same, which makes it a replay of one day.
        MarketSetFileToJson file;
        MarketPlaybackSetting saved;
        file.Load(saved);
        const double day = static_cast<double>(Fun_ParseDateTimeCompact("20240408000000"));
        saved = {kCode, day, day, 5};
        file.Update();
    }
    // The text of the selected tab, or an empty string when none is selected. It is compared
    // beside CurrentPage so that the tab row and the container are seen to agree.
    static QString SelectedTab(CZephdeskDlg& main) {
        CReTabCtrl& row = main.Layout()->PageTabs();
        return row.GetCurSel() >= 0 ? row.GetItemText(row.GetCurSel()) : QString();
    }
    static QString CurrentPage(CZephdeskDlg& main) {
        const WorkSpace* page = main.Container()->Current();
        return page != nullptr ? page->name : QString();
    }
    // The main window with the panel floating over it, where it stands on the screen.
    static void SavePicture(CZephdeskDlg& main, CMarketPlaybackDlg& panel, const char* name) {
        QImage picture = ui::Window_Grab(main);
        QPainter painter(&picture);
        // The panel is a window of its own and is grabbed separately. Subtracting the main
        // window's corner turns its screen position into one in the picture: a main window at
        // (100, 50) and a panel at (300, 200) give (200, 150).
        painter.drawImage(panel.GetWidget()->geometry().topLeft() - main.GetWidget()->geometry().topLeft(),
                          ui::Window_Grab(panel));
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(picture.save(QString::fromStdString(std::string(SUITE_OUT_DIR) + "/../" + name)));
    }

    ReplayGate gate_;
};

// Command 3036 opens the panel; its start runs the replay of the fixture day on the page
// "历史回放" in the history environment, the space key pauses it, a step back takes its last bar,
// the panel's close ends it, and a replay still running when the window closes stops with it.
TEST_F(PlaybackSpineTest, ThePanelRunsAReplayOnItsPageAndTheCloseEndsIt) {
    std::thread([] {}).join();
    const std::size_t threadsBefore = suite_testing::ProcessThreadCount();
    const QString playbackPage = QString::fromUtf16(kPlaybackPage);
    QString firstPage;
    AnswerLogin();
    seam_.AnswerModal([&](ui::Dialog& dialog) {
        auto& main = static_cast<CZephdeskDlg&>(dialog);
        main.SetReloadLastRun([] {});
        EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
        KeepPanelSettings();
        // The page and the tabs before the replay. Ending the replay has to bring back exactly
        // these, and the saved page list is compared with them after the close.
        firstPage = CurrentPage(main);
        const QStringList firstTabs = PageTabs(main);

        main.OnCommand(3036, ui::BN_CLICKED);
        CMarketPlaybackDlg* panel = Dialogs_PlaybackPanel();
        // No ASSERT can be used in this handler, so it records the failure, closes the main window
        // itself and leaves; going on would use a null pointer.
        if (panel == nullptr) {
            ADD_FAILURE() << "command 3036 made no panel";
            main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
            return ui::IDCANCEL;
        }
        EXPECT_TRUE(panel->IsWindowVisible());
        EXPECT_EQ(panel->GetDlgItemText(CMarketPlaybackDlg::kIdCode), u"rb2405"_s);

        // 设置: the playback's parameters and its starting capital.
        seam_.AnswerModal([](ui::Dialog& d) {
            auto* settings = dynamic_cast<CMpIntellSetDlg*>(&d);
            EXPECT_NE(settings, nullptr);
            if (settings == nullptr) return ui::IDCANCEL;
            settings->SetDlgItemInt(CMpIntellSetDlg::kIdLots, 2);
            settings->SetDlgItemText(CMpIntellSetDlg::kIdCapital, u"5000000"_s);
            settings->ClickButton(CMpIntellSetDlg::kIdConfirm);
            return ui::IDCANCEL;
        });
        panel->ClickButton(CMarketPlaybackDlg::kIdSettings);
        EXPECT_EQ(g_playbackInitCapital, 5000000);
        EXPECT_EQ(panel->GetPlaybackSettings().nBuyNum, 2);

        panel->ClickButton(CMarketPlaybackDlg::kIdStart);
        CZEPCustomGraph* chart = main.Playback()->PlaybackView();
        EXPECT_NE(chart, nullptr);
        if (chart == nullptr) {
            main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
            return ui::IDCANCEL;
        }
        const ViewKey view = chart->View();
        // From here on a stop of this view releases the gate. The thread has been held since its
        // first record, as no permit has been given yet.
        gate_.Follow(view);
        EXPECT_EQ(CurrentPage(main), playbackPage);
        EXPECT_EQ(PageTabs(main), firstTabs + QStringList{playbackPage});
        EXPECT_EQ(SelectedTab(main), playbackPage);
        // The replay trades in the history environment, whose books start with the capital typed
        // above; the simulated real account is left out of it.
        EXPECT_EQ(g_tradeEnv.load(), ENV_HIS_SIM);
        EXPECT_EQ(Trade_Core().books.GetMoney(ENV_HIS_SIM).startMoney, 5000000);
        EXPECT_FALSE(panel->IsItemEnabled(CMarketPlaybackDlg::kIdStartDate))
            << "settings locked while it runs";

        // Twenty records pass; the thread then holds in its pause after the twenty-first.
        gate_.Allow(20);
        EXPECT_TRUE(gate_.WaitHeldAfter(21));
        // One record a minute makes one bar a minute, so 21 records show as 21 bars.
        EXPECT_TRUE(ui::test::WaitUntil([&] { return Pm_GetViewBarCount(view) == 21; }, 20000))
            << Pm_GetViewBarCount(view);
        ui::test::ProcessEvents(400); // the chart's repaint timer
        SavePicture(main, *panel, "zephdesk_playback.png");

        // The space key pauses; the thread parks once let out of its pause.
        ui::KeyEvent space;
        space.virtualKey = ui::VK_SPACE;
        // Handed to the main window's key handling directly, as a key message would be before a
        // control sees it.
        main.Commands()->PreTranslateKey(space);
        // The thread is still inside the gate after record 21 and cannot notice the pause there.
        // One permit lets it out, and it parks before playing record 22, so the count stays at 21
        // for the step back.
        gate_.Allow(1);
        EXPECT_TRUE(Pm_GetPlayBackInfo(view).WaitParked(suite_testing::Scaled(std::chrono::seconds(10))));
        EXPECT_EQ(Pm_GetPlayBackInfo(view).state.load(), kPlaybackPaused);

        // One step back takes the newest bar and leaves it paused.
        panel->ClickButton(CMarketPlaybackDlg::kIdStepBack);
        // 21 bars less the newest one. The count can be compared at once because the parked thread
        // adds nothing.
        EXPECT_EQ(Pm_GetViewBarCount(view), 20);
        EXPECT_EQ(Pm_GetPlayBackInfo(view).state.load(), kPlaybackPaused);

        // Start again resumes; closing the panel ends the replay and its page and tab.
        panel->ClickButton(CMarketPlaybackDlg::kIdStart);
        EXPECT_EQ(Pm_GetPlayBackInfo(view).state.load(), kPlaybackPlaying);
        // The resumed thread may be held in the gate at this moment, with no budget left. Ending
        // the playback clears its run flag, and the gate lets it go for that reason.
        panel->GetWidget()->close();
        EXPECT_EQ(main.Playback()->PlaybackView(), nullptr);
        EXPECT_TRUE(Pm_IsPlaybackStopped());
        // With the replay gone, the terminal is back in the environment it had before, and the
        // page and tabs below are the first ones again.
        EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
        EXPECT_EQ(CurrentPage(main), firstPage);
        EXPECT_EQ(PageTabs(main), firstTabs);
        EXPECT_EQ(SelectedTab(main), firstPage);

        // A new replay, running when the window closes.
        main.OnCommand(3036, ui::BN_CLICKED);
        // Comes before the start, so the count begins at the new replay's first record and the
        // stopped view no longer opens the gate.
        gate_.Rearm();
        panel->ClickButton(CMarketPlaybackDlg::kIdStart);
        EXPECT_EQ(g_tradeEnv.load(), ENV_HIS_SIM);
        if (main.Playback()->PlaybackView() != nullptr) gate_.Follow(main.Playback()->PlaybackView()->View());
        gate_.Allow(2);
        // Two permits, so the thread stands in the pause after the third record. The window is
        // thus closed while a replay is certainly under way.
        EXPECT_TRUE(gate_.WaitHeldAfter(3));
        EXPECT_FALSE(Pm_IsPlaybackStopped());
        // The close has to stop the replay on its own; the checks below find it ended as soon as
        // the command returns.
        main.OnCommand(ui::IDCANCEL, ui::BN_CLICKED);
        EXPECT_EQ(main.Playback()->PlaybackView(), nullptr);
        EXPECT_TRUE(Pm_IsPlaybackStopped());
        EXPECT_EQ(g_tradeEnv.load(), ENV_REAL_SIM);
        return ui::IDCANCEL;
    });

    CZephdeskApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join("|").toStdString();
    // The capital typed into the settings dialog is in the user's file, stored as text and not as
    // a number.
    EXPECT_NE(ReadFile("user/M1001/CapitalManage.json").find("\"nPlaybackInitCapital\":\"5000000\""),
              std::string::npos);
    // The page list is saved without the replay's page.
    Json::Value list;
    ASSERT_TRUE(WorkSpace_ReadJson(WorkSpace_ListPath(), list));
    const WorkSpaceList saved = WorkSpaceList_FromJson(list);
    EXPECT_THAT(saved.all, testing::Not(testing::Contains(playbackPage)));
    EXPECT_THAT(saved.shown, testing::Not(testing::Contains(playbackPage)));
    // The page shown at the next start is the first page, although the replay's page was in front
    // when the window was closed.
    EXPECT_EQ(saved.showing, firstPage);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(ui::test::WaitUntil([&] { return suite_testing::ProcessThreadCount() <= threadsBefore; }, 20000))
        << suite_testing::ProcessThreadCount() << " threads, " << threadsBefore << " before";
}

TEST_F(SpineTest, ACancelledLoginEndsBeforeTheMainWindow) {
    // Answers whatever dialog comes first. A single modal record below shows that nothing was
    // opened after the login was left.
    seam_.AnswerModal([](ui::Dialog&) { return ui::IDCANCEL; });
    CZephdeskApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).size(), 1u);
    EXPECT_FALSE(adapter_->running());
}

// ---- the login ----

class LoginTest : public SpineTest {
protected:
    using Step = std::function<void(CZEPLoaderDlg&)>;
    // One run of the login: after the prefetch the account and password are typed, `before`
    // runs, "登录" is pressed and `check` sees the dialog.
    void RunLogin(const QString& account, const QString& password, const Step& check,
                  const Step& before = {}) {
        // What the start-up prepares before the login.
        File_CreateLogFile("system/formula/log/UserLogin");
        UI_FileSettingInit();
        // The handler refers to the parameters of this call, which is sound because DoModal at the
        // end runs it before RunLogin returns.
        seam_.AnswerModal([&](ui::Dialog& dialog) {
            auto& login = static_cast<CZEPLoaderDlg&>(dialog);
            EXPECT_TRUE(ui::test::WaitUntil([&] { return login.PrefetchDone(); }, 20000));
            Data_SetMarketEdition(0);
            Data_InitRequestPaths();
            CFuturesInstrumentInfo::Goods_Data_Init();
            login.SetDlgItemText(CZEPLoaderDlg::kIdAccount, account);
            login.SetDlgItemText(CZEPLoaderDlg::kIdPassword, password);
            // The place to queue an answer for a dialog that the click will open, such as the
            // disclaimer: it runs after the fields are filled and just before the click.
            if (before) before(login);
            login.ClickButton(CZEPLoaderDlg::kIdLogin);
            check(login);
            return ui::IDCANCEL;
        });
        CZEPLoaderDlg login;
        login.DoModal();
    }
    // A refusal is settled within the click, so no waiting is needed. The button is usable again
    // and the person can try once more.
    static void Refused(CZEPLoaderDlg& login) {
        EXPECT_TRUE(login.IsItemEnabled(CZEPLoaderDlg::kIdLogin)) << "登录 is enabled again";
        EXPECT_EQ(login.successFlag.load(), 0);
    }
    // Neither refused nor logged in: the button stays disabled, and the flag shows that the user's
    // data was not loaded.
    static void Waiting(CZEPLoaderDlg& login) {
        EXPECT_FALSE(login.IsItemEnabled(CZEPLoaderDlg::kIdLogin));
        EXPECT_EQ(login.successFlag.load(), 0);
    }
    // Loading goes on after the click, so the flag is waited for. The button stays disabled after
    // a success.
    static void Loaded(CZEPLoaderDlg& login) {
        EXPECT_TRUE(ui::test::WaitUntil([&] { return login.successFlag.load() == 1; }, 60000));
        EXPECT_FALSE(login.IsItemEnabled(CZEPLoaderDlg::kIdLogin));
    }
    static int DisclaimerStatus() {
        // Reads sysset.json again first, so the answer is what the login wrote to the file.
        File_InitSysSet();
        return CDisclaimer().GetStatus();
    }
    // Counts the dialogs by caption since the seam was last cleared, so the number adds up over
    // several runs within one test.
    std::size_t DisclaimersShown() const {
        std::size_t shown = 0;
        for (const ui::SeamRecord& record : seam_.RecordsOf(ui::SeamRecord::Kind::Modal))
            shown += record.caption == u"免责声明"_s;
        return shown;
    }
    static void SavePicture(const ui::Wnd& window, const char* name) {
        EXPECT_TRUE(
            ui::Window_SavePng(window, QString::fromStdString(std::string(SUITE_OUT_DIR) + "/../" + name)));
    }
};

TEST_F(LoginTest, AGoodLoginRecordsTheSessionAndPreparesTheUsersData) {
    // Another account is already in the history, which lets the test see that M1001 is appended to
    // it, giving "A2002|M1001", while the recent account is replaced.
    WriteFile("config/AccountHis.json", R"({"AccountHis": "A2002", "Recent": "A2002"})");
    RunLogin(u"M1001"_s, u"secret"_s, Loaded,
             [](CZEPLoaderDlg& login) { SavePicture(login, "zephdesk_login.png"); });
    EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join("|").toStdString();
    EXPECT_EQ(DisclaimersShown(), 0u) << "accepted at an earlier login";
    EXPECT_EQ(UserIdentity::GetUserId(), "M1001");
    EXPECT_TRUE(Exists("system/user/M1001/login_stat.mark"));
    // The terminal runs inside the test's process, so the recorded process number is the test's
    // own. The check for a second local login reads this file.
    EXPECT_EQ(ReadFile("system/user/M1001/pid.txt"), std::to_string(getpid()));
    EXPECT_TRUE(fs::is_directory(PathOf("user/M1001")));
    // The history file must hold the account without its password.
    EXPECT_EQ(ReadFile("config/AccountHis.json").find("secret"), std::string::npos);
    std::string history, recent;
    AccountHistory().GetHistory(history);
    AccountHistory().GetRecent(recent);
    EXPECT_EQ(history, "A2002|M1001");
    EXPECT_EQ(recent, "M1001");
    EXPECT_NE(ReadFile("system/formula/log/UserLogin").find("M1001"), std::string::npos);
    EXPECT_NE(ReadFile("system/error/login.log").find(" >> return:True\r\n"), std::string::npos);
    // The password is asked for a single time, so the good answer came at the first attempt.
    EXPECT_EQ(server_.RequestsTo("/LoginSer.aspx").size(), 1u);
}

TEST_F(LoginTest, RefusedLoginsSayWhyAndOpenNoSession) {
    // Three more passwords, each with an answer that is not a plain "True": a clear "False", a
    // "True" followed by a line end, and some JSON.
    server_.Script(
        BaseRules({Rule::For("/LoginSer.aspx").Query("appKey=1&name=M1001&sign=wrong").Body("False"),
                   Rule::For("/LoginSer.aspx").Query("appKey=1&name=M1001&sign=lineend").Body("True\r\n"),
                   Rule::For("/LoginSer.aspx").Query("appKey=1&name=M1001&sign=odd").Body("{\"a\":1}")}));
    // The first two cases fail on the account's first letter, where the lower-case a counts as
    // wrong too, and the third on the empty password. The last three depend on the server's
    // answer: "False" means wrong credentials, while the others are reported as a network problem,
    // so "True" with a line end is not accepted as "True".
    const struct {
        const char16_t* account;
        const char16_t* password;
        const char16_t* message;
    } cases[] = {
        {u"a1001", u"secret", u"内盘只允许A开头和M开头的账号登录！"},
        {u"K1001", u"secret", u"内盘只允许A开头和M开头的账号登录！"},
        {u"M1001", u"", u"请输入密码"},
        {u"M1001", u"wrong", u"请检查用户名密码!"},
        {u"M1001", u"lineend", u"网络问题，无法进行登录验证。"},
        {u"M1001", u"odd", u"网络问题，无法进行登录验证。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.account).toStdString() + "/" +
                     QString::fromUtf16(c.password).toStdString());
        // Drops the message of the case before, so that the comparison below sees this login's
        // message alone.
        seam_.Clear();
        RunLogin(QString::fromUtf16(c.account), QString::fromUtf16(c.password), Refused);
        EXPECT_THAT(seam_.MessageTexts(), testing::ElementsAre(QString::fromUtf16(c.message)));
        // A refused login leaves neither the session mark nor an entry in the account history.
        EXPECT_FALSE(Exists("system/user/M1001/login_stat.mark"));
        std::string history;
        AccountHistory().GetHistory(history);
        EXPECT_EQ(history, "");
    }
}

TEST_F(LoginTest, ASecondLoginOfTheAccountIsRefused) {
    // Elsewhere: the login report answers 0.
    server_.Script(BaseRules({Rule::For("/Login/reclogininfoB.ashx").Body(R"({"login":0,"runstatus":0})")}));
    RunLogin(u"M1001"_s, u"secret"_s, Refused);
    EXPECT_THAT(seam_.MessageTexts(), testing::ElementsAre(u"此帐号已登录!"_s));

    // Here: pid.txt names a running terminal of this edition.
    server_.Script(BaseRules());
    // A copy of sleep under the terminal's name gives a harmless running process that looks like a
    // second terminal.
    fs::copy_file("/bin/sleep", PathOf("Zephdesk"), fs::copy_options::overwrite_existing);
    const pid_t running = platform::StartProgram(PathOf("Zephdesk"), {"60"}, PathOf(""));
    ASSERT_GT(running, 0);
    WriteFile("system/user/M1001/pid.txt", std::to_string(running));
    seam_.Clear();
    RunLogin(u"M1001"_s, u"secret"_s, Refused);
    EXPECT_THAT(seam_.MessageTexts(), testing::ElementsAre(u"此帐号已在本地登录!"_s));
    kill(running, SIGTERM);
    // Collects the ended child. Until then it would remain in the process table as a zombie and
    // its number would still look taken.
    waitpid(running, nullptr, 0);

    // Once that process has ended, its pid.txt no longer stands in the way.
    seam_.Clear();
    // pid.txt still holds the old number, so this login succeeds because that process has ended,
    // not because the file has changed.
    RunLogin(u"M1001"_s, u"secret"_s, Loaded);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join("|").toStdString();
}

TEST_F(LoginTest, TheDisclaimerIsAcceptedOnceAndOtherStatesBlockTheLogin) {
    server_.Script(BaseRules({Rule::For("/InfoMessage/Disclaimer.html")
                                  .Body("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                        "charset=gb2312\"></head><body><h3>免责声明</"
                                        "h3><p>期货交易有风险，入市需谨慎。</p></body></html>")}));
    // Queues the answer to the disclaimer page. `accept` is captured by value because the page
    // opens later, when this lambda has already returned.
    const auto answerDisclaimer = [this](bool accept) {
        seam_.AnswerModal([accept](ui::Dialog& dialog) {
            auto& page = static_cast<CDlgDisclaimer&>(dialog);
            EXPECT_NE(page.Page().GetPlainText().indexOf(u"入市需谨慎"_s), -1);
            EXPECT_FALSE(page.IsItemEnabled(ui::IDOK));
            // The box is clicked on, off and on again. OK has to follow it each time, so the page
            // cannot be accepted without the tick; a cancelling answer leaves after the second
            // click.
            page.ClickButton(CDlgDisclaimer::kIdAgree);
            EXPECT_TRUE(page.IsItemEnabled(ui::IDOK));
            page.ClickButton(CDlgDisclaimer::kIdAgree);
            EXPECT_FALSE(page.IsItemEnabled(ui::IDOK)) << "unchecked again";
            if (!accept) return ui::IDCANCEL;
            page.ClickButton(CDlgDisclaimer::kIdAgree);
            SavePicture(page, "zephdesk_disclaimer.png");
            page.ClickButton(ui::IDOK);
            return ui::IDCANCEL;
        });
    };
    WriteFile("config/sysset.json", R"({"DisclaimerStatus": "0"})");
    // Cancelled: the status stays 0 and the login waits with "登录" disabled.
    RunLogin(u"M1001"_s, u"secret"_s, Waiting, [&](CZEPLoaderDlg&) { answerDisclaimer(false); });
    // The seam is not cleared in this test, so the count grows by one for each page shown: 1 here,
    // 2 after the acceptance, and still 2 after the two logins without a page.
    EXPECT_EQ(DisclaimersShown(), 1u);
    EXPECT_EQ(DisclaimerStatus(), 0);
    // Accepted: the status becomes 1 and the user's data is prepared.
    RunLogin(u"M1001"_s, u"secret"_s, Loaded, [&](CZEPLoaderDlg&) { answerDisclaimer(true); });
    EXPECT_EQ(DisclaimersShown(), 2u);
    EXPECT_EQ(DisclaimerStatus(), 1);
    // Accepted before: no disclaimer.
    RunLogin(u"M1001"_s, u"secret"_s, Loaded);
    EXPECT_EQ(DisclaimersShown(), 2u);
    // Any other status blocks the login after the password check, without a page.
    WriteFile("config/sysset.json", R"({"DisclaimerStatus": "2"})");
    // Ends as the cancelled page does, with the button disabled and no message, but the count of
    // pages shown has not moved.
    RunLogin(u"M1001"_s, u"secret"_s, Waiting);
    EXPECT_EQ(DisclaimersShown(), 2u);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty()) << seam_.MessageTexts().join("|").toStdString();
}

} // namespace
