/*
 * Checks the chart's context menu and the commands behind it: which items appear, where each
 * command goes and what it changes. Menus are built by BuildContextMenu() and turned into lists of
 * text for comparison, while commands are sent straight to RunCommand() or, in one test, through a
 * right click. Depending on the command the effect shows in the chart's own state, in the texts
 * recorded by owner_ and main_, or in a dialog answered through the seam. What lies under the
 * pointer is set through the graph's hover fields, which the menu and several commands read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "charts/dialogs/line_order_dlgs.h"
#include "charts/dialogs/tool_box_dlg.h"
#include "charts/kline/line_order_store.h"
#include "container_fixture.h"
#include "ui/controls.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace container_test {
namespace {

// The items of a menu: "id text" (with " *" when checked), "-" for a separator, "> text" for a popup.
std::vector<std::string> Items(const ui::Menu& menu) {
    std::vector<std::string> items;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        const ui::MenuItemInfo& item = *menu.GetItem(i);
        // Separators are tested first and popups are told by their submenu, so an id is printed
        // only for plain commands.
        if (item.flags & ui::MF_SEPARATOR)
            items.push_back("-");
        else if (item.submenu != nullptr)
            items.push_back("> " + ui::Text_ToGbk(item.text));
        else
            items.push_back(std::to_string(item.id) + " " + ui::Text_ToGbk(item.text) +
                            ((item.flags & ui::MF_CHECKED) ? " *" : ""));
    }
    return items;
}

// Searches this level only; a nested popup takes one call for each level. The result is null when
// the text is not found, and most callers dereference it at once.
const ui::Menu* Popup(const ui::Menu& menu, const char* text) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (menu.GetItem(i)->submenu != nullptr && ui::Text_ToGbk(menu.GetItem(i)->text) == text)
            return menu.GetItem(i)->submenu;
    return nullptr;
}

// The menu id of a catalogue entry: 20000 + 1000 × group + entry.
int MenuId(const CZEPCustomGraph& chart, const char* displayName) {
    // The cast is needed because the catalogue is reached through a non-const accessor; nothing in
    // it is changed here.
    auto& groups = const_cast<CZEPCustomGraph&>(chart).IndicatorSettings().Catalogue();
    // Entry 1 of group 1 gives 20000 + 1000 × 1 + 1 = 21001, the id under which the popup test
    // finds MA.
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t e = 0; e < groups[g].list.size(); ++e)
            if (groups[g].list[e].displayName == displayName) return 20000 + 1000 * int(g) + int(e);
    // No command id is negative here, so a caller can tell a missing name from the first entry,
    // 20000.
    return -1;
}

// The page part every full menu starts with.
const std::vector<std::string> kPageItems = {"10105 交易此合约", "10502 加入自选", "-", "10101 新建页面",
                                             "10102 新建多屏模板页面"};
const std::vector<std::string> kInsertItems = {"> 插入窗口", "> 插入内容", "10401 关闭窗口", "-",
                                               "10501 选择合约"};

// Strings the shared parts together in the given order, so that each expected menu only spells out
// what is its own.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class MenuTest : public ContainerTest {
protected:
    // The catalogue is loaded explicitly, since the indicator popups and MenuId() take their
    // entries from it.
    CZEPCustomGraph& KlineChart() {
        CZEPCustomGraph& chart = NewChart();
        chart.ApplyLayout(FixtureJson("kline_page.json"), "rb2405");
        chart.IndicatorSettings().ReloadCatalogue();
        return chart;
    }
};

// Runs one chart through combinations of mode and hover target. An empty spot gives the full menu
// in mode 0 and a short one in mode 1, while a drawing or a line order gives the same small menu
// in both.
TEST_F(MenuTest, TheItemsFollowTheModeTheGraphTypeAndWhatLiesUnderThePointer) {
    // The star on 11801 comes from the page fixture, which has the quotation panel switched on.
    const auto full =
        Join({kPageItems,
              {"10106 关闭页面", "-"},
              kInsertItems,
              {"> 策略与指标", "10801 设置指标参数", "11001 画线工具", "11101 画线下单", "11401 删除副图窗口",
               "11501 指标管理库", "-", "10103 一键多合约", "10104 一键多周期", "-", "11801 显示盘口 *",
               "11901 坐标反转", "-", "12201 经典黑", "12301 时尚白"}});
    const std::vector<std::string> tool = {"-", "50401 删除画线"};
    const std::vector<std::string> order = {"-", "60402 画线属性", "60401 删除画线", "60403 全部删除"};
    const std::vector<std::string> indicator = {"40101 删除指标", "-", "40201 修改参数", "40301 修改公式"};
    const std::vector<std::string> playback = {"11101 画线下单", "11801 显示盘口 *", "11901 坐标反转", "-",
                                               "12201 经典黑",   "12301 时尚白"};
    struct Case {
        int mode, hover, operatorMode;
        std::vector<std::string> items;
    };
    // Columns are mode, hover kind, operator mode and the expected items. The signal and the
    // three-point tool stand for drawings in mode 0, the point tool in mode 1.
    const Case cases[] = {{0, kHoverNothing, 0, full},        {0, kHoverSignal, 0, tool},
                          {0, kHoverThreePointTool, 0, tool}, {0, kHoverDrawOrder, 0, order},
                          {0, kHoverIndicator, 3, indicator}, {1, kHoverNothing, 3, playback},
                          {1, kHoverPointTool, 0, tool},      {1, kHoverDrawOrder, 0, order}};
    CZEPCustomGraph& chart = KlineChart();
    for (const Case& c : cases) {
        // The chart is used again for each row, so all three inputs are set every time; a value
        // left from the row before would pick the wrong menu.
        chart.SetMode(c.mode);
        chart.Graph().hoverKind = c.hover;
        chart.Graph().m_OperatorMode = c.operatorMode;
        const auto menu = chart.BuildContextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Items(*menu), c.items) << "mode " << c.mode << " hover " << c.hover;
    }
    // Mode 2 has no context menu at all, and the caller gets a null pointer instead of an empty
    // menu.
    chart.SetMode(2);
    EXPECT_EQ(chart.BuildContextMenu(), nullptr);
}

// The time-share view has a shorter menu than the K-line view: no entry to close the page, to set
// parameters, to draw or to place line orders, none for several contracts or periods, and none for
// the colour schemes.
TEST_F(MenuTest, TheTimeShareMenuAndItsPopups) {
    CZEPCustomGraph& chart = NewChart();
    Json::Value layout = FixtureJson("empty_lists.json");
    layout["graphType"] = kGraphTimeShare;
    chart.ApplyLayout(layout, "rb2405");
    // Set by hand so that the star is seen on the axis entry, while the quotation entry goes
    // without one.
    chart.Graph().invertedAxis = true;
    const auto menu = chart.BuildContextMenu();
    EXPECT_EQ(Items(*menu), Join({kPageItems,
                                  {"-"},
                                  kInsertItems,
                                  {"> 技术指标", "11401 删除副图窗口", "11501 指标管理库", "-",
                                   "11801 显示盘口", "11901 坐标反转 *"}}));
    EXPECT_THAT(Items(*Popup(*menu, "插入窗口")),
                ElementsAre("10201 在上方", "10202 在下方", "10203 在左侧", "10204 在右侧"));
    EXPECT_THAT(Items(*Popup(*menu, "插入内容")), ElementsAre("10301 报价列表", "10302 K线图表"));

    // One popup per catalogue group; entry e of group g is 20000 + 1000 g + e.
    const ui::Menu& groups = *Popup(*menu, "技术指标");
    EXPECT_THAT(Items(groups), ElementsAre("> K线指标", "> 趋势指标", "> 摆动指标", "> 量仓指标",
                                           "> 下载的策略", "> 自编的策略"));
    EXPECT_THAT(Items(*Popup(groups, "K线指标")), ElementsAre("20000 K线"));
    const auto trend = Items(*Popup(groups, "趋势指标"));
    EXPECT_EQ(trend.front(), "21000 Avgline");
    EXPECT_THAT(trend, testing::Contains("21001 MA     移动平均线组合"));
    // The short name is padded to seven characters in front of the description: "MA" gets five
    // spaces, while "Intline" fills the width and gets none. The menu text can therefore differ
    // from the display name that MenuId() compares.
    EXPECT_THAT(Items(*Popup(groups, "量仓指标")), ElementsAre("23000 Intline持仓量指标"));
}

// Each of these commands becomes one text for the owner, a tag and a value parted by "|". Trading
// and adding to the user's list carry the chart's contract code, the others a fixed word.
TEST_F(MenuTest, PageWindowAndTradingCommandsGoToTheOwner) {
    CZEPCustomGraph& chart = KlineChart();
    const std::pair<int, const char16_t*> cases[] = {{kCmdNewPage, u"SWND|New"},
                                                     {kCmdTemplatePage, u"SWND|Template"},
                                                     {kCmdMultiContract, u"SWND|MutilContract"},
                                                     {kCmdMultiCycle, u"SWND|MutilCycle"},
                                                     {kCmdClosePage, u"SWND|CloseWorkSpace"},
                                                     {kCmdInsertTop, u"SWND|Top"},
                                                     {kCmdInsertBottom, u"SWND|Bottom"},
                                                     {kCmdInsertLeft, u"SWND|Left"},
                                                     {kCmdInsertRight, u"SWND|Right"},
                                                     {kCmdAddList, u"SWND|AddList"},
                                                     {kCmdAddGraph, u"SWND|AddGraph"},
                                                     {kCmdCloseWindow, u"SWND|CloseSplitter"},
                                                     {kCmdSave, u"SWND|Save"},
                                                     {kCmdBlack, u"SWND|Black"},
                                                     {kCmdWhite, u"SWND|White"},
                                                     {kCmdTradeContract, u"TRADER_MSG|rb2405"},
                                                     {kCmdAddUserContract, u"ADDUSERMSG_MSG|rb2405"}};
    for (const auto& [id, text] : cases) {
        // Emptied for each command, so that the single element expected below can only come from
        // this one.
        owner_.commands.clear();
        chart.RunCommand(id);
        // The text may arrive after RunCommand() has returned. The result of the wait is not
        // looked at: after a timeout the list is still empty and the next check fails.
        ui::test::WaitUntil([&] { return !owner_.commands.empty(); });
        EXPECT_THAT(owner_.commands, ElementsAre(QString::fromUtf16(text))) << id;
    }
    // The view toggles act on the chart itself.
    chart.RunCommand(kCmdQuotation);
    chart.RunCommand(kCmdInvertAxis);
    // The page fixture starts with the panel shown and the axis upright, so one call of each
    // toggle turns them to the opposite.
    EXPECT_FALSE(chart.Graph().showQuotation);
    EXPECT_TRUE(chart.Graph().invertedAxis);
}

// Follows a right click all the way: the owner first learns the point, then the menu opens, then
// the chosen command is sent. The same chart is then tried with the menu key and with a double
// click.
TEST_F(MenuTest, ARightClickSendsThePointThenRunsTheChosenCommand) {
    ui::Wnd page;
    // Page and chart both sit away from the origin, so screen, page and client coordinates of one
    // point all differ and a mix-up would show.
    page.Create({}, ui::WS_VISIBLE, QRect(40, 40, 960, 600), nullptr);
    auto& chart = *charts_.emplace_back(std::make_unique<CZEPCustomGraph>());
    chart.Create({}, ui::WS_VISIBLE, QRect(10, 20, 900, 520), &page);
    chart.SetGraphOwner(&owner_);
    chart.ApplyLayout(FixtureJson("kline_page.json"), "rb2405");
    LoadBars(chart, CZEPCustomGraph::kKindPlayback);
    Paint(chart);

    // The menu as a person sees it, with the group popup open beside it.
    struct PictureSeam : ui::RecordingSeam {
        // Only adds the picture and then hands over to the recording seam, which still records the
        // menu and gives the scripted answer.
        int TrackPopupMenu(ui::Menu& menu, const QPoint& at, ui::Wnd* owner) override {
            const QImage main = menu.Render(-1);
            const ui::Menu* groups = Popup(menu, "策略与指标");
            // Without the popup the side image is empty and has width 0, so the picture is just
            // the main menu.
            QImage side = groups != nullptr ? const_cast<ui::Menu*>(groups)->Render(1) : QImage();
            QImage both(main.width() + side.width(), std::max(main.height(), side.height()),
                        QImage::Format_RGB32);
            both.fill(Qt::white);
            QPainter dc(&both);
            dc.drawImage(0, 0, main);
            dc.drawImage(main.width(), 0, side);
            dc.end();
            both.save(QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots/chart_context_menu.png"_s);
            return RecordingSeam::TrackPopupMenu(menu, at, owner);
        }
    } seam;
    // The answer has to be in place before the click, because the menu asks for it as soon as it
    // opens.
    seam.AnswerMenu(kCmdNewPage);
    // The press and release, then the context-menu event the system makes of them.
    const QPoint at(100, 100);
    ui::test::RightClick(chart, at);
    // Sent by hand, since the simulated click does not bring the system's context-menu event with
    // it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, chart.ClientToScreen(at));
    QCoreApplication::sendEvent(chart.GetWidget(), &click);
    ui::test::WaitUntil([&] { return !owner_.commands.empty(); });
    // One menu only, although both the click and the context-menu event were delivered.
    ASSERT_EQ(seam.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 1u);
    // In the owner's window coordinates (its window rectangle, frame included).
    const QPoint pageOrigin = page.GetWindowRect().topLeft();
    // With no frame on either window the point would be (10 + 100, 20 + 100) = (110, 120).
    EXPECT_THAT(owner_.points, ElementsAre(chart.ClientToScreen(at) - pageOrigin));
    EXPECT_THAT(owner_.commands, ElementsAre(u"SWND|New"_s));
    EXPECT_EQ(chart.Graph().pressPoint, (ChartPoint{100, 100}));

    // The menu key while a drawing tool is armed: no menu, no point.
    chart.ArmTool(kToolHorizontalLine);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(50, 50), chart.ClientToScreen(QPoint(50, 50)));
    QCoreApplication::sendEvent(chart.GetWidget(), &key);
    // Nothing is expected, so there is no condition to wait for; the queue is worked off before
    // checking that the counts have not moved.
    ui::test::ProcessEvents();
    EXPECT_EQ(seam.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 1u);
    EXPECT_EQ(owner_.points.size(), 1u);

    // A double click: the point, then "DBCLK".
    chart.ArmTool(kToolNone);
    ui::test::DoubleClick(chart, QPoint(30, 40));
    ui::test::WaitUntil([&] { return owner_.points.size() == 2; });
    // The wait ends as soon as the point is there, and the command follows it, so the queue is run
    // once more.
    ui::test::ProcessEvents();
    EXPECT_EQ(owner_.points.back(), chart.ClientToScreen(QPoint(30, 40)) - pageOrigin);
    EXPECT_EQ(owner_.commands.back(), u"SWND|DBCLK"_s);
    SaveSnapshot(page, "chart_container_page.png");
    // As "page" is a local window, its child charts have to be destroyed before it goes out of
    // scope.
    charts_.clear();
}

class IndicatorMenuTest : public MenuTest {};

// Fills a chart until no area is left. Every added Deviline opens an area of its own, while K-line
// and MA both lie in area 0, so ten indicators fit before the limit is met.
TEST_F(IndicatorMenuTest, IndicatorsAreAddedUpToTheEighthAreaThenRefused) {
    CZEPCustomGraph& chart = NewChart(QRect(0, 0, 900, 900));
    chart.ApplyLayout(FixtureJson("empty_lists.json"), "rb2405");
    chart.IndicatorSettings().ReloadCatalogue();
    const int deviline = MenuId(chart, "Deviline 乖离率指标");
    const int average = MenuId(chart, "MA 移动平均线组合");
    // MenuId() gives -1 for a name it does not find; this stops the test before such a value is
    // run as a command.
    ASSERT_GE(deviline, 20000);
    chart.RunCommand(MenuId(chart, "K线"));
    chart.RunCommand(average); // the main area
    for (int i = 0; i < 8; ++i)
        chart.RunCommand(deviline);
    EXPECT_THAT(Areas(chart.IndicatorList()), ElementsAre(0, 0, 1, 2, 3, 4, 5, 6, 7, 8));
    for (const IndicatorInfo* info : chart.IndicatorList())
        EXPECT_EQ(Binding(*info), std::make_pair(std::string("rb2405"), 60)) << info->chName;
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());

    chart.RunCommand(deviline);
    chart.RunCommand(average); // refused too: the check counts areas
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"添加指标达到极限！"_s, u"添加指标达到极限！"_s));
    // 2 in the main area + 8 below = 10. The engine's count on the next line must agree, so a
    // refused indicator leaves nothing running there.
    EXPECT_EQ(chart.IndicatorList().size(), 10u);
    EXPECT_EQ(Pm_LivePositions(chart.View()).size(), 10u);

    // The recalculation gave every indicator the store's bars.
    Paint(chart);
    EXPECT_EQ(chart.Graph().barCount, WalkStore::kBars);
    SaveSnapshot(chart, "chart_container_eight_areas.png");
}

// Deletes areas by the press point and then one indicator by selection. After each step the areas
// left must be numbered without a gap, in the order of the list.
TEST_F(IndicatorMenuTest, DeletingAnAreaRemovesItsIndicatorsAndRenumbersTheRest) {
    CZEPCustomGraph& chart = NewChart(QRect(0, 0, 900, 700));
    chart.ApplyLayout(FixtureJson("empty_lists.json"), "rb2405");
    chart.IndicatorSettings().ReloadCatalogue();
    CStockGraph& g = chart.Graph();
    chart.RunCommand(kCmdDeleteArea); // nothing to delete
    EXPECT_TRUE(chart.IndicatorList().empty());
    chart.RunCommand(MenuId(chart, "K线"));
    for (const char* name : {"Deviline 乖离率指标", "Triavg 三重指数平滑移动平均线", "Intline 持仓量指标",
                             "Deviline 乖离率指标"})
        chart.RunCommand(MenuId(chart, name));
    ASSERT_THAT(Areas(chart.IndicatorList()), ElementsAre(0, 1, 2, 3, 4));
    // Area 0 has its own rectangle and area n is element n - 1 of the array. Painting comes first
    // because a deletion changes the layout, and the rectangles would otherwise be those of the
    // old one.
    const auto pressAt = [&](int area) {
        Paint(chart);
        const ChartRect& r = area == 0 ? g.mainArea : g.areas[static_cast<std::size_t>(area - 1)];
        g.pressPoint = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        g.hasPressPoint = true;
    };
    pressAt(0); // the main area: the last indicator area goes
    chart.RunCommand(kCmdDeleteArea);
    EXPECT_THAT(
        ChNames(chart.IndicatorList()),
        ElementsAre("K线", "Deviline 乖离率指标", "Triavg 三重指数平滑移动平均线", "Intline 持仓量指标"));
    // Area 2 holds Triavg. With it gone, Intline moves up from area 3 to area 2.
    pressAt(2);
    chart.RunCommand(kCmdDeleteArea);
    EXPECT_THAT(ChNames(chart.IndicatorList()),
                ElementsAre("K线", "Deviline 乖离率指标", "Intline 持仓量指标"));
    EXPECT_THAT(Areas(chart.IndicatorList()), ElementsAre(0, 1, 2));
    EXPECT_EQ(Pm_LivePositions(chart.View()).size(), 3u);

    // The selected indicator goes on its own.
    g.hoverKind = kHoverIndicator;
    // Points into the chart's own list. Entry 1 is Deviline, so Intline drops from area 2 to area
    // 1 once it is gone.
    g.selectedIndicator = chart.IndicatorList()[1];
    chart.RunCommand(kCmdDeleteIndicator);
    EXPECT_THAT(ChNames(chart.IndicatorList()), ElementsAre("K线", "Intline 持仓量指标"));
    EXPECT_THAT(Areas(chart.IndicatorList()), ElementsAre(0, 1));
}

TEST_F(MenuTest, FormulaEditingWithoutTheEditorTellsTheUser) {
    CZEPCustomGraph& chart = KlineChart();
    // The command acts on the indicator under the pointer, here MA, so both the hover kind and the
    // selection are set. No editor is installed in this test, and the user gets a message instead.
    chart.Graph().hoverKind = kHoverIndicator;
    chart.Graph().selectedIndicator = chart.IndicatorList()[1];
    chart.RunCommand(kCmdModifyFormula);
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"打开策略编辑器失败 !"_s));
}

// Opening the properties sends a pause line with the order's old values. Closing with OK sends a
// modified restart, closing with cancel a plain restart, so the order does not stay paused either
// way.
TEST_F(MenuTest, LineOrderPropertiesPauseTheOrderAndResumeItChangedOrNot) {
    CZEPCustomGraph& chart = KlineChart();
    CStockGraph& g = chart.Graph();
    // Both are set by hand and shape the texts below: prices have two decimals, and one step of
    // the spin button is 0.2.
    g.tickSize = 0.2;
    g.nDot = 2;
    CodeLineOrders set;
    set.code = "rb2405";
    LineOrder order;
    order.kind = 4;
    order.price = 3500;
    order.volume = 2;
    order.orderRef = 77;
    order.active = 1;
    set.orders.push_back(order);
    // The graph holds a plain pointer to this local set, which is why it is put back to null at
    // the end of the test.
    g.lineOrders = &set;
    g.hoverKind = kHoverDrawOrder;
    g.hoverIndex = 0;

    seam_.AnswerModal([](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CModifyDrawOrderLineParDlg::kIdDirection), u"买_止盈"_s);
        EXPECT_EQ(d.GetDlgItemText(CModifyDrawOrderLineParDlg::kIdPrice), u"3500.00"_s);
        // One step up takes the price from 3500.00 to 3500.20, which is the price in the second
        // line sent.
        d.GetItem<ui::SpinButton>(CModifyDrawOrderLineParDlg::kIdPriceSpin)->Step(1);
        d.SetDlgItemText(CModifyDrawOrderLineParDlg::kIdLots, u"5"_s);
        SaveSnapshot(d, "line_order_properties_dlg.png");
        d.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    chart.RunCommand(kCmdLineOrderProperties);
    EXPECT_THAT(main_.lines,
                ElementsAre(u"LINE_ORDER_PASE|4|3500.00|2|2"_s, u"LINE_ORDER_MODIFY_PLAY|4|3500.20|5|2"_s));
    // The order's active flag, 1 at the start, is 0 after the change, and the new price has been
    // stored in the set itself.
    EXPECT_EQ(set.orders[0].active, 0);
    EXPECT_DOUBLE_EQ(set.orders[0].price, 3500.2);

    main_.lines.clear();
    // Types a new price and then cancels. 3600.00 must reach neither the order nor the lines sent,
    // which carry 3500.20 and 5 lots from the first round.
    seam_.AnswerModal([](ui::Dialog& d) {
        d.SetDlgItemText(CModifyDrawOrderLineParDlg::kIdPrice, u"3600.00"_s);
        d.ClickButton(ui::IDCANCEL);
        return ui::IDCANCEL;
    });
    chart.RunCommand(kCmdLineOrderProperties);
    EXPECT_THAT(main_.lines,
                ElementsAre(u"LINE_ORDER_PASE|4|3500.20|5|2"_s, u"LINE_ORDER_PLAY|4|3500.20|5|2"_s));

    g.hoverKind = kHoverNothing; // nothing under the pointer: nothing happens
    chart.RunCommand(kCmdLineOrderProperties);
    EXPECT_EQ(main_.lines.size(), 2u);
    // Clears the pointer before "set" goes out of scope, as the chart outlives this body.
    g.lineOrders = nullptr;
}

// The commands open the boxes. Calling the show functions again does not make new ones but hands
// back those already open, which is how the test gets hold of them to press their buttons.
TEST_F(MenuTest, TheBoxesAreShownOnceForTheProcessAndReportToTheMainWindow) {
    CZEPCustomGraph& chart = KlineChart();
    chart.RunCommand(kCmdToolBox);
    chart.RunCommand(kCmdDrawOrderBox);
    CZEPToolBoxDlg& tools = ToolBox_Show(&main_);
    CDrawOrderDlg& orders = DrawOrderBox_Show(&main_);
    EXPECT_TRUE(tools.IsWindowVisible());
    EXPECT_TRUE(orders.IsWindowVisible());
    EXPECT_EQ(&tools, &ToolBox_Show(&main_));
    tools.ClickButton(10202);
    orders.ClickButton(CDrawOrderDlg::kIdBuy);
    // The tool box reports a number and the order box a text, so the main window keeps them in two
    // separate lists.
    EXPECT_THAT(main_.codes, ElementsAre(12));
    EXPECT_THAT(main_.draws, ElementsAre(u"DRAWORDER|2|0.00|1|2"_s));
}

TEST_F(MenuTest, TheParameterDialogOpensOnTheSelectedIndicator) {
    CZEPCustomGraph& chart = KlineChart();
    chart.Graph().hoverKind = kHoverIndicator;
    chart.Graph().selectedIndicator = chart.IndicatorList()[2];
    // Declared outside the answer because the list box can only be read while the dialog is open,
    // and the text is compared after it has closed.
    QString selected;
    seam_.AnswerModal([&](ui::Dialog& d) {
        auto* list = d.GetItem<ui::ListBox>(1029);
        selected = list->GetText(list->GetCurSel());
        return ui::IDCANCEL;
    });
    // The selected indicator is the third in the list, so a dialog that simply opened on its first
    // entry would fail the check.
    chart.RunCommand(kCmdModifyParams);
    EXPECT_EQ(selected, u"Deviline 乖离率指标"_s);
}

} // namespace
} // namespace container_test
