/*
 * Builds two demonstration dialogs filled with fixed sample data: a gallery that shows the control
 * set side by side, and a small order form shown in a dark or a beige palette. Each dialog starts
 * from a constant template table that gives ids, kinds, texts and rectangles. The gallery's
 * constructor then binds member objects to some template items and creates further controls in
 * code, and its OnInitDialog fills them all in three steps. The order form sets its palette and
 * price stepping in the constructor and its starting values in OnInitDialog.
 */
#include "tools/gallery/gallery_window.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ui/controls.h"
#include "ui/gdi.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/tab_ctrl.h"
#include "ui/tree_ctrl.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// Values run on from 2001 in declaration order, so inserting an id shifts those after it. The two
// side radios must stay neighbours (2010 and 2011), because CheckRadioButton is given them as a
// first-to-last range.
enum : int {
    IDC_CODE_LABEL = 2001,
    IDC_CODE,
    IDC_LOTS_LABEL,
    IDC_LOTS,
    IDC_SPIN,
    IDC_PASSWORD_LABEL,
    IDC_PASSWORD,
    IDC_STOP_LOSS,
    IDC_TAKE_PROFIT,
    IDC_BUY_SIDE,
    IDC_SELL_SIDE,
    IDC_EXCHANGE,
    IDC_DATE,
    IDC_TIME,
    IDC_CONTRACTS,
    IDC_ACCOUNT_GROUP,
    IDC_TREE,
    IDC_REPORT,
    IDC_GRID,
    IDC_TABS,
    IDC_MENU_PICTURE,
    IDC_BUY,
    IDC_SELL,
    IDC_STRIP,
    IDC_MONEY,
};

// Row order matters: UDS_AUTOBUDDY pairs a spin with the control just before it, so IDC_SPIN must
// directly follow the IDC_LOTS edit. Rectangles are x, y, width, height; that edit covers x 75 to
// 135 and the spin starts at 135. The buy, sell, strip and money rows are only placeholders for
// position and id, since the GalleryDlg constructor attaches its own objects to them.
constexpr ControlSpec kControls[] = {
    {IDC_CODE_LABEL, ControlKind::Static, u"合约代码", {}, {10, 14, 60, 20}},
    {IDC_CODE, ControlKind::Edit, u"rb2405", {}, {75, 10, 150, 24}},
    {IDC_LOTS_LABEL, ControlKind::Static, u"固定手数", {}, {10, 44, 60, 20}},
    {IDC_LOTS, ControlKind::Edit, u"2", {}, {75, 40, 60, 24}, ES_NUMBER},
    {IDC_SPIN,
     ControlKind::Spin,
     u"",
     {},
     {135, 40, 16, 24},
     UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT},
    {IDC_PASSWORD_LABEL, ControlKind::Static, u"交易密码", {}, {10, 74, 60, 20}},
    {IDC_PASSWORD, ControlKind::Edit, u"secret", {}, {75, 70, 150, 24}, ES_PASSWORD},
    {IDC_STOP_LOSS, ControlKind::Check, u"止损", {}, {10, 100, 80, 22}},
    {IDC_TAKE_PROFIT, ControlKind::Check, u"止盈", {}, {95, 100, 80, 22}, BS_AUTO3STATE},
    {IDC_BUY_SIDE, ControlKind::Radio, u"买入", {}, {10, 126, 70, 22}, WS_GROUP},
    {IDC_SELL_SIDE, ControlKind::Radio, u"卖出", {}, {95, 126, 70, 22}},
    {IDC_EXCHANGE, ControlKind::Combo, u"", {}, {10, 154, 140, 24}},
    {IDC_DATE, ControlKind::DateTime, u"", {}, {160, 154, 140, 24}},
    {IDC_TIME, ControlKind::DateTime, u"", {}, {160, 184, 140, 24}, DTS_TIMEFORMAT},
    {IDC_CONTRACTS, ControlKind::List, u"", {}, {10, 184, 140, 100}},
    {IDC_ACCOUNT_GROUP, ControlKind::Group, u"账户与指标", {}, {10, 292, 290, 150}},
    {IDC_TREE, ControlKind::Tree, u"", {}, {20, 312, 130, 120}, TVS_HASBUTTONS | TVS_LINESATROOT},
    {IDC_REPORT, ControlKind::ListCtrl, u"", {}, {160, 312, 130, 120}},
    {IDC_GRID, ControlKind::Grid, u"", {}, {10, 452, 290, 160}},
    {IDC_TABS, ControlKind::Tab, u"", {}, {10, 620, 290, 26}},
    {IDC_MENU_PICTURE, ControlKind::Picture, u"", {}, {780, 10, 180, 160}},
    {IDC_BUY, ControlKind::Button, u"买入 开仓", {}, {320, 10, 90, 44}},
    {IDC_SELL, ControlKind::Button, u"卖出", {}, {420, 10, 90, 44}},
    {IDC_STRIP, ControlKind::Tab, u"", {}, {320, 64, 430, 26}},
    {IDC_MONEY, ControlKind::Custom, u"Curve", {}, {320, 440, 430, 250}},
    {IDOK, ControlKind::Button, u"确定", {}, {10, 760, 80, 28}, BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlKind::Button, u"取消", {}, {100, 760, 80, 28}},
};

