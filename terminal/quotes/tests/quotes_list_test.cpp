/*
 * Tests the quote list as a widget inside a container window. Filling a page creates the rows,
 * dispatched ticks update the row data, and a refresh pass copies what changed into the visible
 * cells. Menu, mouse and drag actions leave as commands posted to the container, so tests wait for
 * them before reading them. Grid row 0 is the header, which puts entry n of `Codes` in grid row n
 * + 1. Colours and the user's selected codes are global state, which the fixture resets around the
 * tests.
 */
#include <QFontMetrics>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal/app/background_duties.h"
#include "terminal/quotes/market_pages.h"
#include "terminal/quotes/quotation_colours.h"
#include "terminal/quotes/quotation_list_ctrl.h"
#include "terminal/quotes/select_hy_dlg.h"
#include "terminal/quotes/user_selection.h"
#include "ui/recording_seam.h"
#include "ui/text.h"
#include "ui_fixture.h"

using namespace Qt::StringLiterals;

namespace quotes_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The other figures follow from the two prices. For 3499 and 3500 the high is 3504, the bid 3498
// and the ask 3500; the open interest change is 10230 whatever the prices.
TickRecord Tick(const char* code, double last, double pre) {
    return WholeTick(code, last, pre);
}

// The list with its context-menu handler in reach, as the window system calls it.
class TestList : public CZEPQuotationListCtrl {
public:
    using CZEPQuotationListCtrl::OnContextMenu;
};

class QuotesListTest : public QuotesUiTest {
protected:
    void SetUp() override {
        QuotesUiTest::SetUp();
        // The colour scheme and the user's codes are shared by the whole process. Without this
        // reset a scheme or a code left by one test would change the colours and lists of the
        // next.
        Quote_ResetColoursForTesting();
        g_userSelCodes.clear();
    }
    void TearDown() override {
        Quote_ResetColoursForTesting();
        QuotesUiTest::TearDown();
    }
    // Creates the list as a child of `container_`. The check is an EXPECT because an ASSERT can't
    // be used in a function that returns a value.
    std::unique_ptr<TestList> MakeList(const QRect& rect = QRect(3, 3, 1290, 550)) {
        auto list = std::make_unique<TestList>();
        EXPECT_EQ(list->Create(rect, &container_, 7), 1);
        return list;
    }
    static std::vector<std::string> Codes(const CZEPQuotationListCtrl& list) { return list.Rows().Codes(); }
    // Parent of the lists and receiver of their commands. As a fixture member it outlives the
    // lists, which the test bodies own.
    Container container_;
    ui::RecordingSeam seam_;
};

TEST_F(QuotesListTest, NewListShowsTheHeaderAloneAndSavesNothing) {
    auto list = MakeList();
    EXPECT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->GetColumnCount(), 22);
    EXPECT_EQ(list->GetItemText(0, 1), u"合约名称"_s);
    EXPECT_EQ(list->GetItemText(0, 21), u"更新时间"_s);
    EXPECT_EQ(list->GetItemFgColour(0, 3), ui::Rgb(0, 220, 220));
    EXPECT_EQ(list->GetColumnWidth(1), 135);
    EXPECT_EQ(list->GetColumnWidth(18), 130);
    Json::Value page(Json::objectValue);
    list->SaveContracts(page);
    EXPECT_FALSE(page.isMember("arryContract"));
}

