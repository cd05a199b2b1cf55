// The time settings dialog: what a new record shows and stores, and the order of its refusals.

#include "editor/backtest/time_set_dlg.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/time_helpers.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

#include "editor/backtest/tests/snapshot.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the real dialogs without a person: the handler given to seam_.AnswerModal works the
// pickers and buttons while DoModal is running, and the message boxes raised meanwhile are read
// back from seam_. gtest builds a new fixture for each test, so each test starts with its own
// seam_.
class TimeSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }

    // Runs the dialog on `info`, lets `edit` change the pickers, presses 确定 once; the result.
    int Run(CTimeSetDlg& dialog, const TimeSetInfo& info, const std::function<void(ui::Dialog&)>& edit = {}) {
        // The record has to be set before DoModal, because the pickers are filled from it when the
        // dialog initialises.
        dialog.SetTimeSetInfo(info);
        seam_.AnswerModal([&](ui::Dialog& shown) {
            if (edit) edit(shown);
            shown.ClickButton(CTimeSetDlg::kIdOk);
            // When OK passes, the dialog has already ended with IDOK and this value does not
            // count. When OK is refused, nothing has ended the dialog, so this value becomes the
            // result. Run therefore tells accepted (IDOK) from refused (IDCANCEL).
            return ui::IDCANCEL;
        });
        return dialog.DoModal();
    }
    // Takes an index into TimeSetInfo::texts, not a control id: 0 and 1 are the dates, then each
    // window has a start and an end, up to 10 and 11 for the close-out.
    static ui::DateTimeCtrl& Picker(ui::Dialog& d, int text) {
        return *d.GetItem<ui::DateTimeCtrl>(CTimeSetDlg::PickerId(text));
    }
    ui::RecordingSeam seam_;
};

// With all twelve texts empty, each picker falls back to today's midnight. OK accepts that, since
// the end date is not in the future and a window of 00:00:00 to 00:00:00 is exempt from the
// start-before-end rule.
TEST_F(TimeSetTest, ANewRecordShowsTodayAndMidnightAndStoresThem) {
    CTimeSetDlg dialog;
    std::vector<std::int64_t> shown;
    EXPECT_EQ(Run(dialog, {},
                  [&](ui::Dialog& d) {
                      for (int i = 0; i < 12; ++i)
                          shown.push_back(Picker(d, i).GetTime());
                      // Lets pending events run first, so that the picture is taken of a window
                      // that has been drawn.
                      ui::test::ProcessEvents();
                      backtest_test::SaveSnapshot(d, u"editor_time_settings.png");
                  }),
              ui::IDOK);
    EXPECT_EQ(shown, std::vector<std::int64_t>(12, Fun_GetTodayStart()));
    const std::string today = Fun_GetCurTimeString(kTimeDate);
    TimeSetInfo expected;
    // An empty window text does not come back empty: OK stores what the picker shows, here
    // midnight.
    expected.texts.fill("00:00:00");
    expected.texts[0] = expected.texts[1] = today;
    EXPECT_EQ(dialog.GetTimeSetInfo().texts, expected.texts);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
}