constexpr DialogTemplate kTemplate{100, u"控件一览", {1280, 800}, kControls};

// The open and close radios must keep adjacent values (6009 and 6010), as they are passed to
// CheckRadioButton as the ends of a range.
enum : int {
    IDC_SAMPLE_CODE = 6001,
    IDC_SAMPLE_PRICE_LABEL,
    IDC_SAMPLE_PRICE,
    IDC_SAMPLE_PRICE_SPIN,
    IDC_SAMPLE_LOTS_LABEL,
    IDC_SAMPLE_LOTS,
    IDC_SAMPLE_LOTS_SPIN,
    IDC_SAMPLE_KIND,
    IDC_SAMPLE_OPEN,
    IDC_SAMPLE_CLOSE,
    IDC_SAMPLE_T1,
    IDC_SAMPLE_LIST,
};

// UDS_SETBUDDYINT is left out on purpose of the shared style: it makes a spin write its
// whole-number position into the edit, which suits the lots but would overwrite a decimal price.
// The lots row adds it; the price is stepped by the dialog's own handler.
constexpr unsigned kBuddySpin = UDS_AUTOBUDDY | UDS_ALIGNRIGHT;

// Each spin row must directly follow its edit, which UDS_AUTOBUDDY takes as the buddy. The edits
// cover x 55 to 155 and the spins 139 to 155, so a spin sits over the last 16 pixels of its edit.
constexpr ControlSpec kSampleControls[] = {
    {IDC_SAMPLE_CODE, ControlKind::Static, u"螺纹钢 rb2405", {}, {10, 10, 200, 16}},
    {IDC_SAMPLE_PRICE_LABEL, ControlKind::Static, u"价格", {}, {10, 38, 40, 16}},
    {IDC_SAMPLE_PRICE, ControlKind::Edit, u"3500.0", {}, {55, 34, 100, 22}},
    {IDC_SAMPLE_PRICE_SPIN, ControlKind::Spin, u"", {}, {139, 34, 16, 22}, kBuddySpin},
    {IDC_SAMPLE_LOTS_LABEL, ControlKind::Static, u"手数", {}, {10, 66, 40, 16}},
    {IDC_SAMPLE_LOTS, ControlKind::Edit, u"", {}, {55, 62, 100, 22}},
    {IDC_SAMPLE_LOTS_SPIN, ControlKind::Spin, u"", {}, {139, 62, 16, 22}, kBuddySpin | UDS_SETBUDDYINT},
    {IDC_SAMPLE_KIND, ControlKind::Combo, u"", {}, {165, 34, 125, 24}},
    {IDC_SAMPLE_OPEN, ControlKind::Radio, u"开仓", {}, {165, 64, 55, 20}, WS_GROUP},
    {IDC_SAMPLE_CLOSE, ControlKind::Radio, u"平仓", {}, {225, 64, 55, 20}},
    {IDC_SAMPLE_T1, ControlKind::Check, u"自动T+1", {}, {10, 92, 100, 20}},
    {IDC_SAMPLE_LIST, ControlKind::List, u"", {}, {10, 118, 280, 60}},
    {IDOK, ControlKind::Button, u"下单", {}, {130, 188, 75, 26}, BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlKind::Button, u"关闭", {}, {215, 188, 75, 26}},
};