TEST_F(QuotesListTest, MarketPageFillsRowsPublishesCodesAndRoundTripsItsPage) {
    auto list = MakeList();
    list->FillByMarket(u"上期所"_s);
    const std::vector<std::string> shfe = {"auZL",   "au2406", "au2412", "cuZL",   "cu2404", "cu2405", "rbZL",
                                           "rb2405", "rb2410", "ruZL",   "ru2405", "ru2409", "ru2501"};
    EXPECT_EQ(Codes(*list), shfe);
    // Thirteen contracts and the header.
    EXPECT_EQ(list->GetRowCount(), 14);
    EXPECT_EQ(UI_TakeQuoteListCodes(), shfe);
    // A row before its first tick.
    EXPECT_EQ(list->GetItemText(2, 0), u"↑"_s);
    // Grid row 2 is entry 1, au2406. Its two decimals already show in the 0.00 of the next check,
    // before any tick has come.
    EXPECT_EQ(list->GetItemText(2, 1), u"AU2406"_s);
    EXPECT_EQ(list->GetItemText(2, 3), u"0.00"_s);
    EXPECT_EQ(list->GetItemText(2, 10), u"--"_s);
    EXPECT_EQ(list->GetItemText(2, 17), u"元/克"_s);
    EXPECT_EQ(list->GetItemText(2, 20), u""_s);

    list->FillByMarket(u"火星"_s); // not a market page: unchanged
    EXPECT_EQ(Codes(*list), shfe);

    Json::Value page(Json::objectValue);
    list->SaveContracts(page);
    ASSERT_EQ(page["arryContract"].size(), shfe.size());
    EXPECT_EQ(page["arryContract"][1]["ZnCode"].asString(), "AU2406");
    EXPECT_EQ(page["arryContract"][1]["varietyName"].asString(), "黄金");
    EXPECT_EQ(page["arryContract"][1]["nDecimal"].asInt(), 2);
    auto copy = MakeList();
    copy->LoadContracts(page);
    copy->LoadContracts(page); // each code once
    EXPECT_EQ(Codes(*copy), shfe);
}

TEST_F(QuotesListTest, TicksRepaintOnlyTheCellsThatChanged) {
    auto list = MakeList();
    list->FillByMarket(u"大商所"_s); // iZL, mZL, m2405, m2409
    ASSERT_THAT(Codes(*list), ElementsAre("iZL", "mZL", "m2405", "m2409"));
    // The list repaints by itself after a tick, so this test waits once for the new text. Further
    // down it calls RefreshVisibleRows to make the moment of painting certain.
    Quote_DispatchTick(Tick("m2405", 3499, 3500));
    ASSERT_TRUE(ui::test::WaitUntil([&] { return list->GetItemText(3, 3) == u"3499"_s; }));
    EXPECT_EQ(list->GetItemText(3, 0), u"↓"_s);
    EXPECT_EQ(list->GetItemFgColour(3, 3), ui::Rgb(0, 210, 210));
    EXPECT_EQ(list->GetItemText(3, 10), u"-0.03%"_s);
    EXPECT_EQ(list->GetItemText(3, 12), u"10230"_s);
    EXPECT_EQ(list->GetItemText(3, 20), u"SHFE"_s);
    EXPECT_EQ(list->GetItemText(3, 21), u"11:00:00"_s);

    // mZL stands for m2405 and shows the same quote.
    EXPECT_EQ(list->GetItemText(2, 3), u"3499"_s);
    EXPECT_EQ(list->GetItemText(2, 2), u"mZL"_s);
    // The same tick again changes nothing; a new last price rewrites its own cells only, in both
    // rows: 最新, 涨跌 and 涨跌% (the direction and the other prices stay).
    const std::uint64_t before = list->CellsWritten();
    Quote_DispatchTick(Tick("m2405", 3499, 3500));
    list->RefreshVisibleRows();
    EXPECT_EQ(list->CellsWritten(), before);
    // On its own this helper would lower the high to 3503, the bid to 3497 and the ask to 3499.
    // The next three lines put back the earlier values, so that the last price and the two changes
    // derived from it are all that differ.
    TickRecord next = Tick("m2405", 3498, 3500);
    next.high = 3504; // as before
    next.bidPrice[0] = 3498;
    next.askPrice[0] = 3500;
    Quote_DispatchTick(next);
    list->RefreshVisibleRows();
    // Three cells in each of two rows, m2405 and its continuous contract mZL, make six writes.
    EXPECT_EQ(list->CellsWritten(), before + 2 * 3);
    EXPECT_EQ(list->GetItemText(3, 9), u"-2"_s);
    EXPECT_EQ(list->GetItemText(2, 9), u"-2"_s);
    SaveSnapshot(*list, "quotes_list_light.png");
}