// Each case fills only the texts it is about. The others stay empty and show today or midnight,
// which pass, so the expected message can come only from the texts listed.
TEST_F(TimeSetTest, ChecksRefuseInOrder) {
    const std::string today = Fun_GetCurTimeString(kTimeDate);
    // The added hour disappears in the date-only text. It keeps the moment inside the intended day
    // even where a day lasts 23 or 25 hours.
    const std::string tomorrow = Fun_TimeToString(Fun_GetTodayStart() + 86400 + 3600, kTimeDate);
    const std::string yesterday = Fun_TimeToString(Fun_GetTodayStart() - 86400 + 3600, kTimeDate);
    struct Case {
        std::map<int, std::string> texts; // text index -> text
        QString message;                  // empty: OK passes
    };
    // The dates are refused for start after end, and for an end after today even when both are
    // equal. Equal clocks such as 09:00:00 twice are refused too. Two cases have a bad filter 1:
    // with a bad trading window as well, only the trading message appears; with a good one, filter
    // 1 is named. The last two cases pass, one through the 00:00:00 exemption and one because
    // 00:00:00 lies before 13:00:00.
    const Case cases[] = {
        {{{0, today}, {1, yesterday}}, u"测试日期有误！开始日期不能大于结束日期，且结束日期不能大于今天"_s},
        {{{0, tomorrow}, {1, tomorrow}}, u"测试日期有误！开始日期不能大于结束日期，且结束日期不能大于今天"_s},
        {{{2, "09:00:00"}, {3, "09:00:00"}}, u"交易时段有误！开始时段必须小于结束时段"_s},
        {{{2, "10:00:00"}, {3, "09:00:00"}, {4, "14:00:00"}, {5, "13:00:00"}},
         u"交易时段有误！开始时段必须小于结束时段"_s},
        {{{2, "09:00:00"}, {3, "15:00:00"}, {4, "14:00:00"}, {5, "13:00:00"}},
         u"过滤时段1有误！开始时段必须小于结束时段"_s},
        {{{6, "11:00:00"}, {7, "10:00:00"}}, u"过滤时段2有误！开始时段必须小于结束时段"_s},
        {{{8, "11:00:00"}, {9, "10:00:00"}}, u"过滤时段3有误！开始时段必须小于结束时段"_s},
        {{{10, "14:59:00"}, {11, "14:50:00"}}, u"清仓时段有误！开始时段必须小于结束时段"_s},
        {{{0, yesterday}, {1, today}, {2, "00:00:00"}, {3, "00:00:00"}, {10, "00:00:00"}, {11, "00:00:00"}},
         {}},
        {{{2, "00:00:00"}, {3, "13:00:00"}, {4, "21:00:00"}, {5, "23:30:00"}}, {}},
    };
    for (const Case& c : cases) {
        TimeSetInfo info;
        for (const auto& [index, text] : c.texts)
            info.texts[static_cast<std::size_t>(index)] = text;
        CTimeSetDlg dialog;
        // One seam_ serves the whole loop, so the previous case's message must go before this
        // case's messages are compared.
        seam_.Clear();
        const int result = Run(dialog, info);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, ui::IDOK) << seam_.MessageTexts().join(u'|').toStdString();
            for (const auto& [index, text] : c.texts)
                EXPECT_EQ(dialog.GetTimeSetInfo().texts[static_cast<std::size_t>(index)], text);
        } else {
            // The value comes from Run's handler, which shows that the OK click did not end the
            // dialog.
            EXPECT_EQ(result, ui::IDCANCEL);
            EXPECT_EQ(seam_.MessageTexts(), QStringList{c.message});
            EXPECT_EQ(dialog.GetTimeSetInfo().texts, info.texts); // refused: the record stays
            // The back() calls below need at least one record, so the test stops here if there is
            // none.
            ASSERT_FALSE(seam_.Records().empty());
            EXPECT_EQ(seam_.Records().back().caption, u"温馨提示"_s);
            EXPECT_EQ(seam_.Records().back().type & ui::MB_ICONWARNING, ui::MB_ICONWARNING);
        }
    }
}

// The optimiser's build: its filter rows read "过滤时段", only the dates are checked, and they are
// kept as seconds with every other text empty.
TEST_F(TimeSetTest, TheOptimisersDialogChecksAndKeepsTheDatesOnly) {
    CTimeSetDlg dialog(nullptr, TimeSetForm::Optimiser);
    QStringList labels;
    EXPECT_EQ(Run(dialog, {},
                  [&](ui::Dialog& d) {
                      for (const int id : {CTimeSetDlg::kIdFilter1Label, CTimeSetDlg::kIdFilter2Label,
                                           CTimeSetDlg::kIdFilter3Label})
                          labels << d.GetDlgItemText(id);
                      // A window the preview's dialog refuses passes here.
                      Picker(d, 2).SetTime(Fun_GetTodayStart() + 3600);
                  }),
              ui::IDOK);
    EXPECT_EQ(labels, QStringList(3, u"过滤时段"_s));
    TimeSetInfo expected;
    // The empty dates show today, and the kept text is today's midnight in decimal seconds, not a
    // YYYY-MM-DD date.
    expected.texts[0] = expected.texts[1] = std::to_string(Fun_GetTodayStart());
    EXPECT_EQ(dialog.GetTimeSetInfo().texts, expected.texts);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());

    CTimeSetDlg refusing(nullptr, TimeSetForm::Optimiser);
    TimeSetInfo ahead;
    // The start stays empty and shows today, so the range is in order and only the rule against a
    // future end can refuse it.
    ahead.texts[1] = Fun_TimeToString(Fun_GetTodayStart() + 2 * 86400, kTimeDate);
    Run(refusing, ahead);
    // The first run left no message in seam_, so this list holds just the refusal of the second
    // dialog.
    EXPECT_EQ(seam_.MessageTexts(), QStringList{u"测试日期输入有误！"_s});
}