constexpr DialogTemplate kSampleTemplate{6000, u"ZEP期货交易", {300, 224}, kSampleControls};

// Widths that hold each column's widest text (caption or cell) with a margin.
void FitColumns(ListCtrl& list, std::initializer_list<std::initializer_list<QString>> columns) {
    // The outer list is read in column order, the first entry being column 0. Only the texts
    // passed here are measured, not the cells of the list, so a caller that adds a longer cell
    // must pass it too. A widest text of 54 pixels gives a column of 70; an entry without texts
    // gives 16.
    const QFont font = list.GetFont();
    int col = 0;
    for (const auto& texts : columns) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, Gdi_TextExtent(font, text).width());
        list.SetColumnWidth(col++, width + 16);
    }
}

} // namespace

// Any scheme other than Dark takes the beige palette. The scheme is also kept, because OnCtlColor
// picks the contract line's colour from it later.
PaletteSampleDlg::PaletteSampleDlg(Scheme scheme, Wnd* parent)
    : Dialog(kSampleTemplate, parent), scheme_(scheme) {
    SetWindowPalette(scheme == Scheme::Dark ? Palette_Dark() : Palette_Beige());
    // The price lives only in the edit's text, so each step reads it, adds 0.2 per unit of delta
    // and writes it back: "3500.0" with a delta of 1 becomes "3500.2". Formatting to one decimal
    // stops binary rounding errors from building up over many steps. Text that is not a number
    // reads as 0, so the next step starts from there.
    MapNotify(IDC_SAMPLE_PRICE_SPIN, kUdnDeltaPos, [this](const SpinDelta& step) {
        const double price = GetDlgItemText(IDC_SAMPLE_PRICE).toDouble();
        SetDlgItemText(IDC_SAMPLE_PRICE, QString::number(price + step.delta * 0.2, 'f', 1));
        return 0;
    });
}

// Sets the starting state that the template cannot hold. The lots edit is empty in the template
// and gets its "2" from the spin's SetPos, through UDS_SETBUDDYINT.
bool PaletteSampleDlg::OnInitDialog() {
    // The range goes in before the position, so that the position is judged against 1 to 10000 and
    // not against the spin's default bounds.
    GetItem<SpinButton>(IDC_SAMPLE_LOTS_SPIN)->SetRange(1, 10000);
    GetItem<SpinButton>(IDC_SAMPLE_LOTS_SPIN)->SetPos(2);
    auto& kind = *GetItem<ComboBox>(IDC_SAMPLE_KIND);
    for (const char16_t* text : {u"  单向限价开平", u"  单向限价反手", u"  突破顺势开仓"})
        kind.AddString(QString::fromUtf16(text));
    kind.SetCurSel(0);
    CheckRadioButton(IDC_SAMPLE_OPEN, IDC_SAMPLE_CLOSE, IDC_SAMPLE_OPEN);
    auto& list = *GetItem<ListBox>(IDC_SAMPLE_LIST);
    list.AddString(u"卖一  3500.4   12"_s);
    list.AddString(u"买一  3500.2   30"_s);
    // Index 1 is the second line added, the bid at 3500.2.
    list.SetCurSel(1);
    return true;
}

