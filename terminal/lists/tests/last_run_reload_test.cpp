// The reload of the last run: the prompts in order, answered through the seam, against the
// saved models and conditional orders of the trade database.
#include "foundation/log_writer.h"
#include "terminal/lists/last_run_reload.h"
#include "terminal/lists/tests/lists_fixture.h"

namespace lists_test {
namespace {

// Drives the reload of saved models and conditional orders by preparing the trade database,
// queuing message box answers in the recording seam and then comparing the prompts with what is
// left behind. Saved rows and stored orders stand for the state a former run left. The reload is
// started either directly through ReRunModal or through the start timer function. Answers are
// consumed in the order they were queued, so they must be in place before the reload starts.
// Results are read from four places that have to agree: the panel's loaded strategies, the
// engine's models, the conditional order lists and the database tables.
class ReloadTest : public PanelTest {
protected:
    // A saved model row of the simulation environment, as a former run left it.
    static trading::AutoTradeModel Saved(const char* code, const std::string& strategy, std::int64_t start) {
        // The values differ per side so that the synchronise prompt shows which field went where:
        // short 1 at 3600, long 2 at 3500.5, actual long 3 at 3400. The actual short side stays
        // unset and is expected back as 0.
        trading::AutoTradeModel row = Settings(code);
        row.strPolicyModel = strategy;
        row.startTime = start;
        row.nLogicLongPosition = 2;
        row.dLogicLongPositionAvgPrice = 3500.5;
        row.nLogicShortPosition = 1;
        row.dLogicShortPositionAvgPrice = 3600;
        row.ModalLongPosition = 3;
        row.ModalLongPositionAvgPrice = 3400;
        EXPECT_TRUE(Trade_Core().db.SaveOneRecordToModalOption(row, true, true));
        EXPECT_TRUE(Trade_Core().db.ModifyOneModalPosition(row));
        return row;
    }
    static std::size_t SavedModels() {
        std::vector<trading::AutoTradeModel> rows;
        TradeDb_ReadAllModalOptions(rows, ENV_REAL_SIM);
        return rows.size();
    }
    // A conditional order kept in the table while the lists are empty, as after a restart.
    static void StoredOnly(const char* code) {
        // Timed sends the order through TradeOrder, which both lists and stores it. Clearing the
        // books and the option lists afterwards leaves the table row as the one remaining trace.
        Timed(code, 1);
        Trade_Core().books.DelAllLimitOrderData();
        Trade_GetTradeVarManager()->ClearOptionLists();
    }
    static std::size_t Listed() {
        std::vector<OptionRowRecord> rows;
        Trade_GetEntrustRows(rows);
        return rows.size();
    }
    std::vector<unsigned> BoxTypes() const {
        std::vector<unsigned> types;
        // Masking with 0xF keeps the button set and drops icon and default button flags, so 0x24
        // compares as 4.
        for (const auto& r : seam.RecordsOf(ui::SeamRecord::Kind::MessageBox))
            types.push_back(r.type & 0xF);
        return types;
    }
    void Reload() { ReRunModal(LastRun_SimulationPrompt(), ENV_REAL_SIM, &panel(), &host); }
};

TEST_F(ReloadTest, ConditionalOrdersOnlyInTheTableAreOfferedOnce) {
    StoredOnly("ag2406");
    // The lists must be empty here, otherwise the count of 1 after OK would not prove that the
    // order came from the table.
    ASSERT_EQ(Listed(), 0u);
    seam.AnswerMessageBox(ui::IDOK);
    Reload();
    EXPECT_EQ(seam.MessageTexts(), QStringList{LastRun_SimulationPrompt()});
    EXPECT_EQ(BoxTypes(), std::vector<unsigned>{ui::MB_OKCANCEL});
    EXPECT_EQ(Listed(), 1u) << "OK loads them into the lists";

    // Cancel deletes them from the table.
    Trade_Core().books.DelAllLimitOrderData();
    Trade_GetTradeVarManager()->ClearOptionLists();
    // Drops the records of the first reload, so that the texts below belong to the second one
    // alone.
    seam.Clear();
    seam.AnswerMessageBox(ui::IDCANCEL);
    Reload();
    EXPECT_EQ(seam.MessageTexts(), QStringList{LastRun_SimulationPrompt()});
    EXPECT_EQ(Listed(), 0u);
    EXPECT_EQ(Trade_Core().db.ReadOptionListNum(), 0);
}

TEST_F(ReloadTest, NothingSavedAsksNothing) {
    Reload();
    EXPECT_TRUE(seam.Records().empty());
    EXPECT_EQ(panel().LoadedStrategyCount(), 0);
}

TEST_F(ReloadTest, NoToTheFirstPromptDeletesModelsAndConditionalOrdersWithoutAskingAgain) {
    Saved("rb2405", kProbeName, 100);
    Timed("ag2406", 1); // listed and stored
    // One answer is queued for two kinds of saved data; a second question would appear in the
    // message texts and fail the comparison.
    seam.AnswerMessageBox(ui::IDNO);
    Reload();
    EXPECT_EQ(seam.MessageTexts(), QStringList{LastRun_SimulationPrompt()});
    EXPECT_EQ(BoxTypes(), std::vector<unsigned>{ui::MB_YESNO});
    EXPECT_EQ(SavedModels(), 0u);
    EXPECT_EQ(Trade_Core().db.ReadOptionListNum(), 0);
    EXPECT_EQ(Listed(), 0u) << "declined orders do not stay armed";
    EXPECT_EQ(Modal_GetModalCount(), 0u);
}

TEST_F(ReloadTest, TwoModelsRestartedAtTheTimerWithTheirOwnAnswers) {
    Saved("rb2405", kProbeName, 100);
    Saved("cu2405", kProbeName, 200);
    StoredOnly("ag2406");
    // The first answer accepts the reload, then each model takes two: synchronise and run. rb2405
    // gets yes to both, cu2405 no to both.
    for (int answer : {ui::IDYES, ui::IDYES, ui::IDYES, ui::IDNO, ui::IDNO})
        seam.AnswerMessageBox(answer);
    LastRun_OnStartTimer(&panel(), &host);
    // The text lists short before long, and prices carry two decimals, so 3500.5 is expected as
    // 3500.50.
    const QString sync = u"发现上次运行(%1)策略时有持仓数据:\r\n\r\n理论空头量:1,理论空头均价:3600.00\r\n"
                         u"理论多头量:2,理论多头均价:3500.50\r\n实际空头量:0,实际空头均价:0.00\r\n"
                         u"实际多头量:3,实际多头均价:3400.00 \r\n\r\n是否同步到策略?"_s.arg(U(kProbeName));
    const QString run = u"是否要立即启动(%1)策略运行?"_s.arg(U(kProbeName));
    EXPECT_EQ(seam.MessageTexts(), (QStringList{LastRun_SimulationPrompt(), sync, run, sync, run}));
    ASSERT_EQ(panel().LoadedStrategyCount(), 2);
    EXPECT_EQ(panel().LoadedStrategies()[1].strCode, "cu2405");
    std::vector<trading::AutoTradeModel> models;
    Modal_GetAllData(models);
    ASSERT_EQ(models.size(), 2u);
    // Yes to the run question leaves mode 1, no leaves mode 7. The declined model is still loaded,
    // just not live.
    EXPECT_EQ(models[0].emTradeMode, 1);
    EXPECT_EQ(models[1].emTradeMode, 7);
    EXPECT_EQ(models[0].nLogicLongPosition, 2) << "synchronised";
    EXPECT_EQ(models[1].nLogicLongPosition, 0) << "not synchronised";
    EXPECT_EQ(Listed(), 1u) << "the stored conditional order is read back without a question";
    EXPECT_EQ(SavedModels(), 2u) << "saved again in place, not twice";
    // The timer also rebuilds the panel's lists.
    EXPECT_EQ(panel().OrderGrid().GetRowCount(), 3);
    const auto lines = LogMessagesOf(
        platform::ReadFile(engine_test::ProgramTree().File(File_GetLogFileName())), "CZephdeskDlg::OnTimer");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(U(lines.back()), u"启动定时检查是否有模型"_s);
}

TEST_F(ReloadTest, ModelsThatCannotBeMadeAreToldOneByOne) {
    std::filesystem::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/ProbeV10.so",
                               engine_test::ProgramTree().File("system/formula/standard/ProbeV10.so"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(ListStrategy("ProbeV10", "旧版探针"));
    // Each row fails for its own reason: an unlisted strategy, a plugin of another version, and a
    // contract whose days to the last date are -1. One yes covers the first prompt; the other
    // three boxes just tell.
    Saved("rb2405", "不存在的策略", 100);
    Saved("cu2405", "旧版探针", 200);
    Saved("ag2406", kProbeName, 300);
    instruments->expiredCodes.insert("ag2406");
    seam.AnswerMessageBox(ui::IDYES);
    Reload();
    EXPECT_EQ(seam.MessageTexts(),
              (QStringList{LastRun_SimulationPrompt(), u"不存在的策略指标不存在,请确认!"_s,
                           u"旧版探针策略指标的版本不一致,请重新编译指标!"_s,
                           u"ag2406已经过期,"_s + U(kProbeName) + u"模型无法生成."_s}));
    EXPECT_EQ(panel().LoadedStrategyCount(), 0);
    std::vector<trading::AutoTradeModel> rows;
    TradeDb_ReadAllModalOptions(rows, ENV_REAL_SIM);
    std::vector<std::string> codes;
    for (const auto& r : rows)
        codes.push_back(r.strCode);
    // Sorted because the reading order of the table is not under test.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"ag2406", "cu2405"}))
        << "only the missing strategy's row goes";
}

TEST_F(ReloadTest, ListedConditionalOrdersAreKeptOrDeletedByTheSecondAnswer) {
    Saved("rb2405", kProbeName, 100);
    Timed("ag2406", 1);
    // In turn: reload yes, synchronise no, run yes, and cancel for the conditional orders. The
    // order is still listed here, which is why a fourth box comes, unlike in the timer test where
    // it was in the table alone.
    for (int answer : {ui::IDYES, ui::IDNO, ui::IDYES, ui::IDCANCEL})
        seam.AnswerMessageBox(answer);
    Reload();
    EXPECT_EQ(seam.MessageTexts().size(), 4);
    EXPECT_EQ(seam.MessageTexts().back(), LastRun_SimulationPrompt());
    EXPECT_EQ(BoxTypes().back(), ui::MB_OKCANCEL);
    EXPECT_EQ(Listed(), 0u);
    EXPECT_EQ(Trade_Core().db.ReadOptionListNum(), 0);
    // Cancelling the conditional orders leaves the model accepted before them loaded.
    EXPECT_EQ(panel().LoadedStrategyCount(), 1);
}

} // namespace
} // namespace lists_test
