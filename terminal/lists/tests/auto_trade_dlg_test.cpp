// The automatic-trading settings dialog: its confirmation checks, the record it returns and the
// file it saves, the period spin, modify mode, and a strategy loaded through the panel with it.
#include <functional>

#include "charts/dialogs/indicator_pick_dlgs.h"
#include <sqlite3.h>

#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "platform/tests/temp_dir.h"
#include "terminal/lists/change_position_dlg.h"
#include "terminal/lists/tests/lists_fixture.h"
#include "terminal/trading/auto_trade_config.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "ui/tree_ctrl.h"

namespace lists_test {
namespace {

using Dlg = CAutoTradeDlg;

// Fixture for the settings dialog, with a logged-in account that owns one strategy. The tests
// queue a handler with seam.AnswerModal, which runs while the dialog is open, and then look at the
// result, the messages, the returned record and the saved file.
class AutoTradeDlgTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The strategy picker lists the account's own strategies: the probe once more as one,
        // whose settings name the contract it was written for.
        UserIdentity::SetUserId(engine_test::kAccount, "", "", 0, "");
        // The program tree lives as long as the process: a record an earlier test confirmed
        // would prefill this test's dialog.
        std::filesystem::remove(engine_test::ProgramTree().File(
            std::string("system/user/") + engine_test::kAccount + "/AutoTradeGlobalConfig.json"));
        // Comes before the path lookup below, so that the strategy is already in the catalogue
        // when its settings file is asked for.
        ListOwnStrategy();
        const std::string json = File_GetFormulaJsonPath(kOwnProbe);
        ASSERT_FALSE(json.empty());
        // The picked strategy brings this contract, its name and its parameters into the dialog.
        // The record test expects the same values back.
        platform::WriteFile(engine_test::ProgramTree().File(json),
                            R"({"strCode": "rb2405", "strCodeName": "name_rb2405", "nCycle": 1,)"
                            R"( "emCycleType": 60, "strParam": "5/10"})");
    }
    void TearDown() override {
        // Logs the account out before the base class takes its part down, so that no later test
        // inherits the user.
        UserIdentity::SetUserId("", "", "", 0, "");
        PanelTest::TearDown();
    }
    // Puts the strategy into the account's formula database and reads the catalogue again for that
    // account.
    static void ListOwnStrategy() {
        const std::string db = engine_test::ProgramTree().File(std::string("system/user/") +
                                                               engine_test::kAccount + "/userformula.db");
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        // The name is GBK in memory and is stored as UTF-8, hence the conversion before it goes
        // into the statement.
        const std::string sql = "insert into Function values('ProbeOwn', 3, 'ProbeOwn.zep', 1, '', '', 0, '" +
                                Fun_GbkToUtf8(kOwnProbe) + "', '', '', '', 5, 0, '')";
        ASSERT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        // Drops the list already loaded, so that the load below takes in the row just inserted.
        File_ClearFormulaCatalogue();
        std::vector<FormulaCategory> categories;
        ASSERT_TRUE(File_LoadFormulaList(categories, engine_test::kAccount));
    }
    static constexpr const char* kOwnProbe = "自编探针"; // GBK, as every narrow literal
    // Answers the strategy picker with the probe.
    void AnswerPickerWithProbe() {
        // The tree has two levels, groups and the strategies under them, so the outer loop goes
        // through the groups and the inner one through the children of each. The picker is then
        // confirmed with the matching item selected.
        seam.AnswerModal([](ui::Dialog& dialog) {
            auto* tree = dialog.GetItem<ui::TreeCtrl>(CSelectIndexDlg::kIdTree);
            for (ui::HTREEITEM group = tree->GetRootItem(); group != nullptr;
                 group = tree->GetNextSiblingItem(group))
                for (ui::HTREEITEM item = tree->GetChildItem(group); item != nullptr;
                     item = tree->GetNextSiblingItem(item))
                    if (tree->GetItemText(item) == U(kOwnProbe)) tree->SelectItem(item);
            dialog.ClickButton(CSelectIndexDlg::kIdOk);
            // The OK click has already ended the picker. This value counts only for a dialog that
            // is still open.
            return ui::IDCANCEL;
        });
    }
    // Picks the own probe and its contract, as a person does with the strategy picker; the
    // engine runs the probe under its catalogue name.
    void PickProbe(ui::Dialog& dialog) {
        // Queued before the click, because the click opens the picker as a modal dialog and
        // returns only when it has closed.
        AnswerPickerWithProbe();
        dialog.ClickButton(Dlg::kIdPickStrategy);
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::kIdStrategy), U(kOwnProbe));
        // Replaces only the strategy name. The contract that came with the pick stays in its
        // field.
        dialog.SetDlgItemText(Dlg::kIdStrategy, U(kProbeName));
    }
    // What one modal run leaves behind. The record is read whether the dialog accepted or refused.
    struct Run {
        int result = 0;
        QStringList messages;
        trading::AutoTradeModel record;
    };
    // One modal run: `fill` sets the controls, then 启动 is pressed.
    Run Confirm(const std::function<void(Dlg&)>& fill, Dlg* modify = nullptr) {
        Dlg plain;
        // A dialog prepared by the caller, such as one in modify mode, takes the place of the
        // fresh one.
        Dlg& dialog = modify != nullptr ? *modify : plain;
        // Must come before the handler is queued. It also keeps messages of an earlier run out of
        // this one's list.
        seam.Clear();
        seam.AnswerModal([&](ui::Dialog&) {
            // Uses the captured dialog and not the handler's argument, because `fill` needs the
            // concrete type.
            fill(dialog);
            dialog.ClickButton(Dlg::kIdConfirm);
            return ui::IDCANCEL; // a refused confirmation leaves the dialog open
        });
        Run run;
        // The handler runs inside this call, so the locals it holds by reference are still alive.
        run.result = dialog.DoModal();
        run.messages = seam.MessageTexts();
        run.record = dialog.GetAutoTradeParam();
        return run;
    }
    // Puts the clock text behind today's date and parses both together: "09:00:00" becomes the
    // start of today + 32400 seconds.
    static void SetTime(ui::Dialog& dialog, int id, const char* clock) {
        dialog.GetItem<ui::DateTimeCtrl>(id)->SetTime(static_cast<std::time_t>(
            Fun_ParseDateTimeFull(Fun_TimeToString(Fun_GetTodayStart(), kTimeDate) + " " + clock)));
    }
    // Counts whole days of 86400 seconds from the start of today, so 2 gives today + 172800.
    static void SetDate(ui::Dialog& dialog, int id, int daysFromToday) {
        dialog.GetItem<ui::DateTimeCtrl>(id)->SetTime(
            static_cast<std::time_t>(Fun_GetTodayStart() + 86400 * daysFromToday));
    }
};