// Overrides the colour of one static only, yellow on the dark palette and dark blue on the beige
// one, with CLR_DEFAULT as the second colour. Every other control gets an empty result.
CtlColors PaletteSampleDlg::OnCtlColor(Wnd& control, CtlColorKind kind) {
    // The contract line stands out as the order boxes' captions do.
    if (kind == CtlColorKind::Static && control.GetDlgCtrlID() == IDC_SAMPLE_CODE)
        return {scheme_ == Scheme::Dark ? Rgb(255, 255, 0) : Rgb(0, 0, 160), CLR_DEFAULT};
    return {};
}

// Binds the four placeholder rows of the template to member objects of richer classes, then
// creates the controls that the template does not list. The Fill methods use these members
// directly, so they must run after this.
GalleryDlg::GalleryDlg(Wnd* parent) : Dialog(kTemplate, parent) {
    SubclassDlgItem(IDC_BUY, buy_);
    SubclassDlgItem(IDC_SELL, sell_);
    SubclassDlgItem(IDC_STRIP, strip_);
    SubclassDlgItem(IDC_MONEY, money_);
    // The ids 3012 and 3021 of these two period buttons are the same as those of the matching
    // entries in the periods_ menu.
    minute_.Create(u"1分钟"_s, WS_VISIBLE | BS_OWNERDRAW, QRect(520, 10, 70, 24), this, 3012);
    day_.Create(u"日线"_s, WS_VISIBLE | BS_OWNERDRAW, QRect(595, 10, 70, 24), this, 3021);
    bordered_.Create(u"系统设置"_s, WS_VISIBLE | BS_OWNERDRAW, QRect(670, 10, 80, 24), this, 3042);
    listTabs_.Create({}, WS_VISIBLE, QRect(320, 100, 430, 200), this, 1001);
    // Both grids are children of listTabs_, so it has to be created before them, and their
    // rectangles are relative to it rather than to the dialog.
    positions_.Create({}, WS_VISIBLE, QRect(0, 0, 400, 160), &listTabs_, 11001);
    orders_.Create({}, WS_VISIBLE, QRect(0, 0, 400, 160), &listTabs_, 11002);
    // The bar lies in the gap between its neighbours: listTabs_ ends at y 300, the bar covers 303
    // to 309 and servers_ begins at 312, which leaves 3 pixels on either side.
    edge_.Create(u"ListEdge"_s, WS_VISIBLE, QRect(320, 303, 430, 6), this);
    servers_.Create({}, WS_VISIBLE, QRect(320, 312, 430, 120), this, 7301);
    trades_.Create({}, WS_VISIBLE, QRect(780, 330, 490, 300), this, 1000);
    logo_.Create({}, WS_VISIBLE, QRect(320, 700, 120, 36), this, 2005);
    notice_.Create({}, WS_VISIBLE, QRect(970, 10, 300, 310), this, 7402);
}

// The three steps touch separate sets of controls and pass nothing to each other.
bool GalleryDlg::OnInitDialog() {
    FillStandardControls();
    FillListPanel();
    FillCurves();
    return true;
}

