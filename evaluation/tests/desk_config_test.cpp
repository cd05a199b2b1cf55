// The desk's named configurations: a configuration replaces the strategy list only with what
// loads and names what does not, each strategy takes its parameters from its settings file, and
// the list buttons save and load through the user's evaluationdb.db.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/evaluation/evaluation.h"
#include "evaluation/desk/assaydesk_dlg.h"
#include "evaluation/settings/input_config_name_dlg.h"
#include "evaluation/settings/load_model_config_dlg.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "strategy/tests/model_fixture.h"
#include "trading/books/trading_core.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
using engine_test::kProbeName;
using testing::ElementsAre;

// Each test drives a real desk window. The runners behind it are read through Evaluation_GetModal,
// and message boxes and modal dialogs go to the seam, which records or answers them.
class DeskConfigTest : public engine_test::RunnerTest {
protected:
    // Before the seam is made, so that the shared dialogs module finds it on the application.
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    // The desk is made last, for the account just set as the user and after Evaluation_Init. A
    // failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        RunnerTest::SetUp();
        UserIdentity::SetUserId(engine_test::kAccount, "", "1.88", 0, "");
        Evaluation_Init();
        desk_ = std::make_unique<CAssaydeskDlg>(engine_test::kAccount);
        ASSERT_TRUE(desk_->CreateModeless());
    }
    // The desk goes before Evaluation_Release because its end releases the runners. The database
    // belongs to the shared trading core, so a connection left open would carry over into the next
    // test.
    void TearDown() override {
        desk_.reset();
        Evaluation_Release();
        Trade_Core().db.EvaluationDb().Close();
        RunnerTest::TearDown();
    }

    // One lot on one-minute bars: nCycle 1 times an emCycleType of 60 seconds. strParam and hrType
    // are not set here, so a test can tell what a load filled in.
    static trading::AutoTradeModel Settings(const std::string& strategy, const std::string& code) {
        trading::AutoTradeModel s;
        s.strCode = code;
        s.strPolicyModel = strategy;
        s.nBuyNum = 1;
        s.nCycle = 1;
        s.emCycleType = 60;
        return s;
    }
    std::vector<std::string> Codes() const {
        std::vector<std::string> codes;
        // A null runner marks the end of the list, so the codes come back in list order without
        // asking the desk for its count.
        for (unsigned i = 0; RunModalClass* runner = Evaluation_GetModal(i); ++i)
            codes.push_back(runner->ModelSettings().strCode);
        return codes;
    }

    // Declared before the desk, so it is destroyed after it. Its messages add up over a test
    // unless cleared.
    ui::RecordingSeam seam_;
    std::unique_ptr<CAssaydeskDlg> desk_;
};

TEST_F(DeskConfigTest, AConfigurationReplacesTheListWithWhatLoadsAndNamesTheRest) {
    for (const char* code : {"rb2405", "rb2410", "rb2501"})
        ASSERT_TRUE(desk_->AddStrategy(Settings(kProbeName, code)));
    // The strategy's settings file gives its parameter text.
    const std::string json = engine_test::ProgramTree().File(File_GetFormulaJsonPath(kProbeName));
    // The folder may not exist yet in the test's program tree. The file is written after the three
    // strategies were added, so only the load below can pick up 7/9.
    fs::create_directories(fs::path(json).parent_path());
    platform::WriteFile(json, R"({"strParam":"7/9"})");

    // Three strategies are listed and two requested, of which one loads: the list ends with one
    // entry, not four, and the message names only the failed one.
    desk_->LoadStrategies({Settings(kProbeName, "HSIZL"), Settings("不存在的策略", "rbZL")});
    EXPECT_THAT(Codes(), ElementsAre("HSIZL"));
    EXPECT_EQ(desk_->StrategyCount(), 1);
    EXPECT_EQ(Evaluation_GetModal(0)->ModelSettings().strParam, "7/9");
    EXPECT_EQ(Evaluation_GetModal(0)->ModelSettings().hrType, 1);
    EXPECT_FALSE(desk_->IsEvaluated());
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"以下策略无法加载：不存在的策略"_s));
}