// Each refused case has to produce exactly one message. The first case lacks both strategy and
// contract and expects only the strategy message, which shows that this check comes first. The
// accepted case stands last, because a confirmed record is saved and would prefill the dialogs
// opened after it.
TEST_F(AutoTradeDlgTest, ConfirmationChecksInOrder) {
    using Fill = std::function<void(Dlg&)>;
    // The unit list runs seconds, minutes, hours, days, so index 1 with 121 means 121 minutes.
    const auto unit = [](Dlg& d, int index, int cycle) {
        d.GetItem<ui::ComboBox>(Dlg::kIdCycleUnit)->SetCurSel(index);
        d.SetDlgItemInt(Dlg::kIdCycle, cycle);
    };
    // `pick` is false only where a missing strategy or contract is the subject. Elsewhere the
    // probe is picked first, so that the run gets past these two checks.
    struct Case {
        const char* name;
        bool pick;
        Fill fill;
        const char16_t* message; // nullptr: accepted
    } cases[] = {
        {"no strategy", false, [](Dlg&) {}, u"请选择策略！"},
        {"no contract", false, [](Dlg& d) { d.SetDlgItemText(Dlg::kIdStrategy, U(kProbeName)); },
         u"请选择交易合约！"},
        {"seconds not a multiple of 5", true, [&](Dlg& d) { unit(d, 0, 7); },
         u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！"},
        {"seconds above 60", true, [&](Dlg& d) { unit(d, 0, 65); },
         u"K线周期以秒为单位，请输入5到60间且为5的倍数的整数值！"},
        {"minutes above 120", true, [&](Dlg& d) { unit(d, 1, 121); },
         u"K线周期以分钟为单位，请输入1到120间的整数值！"},
        {"hours above 3", true, [&](Dlg& d) { unit(d, 2, 4); }, u"K线周期以时为单位，请输入1到3间的整数值！"},
        {"two days", true, [&](Dlg& d) { unit(d, 3, 2); }, u"K线周期以日为单位，请输入1！"},
        {"fixed lots 0", true, [](Dlg& d) { d.SetDlgItemInt(Dlg::kIdLots, 0); }, u"固定手数不能为0"},
        {"chase with a point", true, [](Dlg& d) { d.SetDlgItemText(Dlg::kIdChase, u"1.5"_s); },
         u"追价必须为正整数"},
        {"negative chase", true, [](Dlg& d) { d.SetDlgItemText(Dlg::kIdChase, u"-1"_s); },
         u"追价必须为正整数"},
        {"dates the wrong way", true,
         [](Dlg& d) {
             // The window would run from the day after tomorrow back to tomorrow. The date
             // controls are set along with the check box that puts them to use.
             d.CheckDlgButton(Dlg::kIdUseDates, ui::BST_CHECKED);
             SetDate(d, Dlg::kIdDate1, 2);
             SetDate(d, Dlg::kIdDate2, 1);
         },
         u"交易日期输入有误！"},
        {"equal trading hours", true,
         [](Dlg& d) {
             // Equal times are refused here, whereas equal dates are accepted in the last case: a
             // trading day may be a single one, but the hours need a length.
             d.CheckDlgButton(Dlg::kIdUseTradeTime, ui::BST_CHECKED);
             SetTime(d, Dlg::kIdTradeTime1, "09:00:00");
             SetTime(d, Dlg::kIdTradeTime2, "09:00:00");
         },
         u"交易时段有误！"},
        {"filter the wrong way", true,
         [](Dlg& d) {
             // The third filter takes its start and end from the fifth and sixth time controls.
             d.CheckDlgButton(Dlg::kIdUseFilter3, ui::BST_CHECKED);
             SetTime(d, Dlg::kIdFilter5, "14:00:00");
             SetTime(d, Dlg::kIdFilter6, "13:00:00");
         },
         u"过滤时段有误！"},
        {"cancel after 2 seconds", true, [](Dlg& d) { d.SetDlgItemInt(Dlg::kIdCancelSeconds, 2); },
         u"撤单时间最少3秒"},
        {"deviation 101", true, [](Dlg& d) { d.SetDlgItemInt(Dlg::kIdDeviation, 101); },
         u"发单价偏离现价比为0到100间整数值"},
        {"deviation -1", true, [](Dlg& d) { d.SetDlgItemText(Dlg::kIdDeviation, u"-1"_s); },
         u"发单价偏离现价比为0到100间整数值"},
        {"equal dates, 60 seconds, chase 0", true,
         [&](Dlg& d) {
             // Values on the edge of what is allowed: 60 is the largest number of seconds and a
             // multiple of 5, and a chase of 0 passes although the refusal text speaks of a
             // positive integer.
             unit(d, 0, 60);
             d.SetDlgItemText(Dlg::kIdChase, u"0"_s);
             d.CheckDlgButton(Dlg::kIdUseDates, ui::BST_CHECKED);
             SetDate(d, Dlg::kIdDate1, 1);
             SetDate(d, Dlg::kIdDate2, 1);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // The pick comes before the case's own change, so that the change is made on an otherwise
        // complete dialog.
        const Run run = Confirm([&](Dlg& d) {
            if (c.pick) PickProbe(d);
            c.fill(d);
        });
        if (c.message == nullptr) {
            // The handler itself returns IDCANCEL, so IDOK can come only from the dialog having
            // accepted and closed.
            EXPECT_EQ(run.result, ui::IDOK) << c.name;
            EXPECT_TRUE(run.messages.isEmpty()) << c.name << run.messages.join(u'|').toStdString();
        } else {
            EXPECT_EQ(run.result, ui::IDCANCEL) << c.name;
            // Comparing the whole list also shows that the checks stop at the first failure.
            EXPECT_EQ(run.messages, QStringList{QString::fromUtf16(c.message)}) << c.name;
        }
    }
}

// In playback both pick buttons answer with a message instead of opening a picker, and the missing
// strategy and contract no longer stop the confirmation.
TEST_F(AutoTradeDlgTest, InHistoryPlaybackTheStrategyAndContractComeFromThePlayback) {
    g_tradeEnv = ENV_HIS_SIM;
    const Run run = Confirm([](Dlg& d) {
        d.ClickButton(Dlg::kIdPickStrategy);
        d.ClickButton(Dlg::kIdPickContract);
    });
    // The environment is a global, so it is set back as soon as the run is over and before any
    // check.
    g_tradeEnv = ENV_REAL_SIM;
    EXPECT_EQ(run.messages, (QStringList{u"以行情回放为准"_s, u"以行情回放为准"_s}));
    EXPECT_EQ(run.result, ui::IDOK) << "an empty strategy and contract are accepted";
    // The one modal record is the settings dialog itself. A picker would have added another.
    EXPECT_TRUE(seam.RecordsOf(ui::SeamRecord::Kind::Modal).size() == 1u) << "no picker opened";
}

// Follows one set of inputs into both results. For 09:00 the record holds 32400, while the file
// holds the start of today + 32400.
TEST_F(AutoTradeDlgTest, TheRecordHoldsSecondsOfTheDayWhileTheFileKeepsFullDateTimes) {
    const std::int64_t today = Fun_GetTodayStart();
    const Run run = Confirm([&](Dlg& d) {
        PickProbe(d);
        // Taking the lots from the strategy gives emBuyType 6 and sets nBuyNum to 0, as checked
        // below.
        d.CheckRadioButton(Dlg::kIdFixedLots, Dlg::kIdStrategyLots, Dlg::kIdStrategyLots);
        d.CheckDlgButton(Dlg::kIdUseTradeTime, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdTradeTime1, "09:00:00");
        SetTime(d, Dlg::kIdTradeTime2, "11:30:00");
        d.CheckDlgButton(Dlg::kIdCloseEveryDay, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdSellTime, "14:55:00");
        // End-day close-out without a date window: on today's date.
        d.CheckDlgButton(Dlg::kIdCloseEndDay, ui::BST_CHECKED);
        SetTime(d, Dlg::kIdEndCloseTime, "14:50:00");
        // The second entry of the list is stored as 4, so the index is not the value kept in
        // emRepeat.
        d.GetItem<ui::ComboBox>(Dlg::kIdRepeat)->SetCurSel(1);
        d.SetDlgItemInt(Dlg::kIdMaxPosition, 8);
    });
    ASSERT_EQ(run.result, ui::IDOK) << run.messages.join(u'|').toStdString();
    const trading::AutoTradeModel& r = run.record;
    EXPECT_EQ(r.strPolicyModel, kProbeName);
    EXPECT_EQ(r.strCode, "rb2405");
    EXPECT_EQ(r.strCodeName, "name_rb2405");
    EXPECT_EQ(r.strParam, "5/10");
    EXPECT_EQ(r.emBuyType, 6);
    EXPECT_EQ(r.nBuyNum, 0);
    EXPECT_EQ(r.nCycle, 1);
    EXPECT_EQ(r.emCycleType, 60);
    EXPECT_TRUE(r.isSetTradeTime);
    EXPECT_EQ(r.tradeTime1, 9 * 3600);
    EXPECT_EQ(r.tradeTime2, 11 * 3600 + 1800);
    EXPECT_EQ(r.sellTime, 14 * 3600 + 55 * 60);
    EXPECT_TRUE(r.isCloseEndDay);
    // Unlike the times above, this one keeps its date in the record too: today + 53400 seconds for
    // 14:50.
    EXPECT_EQ(r.endCloseTime, today + 14 * 3600 + 50 * 60);
    EXPECT_EQ(r.emRepeat, 4);
    EXPECT_EQ(r.nMaxPosition, 8);
    EXPECT_EQ(r.nCancelOrder, 3);
    EXPECT_EQ(r.startTime, Fun_GetCurTime());
    AutoTradeParam saved;
    // Reads the file back independently of the dialog, to show that the confirmation wrote it.
    ASSERT_TRUE(UI_LoadAutoTradeParam(saved));
    EXPECT_EQ(saved.tradeTime1, today + 9 * 3600);
    EXPECT_EQ(saved.sellTime, today + 14 * 3600 + 55 * 60);
    EXPECT_EQ(saved.nMaxPosition, 8);

    // The next dialog opens at today with the saved times of day.
    Dlg again;
    seam.AnswerModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(Dlg::kIdTradeTime1)->GetTime(), today + 9 * 3600);
        // The trading hours were ticked and the first filter was not. The saved ticks decide which
        // time controls open enabled.
        EXPECT_TRUE(d.IsItemEnabled(Dlg::kIdTradeTime1));
        EXPECT_FALSE(d.IsItemEnabled(Dlg::kIdFilter1));
        EXPECT_EQ(d.GetCheckedRadioButton(Dlg::kIdFixedLots, Dlg::kIdStrategyLots), Dlg::kIdStrategyLots);
        EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdMaxPosition), 8);
        return ui::IDCANCEL;
    });
    again.DoModal();
}