TEST_F(QuotesListTest, ARowScrolledIntoViewShowsTheTickItGotWhileHidden) {
    // Three rows high: the last rows of the market page lie below the window.
    auto list = MakeList(QRect(3, 3, 1290, 90));
    list->FillByMarket(u"上期所"_s);
    const int last = list->GetRowCount() - 1; // ru2501
    ASSERT_EQ(Codes(*list).back(), "ru2501");
    Quote_DispatchTick(Tick("ru2501", 15005, 15000));
    // A hidden row isn't painted, and neither pass may count its tick as shown. Otherwise the row
    // would still read 0 after it is scrolled into view.
    list->RefreshVisibleRows();
    list->RefreshVisibleRows(); // nothing new: a pass that does nothing
    EXPECT_EQ(list->GetItemText(last, 3), u"0"_s);
    list->EnsureVisible(last, 3);
    list->RefreshVisibleRows();
    EXPECT_EQ(list->GetItemText(last, 3), u"15005"_s);
}

TEST_F(QuotesListTest, AColumnGrowsToAFigureTooWideForIt) {
    auto list = MakeList();
    list->FillByMarket(u"大商所"_s);
    TickRecord tick = Tick("m2405", 3499, 3500);
    // Twelve digits, wider than the volume column starts out.
    tick.volume = 123456789012;
    Quote_DispatchTick(tick);
    list->RefreshVisibleRows();
    ASSERT_EQ(list->GetItemText(3, 8), u"123456789012"_s);
    // The needed width depends on the font in use, so it is measured here, and the check accepts
    // anything at least as wide as the text with its padding.
    EXPECT_GE(list->GetColumnWidth(8), QFontMetrics(list->GetFont()).horizontalAdvance(u"123456789012"_s) +
                                           CZEPQuotationListCtrl::kCellPadding);
    EXPECT_EQ(list->GetColumnWidth(3), 70); // "3499" fits as it was
}

TEST_F(QuotesListTest, AnotherSchemeRecoloursEveryVisibleListAtItsRefresh) {
    auto shown = MakeList(QRect(3, 3, 640, 270));
    auto hidden = MakeList(QRect(3, 280, 640, 270));
    shown->FillByMarket(u"郑商所"_s);
    hidden->FillByMarket(u"郑商所"_s);
    hidden->ShowWindow(ui::SW_HIDE);
    // Loading a scheme changes the shared colours; a list takes them over at its next refresh. A
    // hidden list skips that refresh and must catch up once it is shown again.
    UI_LoadQuotationColours(std::string(SUITE_OUT_DIR) + "/config/colorScheme2.ini");
    // Read after the load, so this is the new scheme's header colour.
    const ui::ColorRef header = Quote_Colours().m_header;
    shown->RefreshVisibleRows();
    hidden->RefreshVisibleRows();
    EXPECT_EQ(shown->GetItemFgColour(0, 1), header);
    EXPECT_EQ(shown->GetItemFgColour(1, 1), Quote_Colours().m_text1);
    EXPECT_NE(hidden->GetItemFgColour(0, 1), header);
    hidden->ShowWindow(ui::SW_SHOW);
    hidden->RefreshVisibleRows();
    EXPECT_EQ(hidden->GetItemFgColour(0, 1), header);
}

TEST_F(QuotesListTest, UserSelectionPageAddsAndDeletesThroughUserSelJson) {
    auto market = MakeList();
    market->FillByMarket(u"中金所"_s); // IFZL, IF2404, IF2405, IF2406, T2406, T2409
    // The range is given as top row, left column, bottom row, right column. Grid rows 2 to 3 are
    // IF2404 and IF2405.
    market->SetSelectedRange(2, 2, 3, 21);
    market->AddToUserSel();
    market->AddToUserSel(); // listed once
    EXPECT_THAT(g_userSelCodes, ElementsAre("IF2404", "IF2405"));
    g_userSelCodes.push_back("T2409");
    g_userSelCodes.push_back("IF2404"); // an old file may list a code twice
    UI_SaveUserSel();
    // Emptied before loading, so the codes that come back can have come from the saved file alone.
    g_userSelCodes.clear();
    UI_LoadUserSel();

    auto mine = MakeList();
    mine->FillByMarket(QString::fromUtf16(kUserSelPageName));
    EXPECT_TRUE(mine->IsUserSelPage());
    EXPECT_THAT(Codes(*mine), ElementsAre("IF2404", "IF2405", "T2409"));
    // Rows 1 and 2 are IF2404 and IF2405. The deletion also reaches the stored selection, and both
    // copies of IF2404 go: after the reload T2409 is all that remains.
    mine->SetSelectedRange(1, 2, 2, 21);
    mine->DeleteContracts();
    EXPECT_THAT(Codes(*mine), ElementsAre("T2409"));
    g_userSelCodes.clear();
    UI_LoadUserSel();
    EXPECT_THAT(g_userSelCodes, ElementsAre("T2409"));

    // Grid rows 2 to 4 are the three dated IF contracts, so IFZL and the two T contracts stay.
    market->SetSelectedRange(2, 2, 4, 21); // not the user page: the list only
    market->DeleteContracts();
    EXPECT_THAT(Codes(*market), ElementsAre("IFZL", "T2406", "T2409"));
    EXPECT_EQ(market->GetRowCount(), 4);
}

