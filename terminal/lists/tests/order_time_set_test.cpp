// The model order box's time settings: the order of its checks and the texts it keeps.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/time_helpers.h"
#include "terminal/trading/auto_trade_dlg.h"
#include "ui/controls.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace {

using namespace Qt::StringLiterals;
using Dlg = COrderAutoSetDlg;

// Each test gets a new fixture, so the seam and the messages it has recorded never carry over from
// another test.
class OrderAutoSetTest : public testing::Test {
protected:
    void SetUp() override { ui::test::EnsureApplication(); }
    // The time is counted in seconds from the start of today, so one field can be moved across
    // days as well as within one: -86400 is yesterday, 2 * 86400 the day after tomorrow and 9 * h
    // + 1800 is 09:30 today.
    static void At(ui::Dialog& d, int id, int seconds) {
        d.GetItem<ui::DateTimeCtrl>(id)->SetTime(static_cast<std::time_t>(Fun_GetTodayStart() + seconds));
    }
    ui::RecordingSeam seam;
};

TEST_F(OrderAutoSetTest, ChecksInOrderAndKeepsTheTextsOnSuccess) {
    constexpr int h = 3600;
    using Fill = std::function<void(ui::Dialog&)>;
    // A row changes only the fields it is about; the others keep what the dialog opens with. The
    // first row shows that lots alone are enough for acceptance, and the row with an empty fill
    // that fixed lots is the opening mode and its lots count as 0.
    struct Case {
        const char* name;
        Fill fill;
        const char16_t* message; // nullptr: accepted
    } cases[] = {
        {"all at midnight with lots", [](ui::Dialog& d) { d.SetDlgItemInt(Dlg::kIdLots, 2); }, nullptr},
        {"test date before today", [](ui::Dialog& d) { At(d, Dlg::kIdTestDate1, -86400); },
         u"测试日期输入有误！"},
        {"second date before the first",
         [](ui::Dialog& d) {
             // Both dates lie after today, so only the comparison between them can refuse this
             // row.
             At(d, Dlg::kIdTestDate1, 2 * 86400);
             At(d, Dlg::kIdTestDate2, 86400);
         },
         u"测试日期输入有误！"},
        {"trading hours reversed",
         [](ui::Dialog& d) {
             At(d, Dlg::kIdTradeStart, 11 * h);
             At(d, Dlg::kIdTradeEnd, 9 * h);
         },
         u"交易时段输入有误！"},
        {"second filter without the first", [](ui::Dialog& d) { At(d, Dlg::kIdFilter2Start, 10 * h); },
         u"过滤时段输入有误！"},
        {"second filter starting inside the first",
         [](ui::Dialog& d) {
             // Each window runs forwards by itself, 09:00 to 10:00 and 09:30 to 11:00; the refusal
             // comes from the second starting before the first has ended.
             At(d, Dlg::kIdFilter1Start, 9 * h);
             At(d, Dlg::kIdFilter1End, 10 * h);
             At(d, Dlg::kIdFilter2Start, 9 * h + 1800);
             At(d, Dlg::kIdFilter2End, 11 * h);
         },
         u"过滤时段输入有误！"},
        {"second filter with an end only", [](ui::Dialog& d) { At(d, Dlg::kIdFilter2End, 11 * h); },
         u"过滤时段输入有误！"},
        {"close-out reversed",
         [](ui::Dialog& d) {
             At(d, Dlg::kIdCloseStart, 15 * h);
             At(d, Dlg::kIdCloseEnd, 14 * h);
         },
         u"清仓时间输入有误！"},
        {"fixed lots 0", [](ui::Dialog&) {}, u"开仓手数不能为0！"},
        {"automatic ratio 0",
         [](ui::Dialog& d) { d.CheckRadioButton(Dlg::kIdFixedMode, Dlg::kIdAutoMode, Dlg::kIdAutoMode); },
         u"开仓比例不能为0！"},
    };
    for (const Case& c : cases) {
        // A new dialog for each row keeps the fields set by one case out of the next.
        Dlg dialog;
        seam.Clear();
        seam.AnswerModal([&](ui::Dialog& d) {
            c.fill(d);
            d.ClickButton(Dlg::kIdOk);
            // This is the answer for a dialog that is still open after the click. An accepted case
            // must therefore get its IDOK from the OK button itself, while a refused one falls
            // through to IDCANCEL.
            return ui::IDCANCEL;
        });
        const int result = dialog.DoModal();
        if (c.message == nullptr) {
            EXPECT_EQ(result, ui::IDOK) << c.name;
            EXPECT_TRUE(seam.MessageTexts().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(result, ui::IDCANCEL) << c.name;
            // The whole list is compared, so a second message would fail too. The rows with wrong
            // times leave the lots at 0 and still expect only the time message, which pins the
            // time checks ahead of the lots check.
            EXPECT_EQ(seam.MessageTexts(), QStringList{QString::fromUtf16(c.message)}) << c.name;
        }
    }
    // Two filter windows one after the other, ratio mode.
    Dlg dialog;
    seam.AnswerModal([&](ui::Dialog& d) {
        At(d, Dlg::kIdFilter1Start, 9 * h);
        At(d, Dlg::kIdFilter1End, 10 * h);
        // The second window starts at the very minute the first ends, which is allowed: touching
        // is not overlapping.
        At(d, Dlg::kIdFilter2Start, 10 * h);
        At(d, Dlg::kIdFilter2End, 11 * h + 1800);
        d.CheckRadioButton(Dlg::kIdFixedMode, Dlg::kIdAutoMode, Dlg::kIdAutoMode);
        // The lots stay unset here, so acceptance also shows that ratio mode does not ask for
        // them.
        d.SetDlgItemInt(Dlg::kIdRatio, 30);
        d.ClickButton(Dlg::kIdOk);
        return ui::IDCANCEL;
    });
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    const QString today = QString::fromStdString(Fun_TimeToString(Fun_GetTodayStart(), kTimeDate));
    // The texts are read after the dialog has ended. Two dates come first, then the trading hours
    // and the two filter windows; fields nobody touched come out as 00:00:00.
    EXPECT_EQ(dialog.Texts(),
              (std::vector<QString>{today, today, u"00:00:00"_s, u"00:00:00"_s, u"09:00:00"_s, u"10:00:00"_s,
                                    u"10:00:00"_s, u"11:30:00"_s, u"00:00:00"_s, u"00:00:00"_s, u"00:00:00"_s,
                                    u"00:00:00"_s}));
    EXPECT_EQ(dialog.ModeText(), u"自动加减"_s);
    EXPECT_EQ(dialog.Ratio(), 30);
}

} // namespace