// The rows run in one open dialog, so each starts from the unit and number the row before left.
// Arrows stop at the unit's limits, and in seconds they move to the next multiple of 5: 7 goes up
// to 10 or down to 5.
TEST_F(AutoTradeDlgTest, ThePeriodSpinStepsWithinTheUnit) {
    Dlg dialog;
    seam.AnswerModal([&](ui::Dialog& d) {
        auto* unit = d.GetItem<ui::ComboBox>(Dlg::kIdCycleUnit);
        auto* spin = d.GetItem<ui::SpinButton>(Dlg::kIdCycleSpin);
        const auto pick = [&](int index) {
            unit->SetCurSel(index);
            // The change message is sent by hand, since the dialog puts in the new unit's starting
            // period when it is told of the change.
            d.OnCommand(Dlg::kIdCycleUnit, ui::CBN_SELCHANGE);
        };
        struct Step {
            int unit; // -1: keep
            const char* typed;
            int arrow;
            long long expected;
        } steps[] = {{1, "120", +1, 120}, {1, "1", -1, 1}, {0, nullptr, 0, 5},
                     {0, "7", +1, 10},    {0, "7", -1, 5}, {0, "60", +1, 60},
                     {2, nullptr, 0, 1},  {2, "3", +1, 3}, {3, "1", +1, 1}};
        for (const Step& s : steps) {
            // Changes the unit only if it differs. Rows without typed text check the starting
            // value: 5 after switching to seconds, 1 after switching to hours.
            if (s.unit >= 0 && unit->GetCurSel() != s.unit) pick(s.unit);
            if (s.typed != nullptr) d.SetDlgItemText(Dlg::kIdCycle, QString::fromUtf8(s.typed));
            if (s.arrow != 0) spin->Step(s.arrow);
            EXPECT_EQ(d.GetDlgItemInt(Dlg::kIdCycle), s.expected)
                << s.unit << " " << (s.typed ? s.typed : "-");
        }
        return ui::IDCANCEL;
    });
    dialog.DoModal();
}

