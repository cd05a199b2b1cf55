/*
 * Drives the draw-order, custom-period, tool and edge boxes through their controls and checks what
 * comes out: commands recorded by main_, message texts kept by seam_, and a saved file. Modal
 * boxes get their answers from seam_, which must be given before the action that opens the box.
 * Steps within a test build on the state left by earlier ones, so the order of clicks is part of
 * what is tested.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "charts/container/tests/container_fixture.h"
#include "charts/dialogs/custom_cycle_dlg.h"
#include "charts/dialogs/line_order_dlgs.h"
#include "charts/dialogs/tool_box_dlg.h"
#include "ui/controls.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;

namespace container_test {
namespace {

class BoxesTest : public ContainerTest {};

// ---- draw-line orders ----

TEST_F(BoxesTest, TheDrawOrderBoxCorrectsItsLotsAndSendsEachKind) {
    // Made directly and not through DrawOrderBox_Show, so the process-wide box is not created and
    // no lots carry over between tests.
    CDrawOrderDlg box(&main_);
    ASSERT_TRUE(box.CreateModeless());
    EXPECT_EQ(box.GetDlgItemText(CDrawOrderDlg::kIdLots), u"1"_s);
    // Pairs of typed text and the text expected after correction. The 7 comes last because the
    // requests below must carry it.
    const std::pair<const char16_t*, const char16_t*> typed[] = {
        {u"0", u"1"}, {u"2000", u"1000"}, {u"", u"1"}, {u"1000", u"1000"}, {u"7", u"7"}};
    for (const auto& [text, shown] : typed) {
        box.SetDlgItemText(CDrawOrderDlg::kIdLots, QString::fromUtf16(text));
        EXPECT_EQ(box.GetDlgItemText(CDrawOrderDlg::kIdLots), QString::fromUtf16(shown))
            << QString::fromUtf16(text).toStdString();
    }
    for (int id :
         {CDrawOrderDlg::kIdBuy, CDrawOrderDlg::kIdSell, CDrawOrderDlg::kIdClose, CDrawOrderDlg::kIdReverse,
          CDrawOrderDlg::kIdAlert, CDrawOrderDlg::kIdDeleteOne, CDrawOrderDlg::kIdDeleteAll})
        box.ClickButton(id);
    // The second field is the kind and the fourth the lots. The alert, kind 8, carries the lots as
    // well, while the delete commands are recorded by name alone because they come without an
    // order.
    EXPECT_THAT(main_.draws,
                ElementsAre(u"DRAWORDER|2|0.00|7|2"_s, u"DRAWORDER|3|0.00|7|2"_s, u"DRAWORDER|10|0.00|7|2"_s,
                            u"DRAWORDER|13|0.00|7|2"_s, u"DRAWORDER|8|0.00|7|2"_s, u"LINE_ORDER_DELETE"_s,
                            u"LINE_ORDER_DELETEALL"_s));
    SaveSnapshot(box, "draw_order_dlg.png");
}

TEST_F(BoxesTest, CloseAndReverseOrdersAreSettledAgainstThePositions) {
    // The choice box as the main window runs it; `press` is its button (0: closed without one).
    int press = 0;
    // Also shows whether the box was run at all: it stays empty when the kind is settled without
    // asking.
    std::vector<QString> captions;
    const auto choose = [&](int mode) {
        CDrawOrderSelectDlg box(mode);
        seam_.AnswerModal([&](ui::Dialog& d) {
            captions = {d.GetDlgItemText(CDrawOrderSelectDlg::kIdFirst),
                        d.GetDlgItemText(CDrawOrderSelectDlg::kIdSecond)};
            if (mode == 2) SaveSnapshot(d, "draw_order_select_dlg.png");
            if (press != 0) d.ClickButton(press);
            // The returned id does not affect the outcome, since the choice is read from Result();
            // with no button pressed that stays 0.
            return ui::IDCANCEL;
        });
        box.DoModal();
        return box.Result();
    };
    struct Case {
        std::uint32_t kind;
        int longVolume, shortVolume, press;
        std::uint32_t settled;
        std::vector<QString> captions;
    };
    // With one side held, the kind is settled from the volumes and no captions are expected. With
    // both sides held the box must run: the second button turns 10 into 12, the first turns 13
    // into 14, and closing it leaves 10. Kind 2 passes through unasked.
    const Case cases[] = {{10, 0, 3, 0, 12, {}},
                          {10, 2, 0, 0, 11, {}},
                          {10, 0, 0, 0, 10, {}},
                          {13, 0, 1, 0, 15, {}},
                          {13, 1, 0, 0, 14, {}},
                          {10, 1, 1, CDrawOrderSelectDlg::kIdSecond, 12, {u"平多"_s, u"平空"_s}},
                          {13, 1, 1, CDrawOrderSelectDlg::kIdFirst, 14, {u"平多做空"_s, u"平空做多"_s}},
                          {10, 1, 1, 0, 10, {u"平多"_s, u"平空"_s}},
                          {2, 1, 1, 0, 2, {}}};
    for (const Case& c : cases) {
        press = c.press;
        // Without this, the captions of an earlier case would make a later one look as if it had
        // asked.
        captions.clear();
        EXPECT_EQ(LineOrder_SettleKind(c.kind, c.longVolume, c.shortVolume, choose), c.settled)
            << c.kind << " " << c.longVolume << "/" << c.shortVolume;
        EXPECT_EQ(captions, c.captions) << c.kind;
    }
    // Covers a filled entry, an empty entry and the last index of the table.
    EXPECT_EQ(LineOrder_KindText(4), u"买_止盈"_s);
    EXPECT_EQ(LineOrder_KindText(9), u""_s);
    EXPECT_EQ(LineOrder_KindText(15), u"平空做多"_s);
}

// ---- custom cycles ----

QString CycleFileText() {
    // Reads the periods back from disk, so the check covers the saved file and not just the box's
    // memory. The stored text is GBK.
    Json::Value root;
    Json_Parse(platform::ReadFile(refdata_test::ProgramTree().File("user/u1/CustomCycle.json")), root);
    return ui::Text_FromGbk(root["strCycle"].asString());
}

TEST_F(BoxesTest, PeriodsAreAddedOnceWithinTheUnitsRangeAndSavedInButtonOrder) {
    CCustomAnalysisCycleDlg box(&main_);
    ASSERT_TRUE(box.CreateModeless());
    // With no periods yet, all eight period buttons are hidden.
    for (int id = CCustomAnalysisCycleDlg::kIdFirstButton; id < CCustomAnalysisCycleDlg::kIdFirstButton + 8;
         ++id)
        EXPECT_FALSE(box.IsItemVisible(id));
    const auto add = [&](int unit, const QString& count) {
        auto* units = box.GetItem<ui::ComboBox>(CCustomAnalysisCycleDlg::kIdUnit);
        units->SetCurSel(unit);
        // Selecting by code sends no notification, so the change is announced by hand to let the
        // box switch to the unit's range.
        box.OnCommand(CCustomAnalysisCycleDlg::kIdUnit, ui::CBN_SELCHANGE);
        box.SetDlgItemText(CCustomAnalysisCycleDlg::kIdCount, count);
        box.ClickButton(CCustomAnalysisCycleDlg::kIdAdd);
    };
    add(0, u"5"_s);
    add(0, u"5"_s);
    add(1, u"2"_s);
    add(1, u"25"_s);
    add(2, u"31"_s);
    add(0, u"1441"_s);
    // Six additions leave two periods. The repeated 5 minutes is dropped without a message; 25, 31
    // and 1441 are each one above their unit's limit and bring one message each.
    EXPECT_THAT(box.Periods(), ElementsAre(u"5 分钟"_s, u"2 小时"_s));
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"请输入1到24之间的整数值"_s, u"请输入1到30之间的整数值"_s,
                                                  u"请输入1到1440之间的整数值"_s));
    EXPECT_EQ(box.GetDlgItemText(CCustomAnalysisCycleDlg::kIdFirstButton + 1), u"2 小时"_s);
    EXPECT_FALSE(box.IsItemVisible(CCustomAnalysisCycleDlg::kIdFirstButton + 2));
    // The range follows the unit chosen last, here index 0 with up to 1440.
    EXPECT_EQ(box.GetItem<ui::SpinButton>(CCustomAnalysisCycleDlg::kIdSpin)->GetRange(),
              std::make_pair(1, 1440));

    box.ClickButton(CCustomAnalysisCycleDlg::kIdFirstButton + 1);
    // The chart receives the count and the seconds of one unit, so 2 hours arrives as 2 and 3600.
    EXPECT_THAT(main_.cycles, ElementsAre(std::make_pair(2, 3600)));
    SaveSnapshot(box, "custom_cycle_dlg.png");

    box.OnCommand(ui::IDCANCEL, ui::BN_CLICKED); // the close box: saved and hidden
    EXPECT_FALSE(box.IsWindowVisible());
    // A slash follows each period, the last one included.
    EXPECT_EQ(CycleFileText(), u"5 分钟/2 小时/"_s);

    // Up to eight.
    for (int n = 1; n <= 7; ++n)
        add(2, QString::number(n));
    // Two periods were there already, so the numbers 1 to 6 fill the eight places and the 7 is
    // refused with the message.
    EXPECT_EQ(box.Periods().size(), 8u);
    EXPECT_EQ(seam_.MessageTexts().back(), u"允许自定义分析周期最多 8 个！"_s);
}

TEST_F(BoxesTest, StoredPeriodsComeBackAndTheirUnitsGiveTheSeconds) {
    // The file has to be in place before the box is created, because the periods are expected
    // right after creation.
    platform::WriteFile(File("user/u1/CustomCycle.json"),
                        ui::Text_ToGbk(u"{\"strCycle\":\"1 年/3 周/10 分钟/\"}"_s));
    CCustomAnalysisCycleDlg box(&main_);
    ASSERT_TRUE(box.CreateModeless());
    EXPECT_THAT(box.Periods(), ElementsAre(u"1 年"_s, u"3 周"_s, u"10 分钟"_s));
    for (int i = 0; i < 3; ++i)
        box.ClickButton(CCustomAnalysisCycleDlg::kIdFirstButton + i);
    // A year counts as 300 days here (300 × 86400 = 25920000), and the month below as 30 days
    // (2592000).
    EXPECT_THAT(main_.cycles,
                ElementsAre(std::make_pair(1, 25920000), std::make_pair(3, 1), std::make_pair(10, 60)));
    EXPECT_EQ(CustomCycle_Parse(u"2 月"_s), std::make_pair(2, 2592000));
    EXPECT_EQ(CustomCycle_Parse(u"3 日"_s), std::make_pair(3, 86400));

    // The manager: the ends do not move; deleting the second moves the third up.
    seam_.AnswerModal([](ui::Dialog& d) {
        auto* list = d.GetItem<ui::ListBox>(CAdminCustomCycleDlg::kIdList);
        d.ClickButton(CAdminCustomCycleDlg::kIdUp); // the first is selected
        list->SetCurSel(2);
        d.ClickButton(CAdminCustomCycleDlg::kIdDown);
        EXPECT_EQ(list->GetText(0), u"1 年"_s);
        EXPECT_EQ(list->GetText(2), u"10 分钟"_s);
        // Moves the last entry from index 2 to 1 and the selection with it, leaving 3 周 at the
        // end.
        d.ClickButton(CAdminCustomCycleDlg::kIdUp);
        EXPECT_EQ(list->GetCurSel(), 1);
        EXPECT_EQ(list->GetText(1), u"10 分钟"_s);
        SaveSnapshot(d, "admin_custom_cycle_dlg.png");
        list->SetCurSel(2);
        d.ClickButton(CAdminCustomCycleDlg::kIdDelete);
        // The deleted entry was the last, so the selection falls back to the new last one.
        EXPECT_EQ(list->GetCurSel(), 1);
        d.ClickButton(CAdminCustomCycleDlg::kIdOk);
        return ui::IDCANCEL;
    });
    box.ClickButton(CCustomAnalysisCycleDlg::kIdManage);
    EXPECT_THAT(box.Periods(), ElementsAre(u"1 年"_s, u"10 分钟"_s));
    EXPECT_EQ(box.GetDlgItemText(CCustomAnalysisCycleDlg::kIdFirstButton + 1), u"10 分钟"_s);
    EXPECT_FALSE(box.IsItemVisible(CCustomAnalysisCycleDlg::kIdFirstButton + 2));
}

// ---- tool box and edge bar ----

TEST_F(BoxesTest, ToolButtonsSendTheirCodesAndTheStyleGoesToTheCharts) {
    CZEPToolBoxDlg box(&main_);
    ASSERT_TRUE(box.CreateModeless());
    for (int id : {10202, 10402, 10403, 10000, 10503, 10500})
        box.ClickButton(id);
    // Codes follow no order of the button ids: 10402 sends 27 but 10403 sends 20.
    EXPECT_THAT(main_.codes, ElementsAre(12, 27, 20, 0, 21, 22));
    EXPECT_FALSE(box.IsItemEnabled(10404));
    EXPECT_FALSE(box.IsItemEnabled(10504));
    EXPECT_FALSE(box.IsItemVisible(CZEPToolBoxDlg::kIdColorCombo));
    EXPECT_EQ(CZEPToolBoxDlg::TipOf(10301), u"斐波那契时间序列"_s);

    // A reference to the shared style, so the checks further down see each change the box makes.
    const ToolStyle& style = StockGraph_Shared().toolStyle;
    EXPECT_EQ(style.color, 0x0000FF); // red: a first line stands out on the black chart
    EXPECT_EQ(style.penWidth, 1);
    EXPECT_EQ(style.penStyle, 0);
    box.GetItem<ui::ComboBox>(CZEPToolBoxDlg::kIdWidth)->SetCurSel(2);
    box.OnCommand(CZEPToolBoxDlg::kIdWidth, ui::CBN_SELCHANGE);
    box.GetItem<ui::ComboBox>(CZEPToolBoxDlg::kIdStyle)->SetCurSel(1);
    box.OnCommand(CZEPToolBoxDlg::kIdStyle, ui::CBN_SELCHANGE);
    // Two answers for two clicks, used in this order: the first picks green, the empty one stands
    // for a cancelled colour dialog.
    seam_.AnswerColorDialog(ui::Rgb(0, 255, 0));
    seam_.AnswerColorDialog(std::nullopt);
    box.ClickButton(CZEPToolBoxDlg::kIdColor);
    box.ClickButton(CZEPToolBoxDlg::kIdColor); // cancelled: the colour stays
    // List positions are not the stored values: index 2 gives width 3 and index 1 gives pen style
    // 2.
    EXPECT_EQ(style.penWidth, 3);
    EXPECT_EQ(style.penStyle, 2);
    EXPECT_EQ(style.color, 0x00FF00);
    SaveSnapshot(box, "tool_box_dlg.png");
    // The style is shared by the whole process, so it is put back to its defaults for the tests
    // that follow.
    StockGraph_Shared().toolStyle = ToolStyle{};
}

TEST_F(BoxesTest, TheEdgeBarIsATwoPixelStripAcrossThePaneAtThePointer) {
    CEdgeDlg bar;
    ASSERT_TRUE(bar.CreateModeless());
    bar.ShowAt(true, QRect(100, 200, 300, 50), 236);
    EXPECT_TRUE(bar.IsWindowVisible());
    // Left edge and width come from the pane and the top from the pointer's 236; the pane's own
    // top and height do not show in the result.
    EXPECT_EQ(bar.GetWindowRect(), QRect(100, 236, 300, 2));
    const QImage face = bar.GetWidget()->grab().toImage();
    // Pixel positions are relative to the bar, so row 1 is the lower of its two rows.
    EXPECT_EQ(face.pixelColor(150, 1), QColor(236, 233, 217));
    bar.ShowAt(false, {}, 0);
    EXPECT_FALSE(bar.IsWindowVisible());
}

} // namespace
} // namespace container_test