// Fills the template's standard controls, the popup menu with its picture, and the notice panel.
// Rows and columns are set up before any cell text, since the text calls address cells by index.
void GalleryDlg::FillStandardControls() {
    CheckDlgButton(IDC_STOP_LOSS, BST_CHECKED);
    // The third state is available because the template gives this box BS_AUTO3STATE; the
    // stop-loss box beside it has no such style.
    CheckDlgButton(IDC_TAKE_PROFIT, BST_INDETERMINATE);
    CheckRadioButton(IDC_BUY_SIDE, IDC_SELL_SIDE, IDC_BUY_SIDE);
    auto& spin = *GetItem<SpinButton>(IDC_SPIN);
    spin.SetRange(1, 100);
    spin.SetPos(5);
    auto& exchange = *GetItem<ComboBox>(IDC_EXCHANGE);
    for (const QString& name : {u"上期所"_s, u"大商所"_s, u"郑商所"_s, u"中金所"_s})
        exchange.AddString(name);
    exchange.SetCurSel(0);
    // The stamp counts seconds since 1970 in UTC, where it falls at 08:00; 16:00 is the hour at
    // UTC+8.
    GetItem<DateTimeCtrl>(IDC_DATE)->SetTime(1704096000); // 2024-01-01 16:00
    GetItem<DateTimeCtrl>(IDC_TIME)->SetTime(1704096000 + 9 * 3600 + 30 * 60);
    auto& contracts = *GetItem<ListBox>(IDC_CONTRACTS);
    for (const QString& text :
         {u"螺纹钢    rb2405"_s, u"沪铜    cu2405"_s, u"豆粕    m2405"_s, u"白糖    SR405"_s})
        contracts.AddString(text);
    contracts.SetCurSel(1);

    auto& tree = *GetItem<TreeCtrl>(IDC_TREE);
    const HTREEITEM trend = tree.InsertItem(u"趋势指标"_s);
    tree.InsertItem(u"均线"_s, trend);
    tree.InsertItem(u"布林带"_s, trend);
    const HTREEITEM swing = tree.InsertItem(u"摆动指标"_s);
    tree.InsertItem(u"乖离率"_s, swing);
    // Expanding comes after the children are inserted, because an item without children has
    // nothing to open. The selection then goes to the first child, the moving average, while the
    // swing branch stays closed.
    tree.Expand(trend);
    tree.SelectItem(tree.GetChildItem(trend));
    tree.SetItemColors(swing, Rgb(0, 0, 160));

    auto& report = *GetItem<ListCtrl>(IDC_REPORT);
    report.InsertColumn(0, u"项目"_s, LVCFMT_LEFT);
    report.InsertColumn(1, u"数值"_s, LVCFMT_RIGHT);
    const QString rows[][2] = {
        {u"权益"_s, u"1,052,300"_s}, {u"可用"_s, u"803,120"_s}, {u"保证金"_s, u"249,180"_s}};
    for (const auto& row : rows) {
        // Using the current count as the index appends the row, and the returned index is the one
        // to use for its second column.
        const int item = report.InsertItem(report.GetItemCount(), row[0]);
        report.SetItemText(item, 1, row[1]);
    }
    FitColumns(report, {{u"项目"_s, u"保证金"_s}, {u"数值"_s, u"1,052,300"_s}});
    // The callback picks its cell by position, row 2 and column 1, which holds "249,180". If the
    // rows are reordered, the index here must change with them.
    report.SetCustomDraw([](ItemCustomDraw<int>& item) {
        if (item.item == 2 && item.subItem == 1) item.text = Rgb(200, 0, 0); // the margin in use
    });

    auto& grid = *GetItem<GridCtrl>(IDC_GRID);
    grid.SetColumnCount(4);
    // One heading row and three data rows are filled, so the last two of the six stay blank.
    grid.SetRowCount(6);
    grid.SetFixedRowCount(1);
    grid.SetEditable(true);
    const QString heads[] = {u"合约"_s, u"方向"_s, u"手数"_s, u"价格"_s};
    for (int c = 0; c < 4; ++c)
        grid.SetItemText(0, c, heads[c]);
    const QString cells[][4] = {{u"rb2405"_s, u"买"_s, u"2"_s, u"3650"_s},
                                {u"cu2405"_s, u"卖"_s, u"1"_s, u"68920"_s},
                                {u"m2405"_s, u"买"_s, u"5"_s, u"3125"_s}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            grid.SetItemText(r + 1, c, cells[r][c]);
        // The shift by one skips the heading row. Buys are red and sells green, as is usual on
        // Chinese markets.
        grid.SetItemFgColour(r + 1, 1, cells[r][1] == u"买"_s ? Rgb(220, 0, 0) : Rgb(0, 140, 0));
    }
    // Four columns of 68 take 272 of the control's 290 pixels.
    for (int c = 0; c < 4; ++c)
        grid.SetColumnWidth(c, 68);
    grid.SetSelectedRange(2, 0, 2, 3);

    auto& tabs = *GetItem<TabCtrl>(IDC_TABS);
    tabs.InsertItem(0, u"行情"_s);
    tabs.InsertItem(1, u"资讯"_s);
    tabs.InsertItem(2, u"公告"_s);

    // The owner-drawn menu, drawn as it pops up with the pointer on its second item.
    periods_.AppendMenuEx(MF_STRING, 3012, u"1分钟"_s);
    periods_.AppendMenuEx(MF_STRING, 3021, u"日线"_s);
    menu_.AppendMenuEx(MF_STRING, 10501, u"切换合约"_s);
    menu_.AppendMenuEx(MF_CHECKED, 10502, u"显示信号"_s);
    menu_.AppendMenuEx(MF_SEPARATOR, 0, {});
    menu_.AppendMenuEx(MF_POPUP, &periods_, u"分析周期"_s);
    menu_.AppendMenuEx(MF_GRAYED, 10503, u"画线下单"_s);
    // The picture is a snapshot, so rendering has to follow the last append; an item added
    // afterwards would not show until the menu is rendered again.
    GetItem<Picture>(IDC_MENU_PICTURE)->SetBitmap(QPixmap::fromImage(menu_.Render(0)));

    notice_.SetHtml(u"<h3>系统公告</h3><p>夜盘交易时间为 21:00 至 次日 02:30。</p>"
                    u"<p><a href=\"https://example.com\">查看详情</a></p>"_s);
}