// Modify mode starts from a loaded model, locks the fields that define what runs, and writes the
// other settings back to that model.
TEST_F(AutoTradeDlgTest, ModifyModeKeepsStrategyContractAndPeriodAndUpdatesTheModel) {
    LoadModel("rb2405");
    std::vector<trading::AutoTradeModel> models;
    Modal_GetAllData(models);
    ASSERT_EQ(models.size(), 1u);
    Dlg dialog;
    // Must happen before the dialog is run, because the handler already finds the fields locked
    // and the button renamed.
    dialog.SetModifyMode(0, models[0]);
    const Run run = Confirm(
        [](Dlg& d) {
            for (int id : {Dlg::kIdContract, Dlg::kIdPickContract, Dlg::kIdStrategy, Dlg::kIdPickStrategy,
                           Dlg::kIdCycle, Dlg::kIdCycleUnit})
                EXPECT_FALSE(d.IsItemEnabled(id)) << id;
            EXPECT_EQ(d.GetDlgItemText(Dlg::kIdConfirm), u"修改"_s);
            EXPECT_EQ(d.GetDlgItemText(Dlg::kIdContract), u"rb2405"_s);
            d.SetDlgItemInt(Dlg::kIdMaxPosition, 6);
        },
        &dialog);
    EXPECT_EQ(run.result, ui::IDOK);
    // An accepted modification still shows this one message, whereas a fresh confirmation is
    // accepted without any.
    EXPECT_EQ(run.messages, QStringList{u"固定手数已修改,请同步修改该策略的理论持仓手数"_s});
    // Emptied and fetched again, so that the check sees the engine's current data and not the copy
    // taken before the run.
    models.clear();
    Modal_GetAllData(models);
    EXPECT_EQ(models.at(0).nMaxPosition, 6);
    EXPECT_EQ(run.record.strCode, "rb2405");
}