TEST_F(DeskConfigTest, AConfigurationWhoseStrategiesAllFailKeepsTheOldListAndNamesThem) {
    for (const char* code : {"rb2405", "rb2410"})
        ASSERT_TRUE(desk_->AddStrategy(Settings(kProbeName, code)));
    // With nothing loadable the two old strategies must survive. An empty configuration also
    // leaves them, but has its own message because there is no name to give.
    desk_->LoadStrategies({Settings("甲策略", "rbZL"), Settings("乙策略", "rbZL")});
    EXPECT_THAT(Codes(), ElementsAre("rb2405", "rb2410"));
    EXPECT_EQ(desk_->StrategyCount(), 2);
    desk_->LoadStrategies({});
    EXPECT_EQ(desk_->StrategyCount(), 2);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"配置中的策略都无法加载，策略列表未改变：甲策略、乙策略"_s,
                                                  u"该配置没有策略，策略列表未改变"_s));
}

TEST_F(DeskConfigTest, TheListButtonsSaveTheListAndLoadItBack) {
    const std::string file = std::string("system/user/") + engine_test::kAccount + "/evaluationdb.db";
    fs::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/evaluationdb.db",
                  engine_test::ProgramTree().File(file), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(Trade_Core().db.EvaluationDb().Open(Fun_GbkToUnicode(file)));

    desk_->OnListButton(CAssaydeskDlg::kListSaveConfig);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请先添加策略"_s));
    for (const char* code : {"rb2405", "rb2410"})
        ASSERT_TRUE(desk_->AddStrategy(Settings(kProbeName, code)));
    // The answer has to be in place before the button is pressed, since the dialog runs inside
    // that call. The confirm click does the saving, so success is expected even though the handler
    // returns IDCANCEL.
    seam_.AnswerModal([](ui::Dialog& d) {
        d.SetDlgItemText(CInputConfigNameDlg::kIdName, u"两个探针"_s);
        d.ClickButton(CInputConfigNameDlg::kIdConfirm);
        return ui::IDCANCEL;
    });
    desk_->OnListButton(CAssaydeskDlg::kListSaveConfig);
    ASSERT_EQ(seam_.MessageTexts().back(), u"保存配置成功"_s);
    // The mask strips the button bits, leaving only the icon to compare.
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::MessageBox).back().type & ui::MB_ICONMASK,
              ui::MB_ICONINFORMATION);

    // A different single strategy replaces the saved pair, so finding rb2405 and rb2410 afterwards
    // proves that the load replaced the list.
    desk_->OnListButton(CAssaydeskDlg::kListRemoveAll);
    ASSERT_TRUE(desk_->AddStrategy(Settings(kProbeName, "HSIZL")));
    seam_.AnswerModal([](ui::Dialog& d) {
        // The cast is unchecked and relies on the load button opening this very dialog. Cell (1,
        // 1) holds the name of the one saved configuration.
        CNoteListEx& grid = static_cast<CLoadModelConfigDlg&>(d).Grid();
        EXPECT_EQ(grid.GetItemText(1, 1), u"两个探针"_s);
        ui::test::DoubleClick(grid, grid.GetCellRect(1, 1).center());
        return ui::IDCANCEL;
    });
    desk_->OnListButton(CAssaydeskDlg::kListLoadConfig);
    EXPECT_THAT(Codes(), ElementsAre("rb2405", "rb2410"));
    EXPECT_EQ(desk_->Rows().size(), 2u);
}

TEST_F(DeskConfigTest, OpenRecordsShowsTheBrowserOfTheDesksUser) {
    const std::string module = engine_test::ProgramTree().File("Panekit.so");
    // create_symlink throws when the path is already taken, hence the check first.
    if (!fs::exists(module)) fs::create_symlink(std::string(SUITE_OUT_DIR) + "/Panekit.so", module);
    QString shown;
    seam_.AnswerModal([&](ui::Dialog& d) {
        shown = d.GetWindowText();
        return ui::IDCANCEL;
    });
    desk_->ClickButton(CAssaydeskDlg::kIdOpenRecords);
    // The title stays empty if no dialog opens, so this also proves that the browser was shown.
    EXPECT_EQ(shown, u"雀弓评测记录"_s);
    EXPECT_THAT(seam_.MessageTexts(), testing::IsEmpty());
}

} // namespace