// Styles the buttons and the tab strip, then fills the two grids before they are added as tabs,
// and last the server list and the logo.
void GalleryDlg::FillListPanel() {
    buy_.SetBkColors(Rgb(232, 82, 82), Rgb(232, 82, 82));
    sell_.SetBkColors(Rgb(74, 168, 96), Rgb(74, 168, 96));
    for (CXPButton* button : {&minute_, &day_, &bordered_}) {
        button->SetFaceColor(Rgb(201, 201, 201));
        button->SetActiveFaceColor(Rgb(255, 204, 153));
        button->SetLatch(false);
        button->SetFontByPointSize(90, u"宋体"_s, true);
    }
    // Must follow the loop above, which switches the latch off for all three buttons. Only the
    // daily button is latched and active, so that both button states can be seen together.
    day_.SetLatch(true);
    day_.SetActive(true);
    bordered_.SetBorderColors(Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(96, 96, 96), Rgb(96, 96, 96));

    strip_.InsertItem(0, u"自选"_s);
    strip_.InsertItem(1, u"K线图"_s);
    strip_.InsertItem(2, u"交易"_s);
    strip_.SetCurSel(1);
    strip_.SetLeadingSeparator(true);

    for (CNoteListEx* grid : {&positions_, &orders_}) {
        grid->SetColumnCount(5);
        grid->SetRowCount(5);
        grid->SetFixedRowCount(1);
        grid->SetListMode(true);
        grid->SetSelectedBkColour(Rgb(255, 236, 179));
    }
    const QString positionHeads[] = {u"合约"_s, u"多空"_s, u"持仓"_s, u"均价"_s, u"浮动盈亏"_s};
    const QString orderHeads[] = {u"合约"_s, u"买卖"_s, u"委托"_s, u"成交"_s, u"状态"_s};
    for (int c = 0; c < 5; ++c) {
        positions_.SetItemText(0, c, positionHeads[c]);
        orders_.SetItemText(0, c, orderHeads[c]);
    }
    const QString positionRows[][5] = {{u"rb2405"_s, u"多"_s, u"2"_s, u"3621.5"_s, u"+580"_s},
                                       {u"cu2405"_s, u"空"_s, u"1"_s, u"69010"_s, u"+450"_s},
                                       {u"m2405"_s, u"多"_s, u"5"_s, u"3140"_s, u"-750"_s}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c)
            positions_.SetItemText(r + 1, c, positionRows[r][c]);
        // The colour depends on the text's first character, so a gain must be written with its
        // plus sign: "+580" turns red, "-750" green, and an unsigned "580" would turn green too.
        positions_.SetItemFgColour(r + 1, 4,
                                   positionRows[r][4].startsWith(u'+') ? Rgb(220, 0, 0) : Rgb(0, 140, 0));
    }
    orders_.SetItemText(1, 0, u"rb2405"_s);
    orders_.SetItemText(1, 1, u"买开"_s);
    orders_.SetItemText(1, 2, u"2"_s);
    orders_.SetItemText(1, 3, u"2"_s);
    orders_.SetItemText(1, 4, u"全部成交"_s);
    // Sizing waits until headings and cells are all in, as the widths come from the text present
    // at that moment.
    for (CNoteListEx* grid : {&positions_, &orders_})
        grid->AutoSizeColumns();
    listTabs_.AddTab(positions_, u"持仓"_s);
    listTabs_.AddTab(orders_, u"委托"_s);
    positions_.SetSelectedRange(1, 0, 1, 4);

    edge_.SetFillColor(Rgb(236, 233, 217));
    // The first side is the pane above the bar and the second the one below, matching the
    // rectangles given in the constructor.
    edge_.AddFirstSideWindows({&listTabs_});
    edge_.AddSecondSideWindows({&servers_});

    servers_.SetBkColor(Rgb(40, 44, 52));
    // One width for each of the three headings set next; together they take 420 of the control's
    // 430 pixels.
    servers_.ColumnWidths() = {140, 140, 140};
    servers_.SetColumns({u"服务器"_s, u"延时"_s, u"负载"_s}, {{u"上海电信"_s, u"12 ms"_s, u"35%"_s},
                                                              {u"北京联通"_s, u"28 ms"_s, u"52%"_s},
                                                              {u"广州移动"_s, u"测试超时"_s, u"-"_s}});

    logo_.SetBitmap(162);
}