// Goes the whole way from the panel button through the dialog to the engine, the grid and the
// database.
TEST_F(AutoTradeDlgTest, SmartLoadRunsTheDialogAndLoadsTheStrategyAsANewModel) {
    ShowTab(true, 2);
    // PickProbe queues a second answer from inside this handler, for the picker that opens on top
    // of the settings dialog.
    seam.AnswerModal([&](ui::Dialog& d) {
        PickProbe(d);
        d.ClickButton(Dlg::kIdConfirm);
        return ui::IDCANCEL;
    });
    Press(7);
    EXPECT_TRUE(seam.MessageTexts().isEmpty()) << seam.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(panel().LoadedStrategyCount(), 1);
    EXPECT_EQ(panel().LoadedStrategies()[0].hrType, 2);
    // The test began on tab 2, so loading has switched the panel to the first tab.
    EXPECT_EQ(panel().OrderTabs().GetActiveTab(), 0);
    // The caption row and one strategy. Column 2 holds the contract, the third text of a strategy
    // row.
    ASSERT_EQ(panel().OrderGrid().GetRowCount(), 2);
    EXPECT_EQ(panel().OrderGrid().GetItemText(1, 2), u"rb2405"_s);
    std::vector<trading::AutoTradeModel> saved;
    // The model is also stored for the environment it was loaded in, and is read here straight
    // from the database.
    ASSERT_TRUE(TradeDb_ReadAllModalOptions(saved, ENV_REAL_SIM));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].strCode, "rb2405");
    EXPECT_EQ(saved[0].strPolicyModel, kProbeName);

    // A cancelled dialog loads nothing.
    seam.Clear();
    // No answer is queued after the clear, so this second dialog ends without a confirmation and
    // the count stays at 1.
    Press(7);
    EXPECT_EQ(panel().LoadedStrategyCount(), 1);
}