TEST_F(QuotesListTest, MenuMouseAndDragSendTheirTextCommands) {
    auto list = MakeList();
    list->FillByMarket(u"香港恒指HKEX"_s);
    ui::test::ProcessEvents();
    const QRect row1 = list->GetCellRect(1, 3);
    const QPoint below(row1.center().x(), 500); // under the last row

    // The answer has to be in place before the menu opens, because the seam supplies it as the
    // user's choice.
    seam_.AnswerMenu(30101);
    list->OnContextMenu(list->ClientToScreen(row1.center()));
    // Commands are posted, not sent, so they arrive while events are processed. The container's
    // list is emptied before each new group of actions so that the counts start from zero.
    ASSERT_TRUE(ui::test::WaitUntil([&] { return container_.commands.size() >= 2; }));
    EXPECT_THAT(container_.Texts(), ElementsAre(u"|SWND_POINT"_s, u"New|SWND"_s));
    const auto menus = seam_.RecordsOf(ui::SeamRecord::Kind::Menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_TRUE(menus[0].text.contains(u"选择合约"_s));
    container_.commands.clear();

    list->OnCommand(30102, 0);
    list->OnCommand(31101, 0);
    list->OnCommand(30801, 0);
    list->OnCommand(30601, 0);
    ASSERT_TRUE(ui::test::WaitUntil([&] { return container_.commands.size() >= 3; }));
    EXPECT_EQ(container_.commands[0].msg, kMsgChartText.number);
    EXPECT_THAT(container_.Texts(), ElementsAre(u"Template|SWND"_s, u"White|SWND"_s, u"Save|SWND"_s));
    container_.commands.clear();

    // A double click on empty space posts DBCLK, one on a row posts that row's code with
    // ENTERGRAPH. Each is preceded by a SWND_POINT.
    ui::test::DoubleClick(*list, below);
    ui::test::DoubleClick(*list, row1.center());
    std::vector<QString> doubles;
    ASSERT_TRUE(ui::test::WaitUntil([&] {
        // The condition runs again at each poll, so the texts gathered by the previous round must
        // go first or they would be counted twice.
        doubles.clear();
        for (const QString& text : container_.Texts())
            if (text != u"BUTTON_DOWN|"_s) doubles.push_back(text);
        return doubles.size() >= 4;
    }));
    EXPECT_THAT(doubles,
                ElementsAre(u"|SWND_POINT"_s, u"DBCLK|SWND"_s, u"|SWND_POINT"_s, u"HSIZL|ENTERGRAPH"_s));
    const auto point =
        std::find_if(container_.commands.begin(), container_.commands.end(),
                     [](const Container::Received& r) { return r.command.lText == u"SWND_POINT"_s; });
    // The first SWND_POINT belongs to the click under the rows. Its point is in the container's
    // coordinates: with the list placed at (3, 3), y 500 becomes 503.
    EXPECT_EQ(point->command.point, list->GetRectInParent().topLeft() + below);
    container_.commands.clear();

    // A drag released inside posts nothing; released outside after 6 pixels it posts the drop.
    using ui::test::Mouse;
    ui::test::SendMouse(*list, Mouse::LeftDown, row1.center());
    ui::test::SendMouse(*list, Mouse::Move, row1.center() + QPoint(0, 100));
    ui::test::SendMouse(*list, Mouse::LeftUp, row1.center() + QPoint(0, 100));
    ui::test::SendMouse(*list, Mouse::LeftDown, row1.center());
    ui::test::SendMouse(*list, Mouse::Move, row1.center() + QPoint(6, 0));
    ui::test::SendMouse(*list, Mouse::LeftUp, QPoint(-20, row1.center().y()));
    ASSERT_TRUE(ui::test::WaitUntil([&] {
        return std::any_of(container_.commands.begin(), container_.commands.end(),
                           [](const Container::Received& r) { return r.command.lText == u"MODIFYGRAPH"_s; });
    }));
    // Counts over both drags, since the commands were cleared before the first. A drop posted by
    // the release inside the list would make this two.
    int drops = 0;
    for (const auto& r : container_.commands)
        if (r.command.lText == u"MODIFYGRAPH"_s) {
            ++drops;
            EXPECT_EQ(r.command.window, list->GetSafeHwnd());
        }
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(list->GetDraggedCode(), "HSIZL");
}

TEST_F(QuotesListTest, ChosenContractsRebuildTheRows) {
    auto list = MakeList();
    list->FillByMarket(u"中金所"_s);
    // Queued before SelectContracts opens the dialog. The lambda plays the user and its return
    // value becomes the modal result; the cast relies on that dialog being the market picker.
    seam_.AnswerModal([](ui::Dialog& d) {
        auto& picker = static_cast<CSelectHYDlg&>(d);
        // The picker opens with the six contracts of the page as its chosen list.
        EXPECT_EQ(picker.Chosen().GetCount(), 6);
        picker.ClickButton(CSelectHYDlg::kIdClear);
        // The search selects au2406 among the candidates, so Add has something to take after the
        // list was cleared.
        picker.SearchContracts("au");
        picker.ClickButton(CSelectHYDlg::kIdAdd);
        picker.ClickButton(ui::IDOK);
        return ui::IDOK;
    });
    list->SelectContracts();
    EXPECT_THAT(Codes(*list), ElementsAre("au2406"));
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_THAT(UI_TakeQuoteListCodes(), ElementsAre("au2406"));

    // A cancelled picker leaves the rows as the last confirmed choice set them.
    seam_.AnswerModal([](ui::Dialog&) { return ui::IDCANCEL; });
    list->SelectContracts();
    EXPECT_THAT(Codes(*list), ElementsAre("au2406"));
}

TEST_F(QuotesListTest, DarkSchemePageForAPerson) {
    // Loaded before the list is created, so the list is built in the dark colours.
    UI_LoadQuotationColours(std::string(SUITE_OUT_DIR) + "/config/colorScheme1.ini");
    auto list = MakeList();
    list->FillByMarket(u"上期所"_s);
    struct Quote {
        const char* code;
        double last, pre;
    };
    // Rising and falling prices are mixed so that the picture shows both colours: au2406 is above
    // its settlement, au2412 below. The continuous contracts get no tick here and show those of
    // their main contracts.
    const Quote quotes[] = {{"au2406", 480.52, 478.10}, {"au2412", 485.30, 486.00}, {"cu2404", 71250, 70980},
                            {"cu2405", 71380, 71420},   {"rb2405", 3509, 3498},     {"rb2410", 3562, 3570},
                            {"ru2405", 13885, 13820},   {"ru2409", 14060, 14100},   {"ru2501", 14540, 14490}};
    for (const Quote& q : quotes)
        Quote_DispatchTick(Tick(q.code, q.last, q.pre));
    // Grid row 8 is rb2405, so the picture also shows a selected row.
    list->SetSelectedRange(8, 2, 8, 21);
    list->RefreshVisibleRows();
    ui::test::ProcessEvents(50);
    SaveSnapshot(*list, "quotes_list_dark.png");
    EXPECT_EQ(list->GetItemText(8, 3), u"3509"_s);
    EXPECT_EQ(list->GetItemText(2, 3), u"480.52"_s);
}

} // namespace
} // namespace quotes_test