// Feeds both charts with made-up series. The name given to AddCurve is the key for the later calls
// on that curve, so the strings must match exactly.
void GalleryDlg::FillCurves() {
    money_.SetColors(0xECE9D9, 0, 0x404040, 0x804000, 0);
    money_.SetMargins(50, 10, 20, 20);
    money_.AddCurve(u"Curve"_s, 255, 0, 1, u"资金曲线"_s, false);
    double equity = 1000000;
    for (int i = 0; i < 240; ++i) {
        // Two waves plus a steady rise of 350 per step are added to a running total. The starting
        // 1000000 is not plotted itself: at i = 0 the sine is 0 and the cosine 1, so the first
        // point is 1001250.
        equity += 1800 * std::sin(i / 9.0) + 900 * std::cos(i / 3.7) + 350;
        // Points lie 60 seconds apart, so 240 of them span 239 minutes. The last argument is true
        // just for the final point.
        money_.AddData(u"Curve"_s, equity, 1704096000.0 + i * 60, i == 239);
    }
    money_.EnableLastValueMark(u"Curve"_s);

    trades_.SetColors(0xFFFFFF, 0xC8C8C8, 0, 0x804000, 0x008000);
    trades_.SetAxisCaptions(u"交易序号"_s, u"盈亏"_s);
    trades_.SetDisplayKind(1);
    trades_.AddCurve(u"Profit"_s, 0xC06000, 1, 2, {}, false);
    const double profits[] = {320, -150, 480, -620, 210, 90, -80, 560, -300, 150, 700, -450, 260, -120, 380};
    // Each value is the result of a single trade, not a running total. The time is 0 for all
    // fifteen, so only their order tells them apart. The last argument stays false throughout, and
    // the repaint is requested once after the loop.
    for (const double profit : profits)
        trades_.AddData(u"Profit"_s, profit, 0, false);
    trades_.Invalidate();
}