// Confirmed unchanged, the position dialog hands every digit of its prices back to the model.
TEST_F(AutoTradeDlgTest, ThePositionDialogKeepsEveryDigitOfItsPrices) {
    // The dialog writes its values into a loaded model, so one must exist before it is confirmed.
    LoadModel("ni2405");
    // The pairs are position and average price, in the order actual long, actual short,
    // theoretical long, as the fields read below show.
    CChangePositionDataDlg positions(
        0, {PositionPair{2, 1.13815}, PositionPair{1, 3500}, PositionPair{3, 1.1381}, PositionPair{0, 0}});
    seam.AnswerModal([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CChangePositionDataDlg::kIdActualLongPrice), u"1.13815"_s);
        // Prices show at least two decimals and more where the value has them: 3500 becomes
        // "3500.00", while 1.13815 keeps all five.
        EXPECT_EQ(d.GetDlgItemText(CChangePositionDataDlg::kIdActualShortPrice), u"3500.00"_s);
        EXPECT_EQ(d.GetDlgItemText(CChangePositionDataDlg::kIdLogicLongPrice), u"1.1381"_s);
        d.ClickButton(ui::IDOK);
        return ui::IDOK;
    });
    positions.DoModal();
    std::vector<trading::AutoTradeModel> models;
    Modal_GetAllData(models);
    ASSERT_EQ(models.size(), 1u);
    // The price has gone through its text and back. With two decimals it would have returned as
    // 1.14.
    EXPECT_DOUBLE_EQ(models[0].ModalLongPositionAvgPrice, 1.13815);
    EXPECT_DOUBLE_EQ(models[0].ModalShortPositionAvgPrice, 3500);
    EXPECT_DOUBLE_EQ(models[0].dLogicLongPositionAvgPrice, 1.1381);
}

// Saves one picture of each dialog for a person to look at. The only thing checked is that the
// file could be written.
TEST_F(AutoTradeDlgTest, PicturesOfTheDialogsForAPerson) {
    const QString dir = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots/lists"_s;
    QDir().mkpath(dir);
    const auto snap = [&](ui::Dialog& dialog, const QString& name) {
        seam.AnswerModal([&, name](ui::Dialog& d) {
            // Gives the window time to paint before it is captured.
            ui::test::ProcessEvents(50);
            EXPECT_TRUE(ui::Window_SavePng(d, dir + u"/"_s + name + u".png"_s));
            return ui::IDCANCEL;
        });
        dialog.DoModal();
    };
    Dlg start;
    snap(start, u"auto_trade_dlg"_s);
    COrderAutoSetDlg times;
    snap(times, u"order_auto_set_dlg"_s);
    CChangePositionDataDlg positions(
        0, {PositionPair{2, 3500}, PositionPair{1, 3600}, PositionPair{3, 3400}, PositionPair{0, 0}});
    snap(positions, u"change_position_dlg"_s);
    // Needs a variable of its own that outlives the dialog, because a confirmed playback dialog
    // writes the capital back into it.
    std::int32_t capital = 100000000;
    CMpIntellSetDlg playback(capital, "");
    snap(playback, u"playback_set_dlg"_s);
}

// The playback variant: no strategy, contract or period of its own, and the starting capital.
using Mp = CMpIntellSetDlg;

// Adds the starting capital to the settings fixture and takes over its account, its time helpers
// and its Run type.
class PlaybackSetDlgTest : public AutoTradeDlgTest {
protected:
    // The playback counterpart of Confirm, with a new dialog for each run. The dialog is bound to
    // the fixture's `capital`, so a test reads the outcome there as well as in the returned Run.
    Run ConfirmPlayback(const std::function<void(Mp&)>& fill) {
        Mp dialog(capital, "rb2405");
        seam.Clear();
        seam.AnswerModal([&](ui::Dialog&) {
            fill(dialog);
            dialog.ClickButton(Mp::kIdConfirm);
            return ui::IDCANCEL;
        });
        Run run;
        run.result = dialog.DoModal();
        run.messages = seam.MessageTexts();
        run.record = dialog.GetAutoTradeParam();
        return run;
    }
    // Shared between test and dialog: shown when the dialog opens, overwritten on acceptance,
    // untouched on refusal or cancel. Each test gets a new fixture and so starts from this value.
    std::int32_t capital = 100000000;
};