TEST_F(TimeSetTest, CancelKeepsTheRecordAndBadTextsShowTimeZero) {
    TimeSetInfo info;
    // Without its seconds the text does not match hh:mm:ss. It is not empty either, so the picker
    // gets the parser's 0 and not today's midnight.
    info.texts[2] = "9:00";
    info.texts[3] = "10:30:00";
    CTimeSetDlg dialog;
    dialog.SetTimeSetInfo(info);
    // Starts at a value the picker is not expected to give, so the 0 checked below must have been
    // read in the handler.
    std::int64_t badShown = -1;
    seam_.AnswerModal([&](ui::Dialog& d) {
        badShown = Picker(d, 2).GetTime();
        d.ClickButton(CTimeSetDlg::kIdCancel);
        // Deliberately the opposite of the expected result: IDCANCEL can then come only from the
        // Cancel button.
        return ui::IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(badShown, 0);
    // The unreadable "9:00" is still there as well, because Cancel writes nothing back from the
    // pickers.
    EXPECT_EQ(dialog.GetTimeSetInfo().texts, info.texts);
}

// The preview's dialog and the model order box's dialog are one dialog 7600: the same ids name the
// same controls, and the same picks come back as the same texts in the same order.
TEST_F(TimeSetTest, BothTimeDialogsShareTheOneIdTable) {
    const auto today = Fun_GetTodayStart();
    constexpr int h = 3600;
    // Seconds after midnight per picker, in text order (the dates read today).
    const int picks[TimeSetIds::kPickerCount] = {0,
                                                 0,
                                                 9 * h,
                                                 15 * h,
                                                 10 * h,
                                                 10 * h + 900,
                                                 11 * h,
                                                 11 * h + 1800,
                                                 13 * h + 1800,
                                                 14 * h,
                                                 14 * h + 3000,
                                                 14 * h + 3540};
    const std::string day = Fun_TimeToString(today, kTimeDate);
    const std::vector<std::string> expected = {day,        day,        "09:00:00", "15:00:00",
                                               "10:00:00", "10:15:00", "11:00:00", "11:30:00",
                                               "13:30:00", "14:00:00", "14:50:00", "14:59:00"};
    // Runs inside each dialog's modal handler. A failed ASSERT_NE leaves only this lambda, so the
    // handler still goes on to click OK.
    const auto checkAndPick = [&](ui::Dialog& d, const char* which) {
        std::set<int> ids;
        for (int i = 0; i < TimeSetIds::kPickerCount; ++i) {
            ids.insert(TimeSetIds::PickerId(i));
            auto* picker = d.GetItem<ui::DateTimeCtrl>(TimeSetIds::PickerId(i));
            ASSERT_NE(picker, nullptr) << which << " picker " << i;
            picker->SetTime(static_cast<std::time_t>(today + picks[i]));
        }
        // Twelve different ids with 7609 as the lowest and 7620 as the highest leave no gap: the
        // pickers fill the whole range.
        EXPECT_EQ(ids.size(), 12u) << which;
        EXPECT_EQ(*ids.begin(), 7609) << which;
        EXPECT_EQ(*ids.rbegin(), 7620) << which;
        for (int id :
             {TimeSetIds::kIdOk, TimeSetIds::kIdCancel, TimeSetIds::kIdFixedMode, TimeSetIds::kIdAutoMode})
            EXPECT_NE(d.GetItem<ui::Button>(id), nullptr) << which << " button " << id;
        for (int id : {TimeSetIds::kIdLots, TimeSetIds::kIdRatio})
            EXPECT_NE(d.GetItem<ui::Edit>(id), nullptr) << which << " edit " << id;
        for (int id : {TimeSetIds::kIdLotsSpin, TimeSetIds::kIdRatioSpin})
            EXPECT_NE(d.GetItem<ui::SpinButton>(id), nullptr) << which << " spin " << id;
    };

    CTimeSetDlg preview;
    seam_.AnswerModal([&](ui::Dialog& d) {
        checkAndPick(d, "preview");
        d.ClickButton(TimeSetIds::kIdOk);
        return ui::IDCANCEL;
    });
    ASSERT_EQ(preview.DoModal(), ui::IDOK) << seam_.MessageTexts().join(u'|').toStdString();
    // GetTimeSetInfo returns a copy. Binding the reference to a member of that temporary keeps the
    // copy alive until the end of the test.
    const auto& kept = preview.GetTimeSetInfo().texts;
    EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.end()), expected);

    COrderAutoSetDlg orderBox;
    seam_.AnswerModal([&](ui::Dialog& d) {
        checkAndPick(d, "order box");
        d.SetDlgItemInt(TimeSetIds::kIdLots, 1);
        d.ClickButton(TimeSetIds::kIdOk);
        return ui::IDCANCEL;
    });
    ASSERT_EQ(orderBox.DoModal(), ui::IDOK) << seam_.MessageTexts().join(u'|').toStdString();
    std::vector<std::string> texts;
    // The order box hands its texts out as QString, so they are converted before being compared
    // with the same expected list.
    for (const QString& text : orderBox.Texts())
        texts.push_back(text.toStdString());
    EXPECT_EQ(texts, expected);
}

} // namespace