// The last case leaves strategy, contract and period as they are and is still accepted. As in the
// settings test, it stands last because acceptance saves the file.
TEST_F(PlaybackSetDlgTest, ConfirmationChecksNeitherStrategyNorContractNorPeriod) {
    using Fill = std::function<void(Mp&)>;
    struct Case {
        const char* name;
        Fill fill;
        const char16_t* message; // nullptr: accepted
    } cases[] = {
        {"fixed lots 0", [](Mp& d) { d.SetDlgItemInt(Mp::kIdLots, 0); }, u"固定手数不能为0"},
        {"chase with a point", [](Mp& d) { d.SetDlgItemText(Mp::kIdChase, u"0.5"_s); }, u"追价必须为正整数"},
        {"equal trading hours",
         [](Mp& d) {
             d.CheckDlgButton(Mp::kIdUseTradeTime, ui::BST_CHECKED);
             SetTime(d, Mp::kIdTradeTime1, "10:00:00");
             SetTime(d, Mp::kIdTradeTime2, "10:00:00");
         },
         u"交易时段有误！"},
        {"second filter the wrong way",
         [](Mp& d) {
             // The second filter uses the third and fourth time controls, here running from 11:00
             // back to 10:00.
             d.CheckDlgButton(Mp::kIdUseFilter2, ui::BST_CHECKED);
             SetTime(d, Mp::kIdFilter3, "11:00:00");
             SetTime(d, Mp::kIdFilter4, "10:00:00");
         },
         u"过滤时段有误！"},
        {"deviation 101", [](Mp& d) { d.SetDlgItemInt(Mp::kIdDeviation, 101); },
         u"发单价偏离现价比为0到100间整数值"},
        {"empty strategy, contract and period", [](Mp&) {}, nullptr},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the capital has to be set back before each of them.
        capital = 100000000;
        const Run run = ConfirmPlayback([&](Mp& d) {
            // Every case types a new capital, so the refused ones show that the typed 300000 does
            // not reach the variable.
            d.SetDlgItemText(Mp::kIdCapital, u"300000"_s);
            c.fill(d);
        });
        if (c.message == nullptr) {
            EXPECT_EQ(run.result, ui::IDOK) << c.name;
            EXPECT_TRUE(run.messages.isEmpty()) << c.name << run.messages.join(u'|').toStdString();
            EXPECT_EQ(capital, 300000) << c.name;
        } else {
            EXPECT_EQ(run.result, ui::IDCANCEL) << c.name;
            EXPECT_EQ(run.messages, QStringList{QString::fromUtf16(c.message)}) << c.name;
            EXPECT_EQ(capital, 100000000) << c.name << ": a refused confirmation keeps the capital";
        }
    }
}

// Fills the file with values that differ from the record's defaults, then checks which of them
// return through the dialog and which give way to defaults.
TEST_F(PlaybackSetDlgTest, OpensWithTheFileAndThePlaybackContractAndReturnsDefaultsForWhatItLacks) {
    const std::int64_t today = Fun_GetTodayStart();
    AutoTradeParam stored;
    stored.emBuyType = 5;
    stored.nBuyNum = 4;
    stored.addJump = 2;
    // A ratio of 0 does not survive: the dialog shows 3 and the record returns 3.
    stored.nDevPriceRatio = 0;
    stored.nMaxPosition = 6;
    stored.nSameDirectionPosition = 2;
    stored.isCloseEveryDay = true;
    stored.sellTime = today + 14 * 3600 + 55 * 60;
    // The date window, the cancel time of 10 and the repeat value 4 have no controls here. They
    // are stored so that the defaults found at the end cannot have come from the file.
    stored.isSetData = true;
    stored.tradeDate1 = today;
    stored.tradeDate2 = today + 86400;
    stored.nCancelOrder = 10;
    stored.emRepeat = 4;
    // Saved before the dialog is created, which then opens with these values.
    UI_SaveAutoTradeParam(stored);
    capital = 5000000;
    g_tradeEnv = ENV_HIS_SIM;
    const Run run = ConfirmPlayback([&](Mp& d) {
        EXPECT_EQ(d.GetDlgItemText(Mp::kIdContract), u"rb2405"_s);
        for (int id : {Mp::kIdContract, Mp::kIdPickContract, Mp::kIdStrategy, Mp::kIdPickStrategy,
                       Mp::kIdCycle, Mp::kIdCycleUnit})
            EXPECT_FALSE(d.IsItemEnabled(id)) << id;
        // The period field is empty, yet the record still returns one minute, its default.
        EXPECT_EQ(d.GetDlgItemText(Mp::kIdCycle), QString());
        EXPECT_EQ(d.GetDlgItemText(Mp::kIdCapital), u"5000000"_s);
        EXPECT_EQ(d.GetDlgItemInt(Mp::kIdLots), 4);
        EXPECT_EQ(d.GetDlgItemInt(Mp::kIdChase), 2);
        EXPECT_EQ(d.GetDlgItemInt(Mp::kIdDeviation), 3) << "a deviation of 0 is shown as 3";
        EXPECT_EQ(d.GetDlgItemInt(Mp::kIdMaxPosition), 6);
        EXPECT_EQ(d.GetDlgItemInt(Mp::kIdSameDirection), 2);
        EXPECT_EQ(d.GetItem<ui::DateTimeCtrl>(Mp::kIdSellTime)->GetTime(), today + 14 * 3600 + 55 * 60);
        EXPECT_TRUE(d.IsItemEnabled(Mp::kIdSellTime));
        EXPECT_FALSE(d.IsItemEnabled(Mp::kIdTradeTime1));
        // The period spin stops minutes at 30.
        d.SetDlgItemText(Mp::kIdCycle, u"30"_s);
        d.GetItem<ui::SpinButton>(Mp::kIdCycleSpin)->Step(+1);
        EXPECT_EQ(d.GetDlgItemInt(Mp::kIdCycle), 30);
        d.CheckDlgButton(Mp::kIdUseTradeTime, ui::BST_CHECKED);
        SetTime(d, Mp::kIdTradeTime1, "09:00:00");
        SetTime(d, Mp::kIdTradeTime2, "11:30:00");
        d.SetDlgItemText(Mp::kIdCapital, u"2000000"_s);
    });
    // Set back before the first ASSERT, since a failing one leaves the test at once and would pass
    // the playback environment on to later tests.
    g_tradeEnv = ENV_REAL_SIM;
    ASSERT_EQ(run.result, ui::IDOK) << run.messages.join(u'|').toStdString();
    EXPECT_EQ(capital, 2000000);
    const trading::AutoTradeModel& r = run.record;
    // The dialog displays rb2405, but the record leaves contract and strategy empty.
    EXPECT_EQ(r.strCode, "");
    EXPECT_EQ(r.strCodeName, "");
    EXPECT_EQ(r.strPolicyModel, "");
    EXPECT_EQ(r.emBuyType, 5);
    EXPECT_EQ(r.nBuyNum, 4);
    EXPECT_EQ(r.addJump, 2);
    EXPECT_EQ(r.nDevPriceRatio, 3);
    EXPECT_EQ(r.nMaxPosition, 6);
    EXPECT_EQ(r.nSameDirectionPosition, 2);
    EXPECT_TRUE(r.isSetTradeTime);
    // Seconds of the day again: 32400 for 09:00 and 41400 for 11:30, while the file checked below
    // keeps the date.
    EXPECT_EQ(r.tradeTime1, 9 * 3600);
    EXPECT_EQ(r.tradeTime2, 11 * 3600 + 1800);
    EXPECT_EQ(r.sellTime, 14 * 3600 + 55 * 60);
    EXPECT_EQ(r.startTime, Fun_GetCurTime());
    // No date window, cancel or resend controls: those keep the record's defaults, as does the period.
    EXPECT_FALSE(r.isSetData);
    EXPECT_EQ(r.tradeDate1, 0);
    EXPECT_EQ(r.nCancelOrder, 3);
    EXPECT_EQ(r.emRepeat, 3);
    EXPECT_EQ(r.nCycle, 1);
    EXPECT_EQ(r.emCycleType, 60);
    AutoTradeParam saved;
    ASSERT_TRUE(UI_LoadAutoTradeParam(saved));
    EXPECT_EQ(saved.tradeTime1, today + 9 * 3600);
    EXPECT_EQ(saved.nMaxPosition, 6);
}

// Changes both the capital and a saved setting, then cancels, and expects neither change to be
// kept.
TEST_F(PlaybackSetDlgTest, CancelKeepsTheCapitalAndTheFile) {
    AutoTradeParam stored;
    stored.nMaxPosition = 9;
    UI_SaveAutoTradeParam(stored);
    Mp dialog(capital, "");
    seam.AnswerModal([&](ui::Dialog& d) {
        d.SetDlgItemText(Mp::kIdCapital, u"1"_s);
        d.SetDlgItemInt(Mp::kIdMaxPosition, 2);
        d.ClickButton(Mp::kIdCancel);
        // Returns IDOK on purpose: the IDCANCEL expected below can then come only from the cancel
        // button.
        return ui::IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(capital, 100000000);
    AutoTradeParam saved;
    ASSERT_TRUE(UI_LoadAutoTradeParam(saved));
    // Still the 9 written above, and not the 2 typed into the cancelled dialog.
    EXPECT_EQ(saved.nMaxPosition, 9);
}

} // namespace
} // namespace lists_test
