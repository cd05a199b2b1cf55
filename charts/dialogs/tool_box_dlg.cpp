/*
 * Builds the tool palette, turning button clicks into integer codes for the main window and pen
 * choices into the process-wide tool style. One table ties button ids to tips and codes; the
 * constructor and OnInitDialog derive the same ids from row and column. Tool clicks are caught in
 * OnCommand, while the colour button and two combos have mapped handlers that end in CopyStyle. A
 * second, frameless dialog paints a thin bar that its host moves.
 */
#include "charts/dialogs/tool_box_dlg.h"

#include <QPainter>
#include <QPixmap>

#include "charts/dialogs/process_box.h"
#include "charts/kline/stock_graph_ctrl.h"
#include "platform/program_dir.h"
#include "ui/color.h"
#include "ui/seam.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

struct ToolButton {
    int id;
    const char16_t* tip;
    int code;
};

// Ids must equal kFirstButton + 100 * row + column, both counted from 0, or a button loses its
// code and tip: 10203 is row 2, column 3, and sends 13. In the last two rows the codes do not
// follow the ids, so they cannot be computed.
const ToolButton kButtons[] = {
    {10000, u"趋势线", 0},
    {10001, u"射线", 1},
    {10002, u"水平线", 2},
    {10003, u"竖线", 3},
    {10004, u"线段", 4},
    {10100, u"通道线", 5},
    {10101, u"弧线", 6},
    {10102, u"矩形", 7},
    {10103, u"椭圆", 8},
    {10104, u"三角形", 9},
    {10200, u"甘氏线", 10},
    {10201, u"阻速线", 11},
    {10202, u"黄金率", 12},
    {10203, u"百分比线", 13},
    {10204, u"波浪尺", 14},
    {10300, u"周期线", 15},
    {10301, u"斐波那契时间序列", 16},
    {10302, u"统计线", 17},
    {10303, u"指引线", 18},
    {10304, u"标注", 19},
    {10400, u"平多信号", 24},
    {10401, u"做空信号", 25},
    {10402, u"平多做空信号", 27},
    {10403, u"删除", 20},
    {10404, u"", -1},
    {10500, u"做多信号", 22},
    {10501, u"平空信号", 23},
    {10502, u"平空做多信号", 26},
    {10503, u"全删", 21},
    {10504, u"", -1},
};

const ToolButton* Find(int id) {
    for (const ToolButton& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}

const ControlSpec kControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"颜色", {}, QRect(10, 172, 34, 20)},
    {CZEPToolBoxDlg::kIdColorCombo, ControlKind::Combo, u"", {}, QRect(48, 170, 88, 22), 0, false},
    {CZEPToolBoxDlg::kIdColor, ControlKind::Custom, u"", {}, QRect(48, 170, 88, 22)},
    {ui::IDC_STATIC, ControlKind::Static, u"粗细", {}, QRect(10, 200, 34, 20)},
    {CZEPToolBoxDlg::kIdWidth, ControlKind::Combo, u"", {}, QRect(48, 198, 88, 22)},
    {ui::IDC_STATIC, ControlKind::Static, u"线型", {}, QRect(10, 228, 34, 20)},
    {CZEPToolBoxDlg::kIdStyle, ControlKind::Combo, u"", {}, QRect(48, 226, 88, 22)},
};
const ui::DialogTemplate kTemplate{CZEPToolBoxDlg::kIdd, u"工具箱", QSize(144, 258), kControls};

const ui::DialogTemplate kEdgeTemplate{CEdgeDlg::kIdd, u"", QSize(309, 2), {}};

} // namespace

void ToolColorButton::DrawItem(QPainter& dc, const ui::DrawItemInfo& item) {
    dc.fillRect(item.rect, ui::Color_FromRef(color_));
    dc.setPen(QColor(128, 128, 128));
    // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height;
    // shrinking it keeps the right and bottom edges inside the item.
    dc.drawRect(item.rect.adjusted(0, 0, -1, -1));
}

int CZEPToolBoxDlg::CodeOf(int buttonId) {
    // -1 stands for an unknown id as well as a blank button, so callers need only test for a
    // negative code.
    const ToolButton* b = Find(buttonId);
    return b != nullptr ? b->code : -1;
}

QString CZEPToolBoxDlg::TipOf(int buttonId) {
    const ToolButton* b = Find(buttonId);
    return b != nullptr ? QString::fromUtf16(b->tip) : QString();
}

CZEPToolBoxDlg::CZEPToolBoxDlg(ChartMainWindow* mainWindow) : Dialog(kTemplate), mainWindow_(mainWindow) {
    // A step of 26 with buttons of 20 leaves gaps of 6; the last row ends at 7 + 26 * 5 + 20 =
    // 157, above the pen controls that start at 170.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            AddControl({kFirstButton + 100 * r + c,
                        ControlKind::Button,
                        u"",
                        {},
                        QRect(7 + 26 * c, 7 + 26 * r, 20, 20)});
    MapCommand(kIdColor, ui::BN_CLICKED, [this] { OnChooseColor(); });
    MapCommand(kIdWidth, ui::CBN_SELCHANGE, [this] {
        auto* combo = GetItem<ui::ComboBox>(kIdWidth);
        // The entry's text is itself the width, so the list must hold whole numbers only.
        width_ = combo->GetLBText(combo->GetCurSel()).toInt();
        CopyStyle();
    });
    MapCommand(kIdStyle, ui::CBN_SELCHANGE, [this] {
        auto* combo = GetItem<ui::ComboBox>(kIdStyle);
        // Matches the text OnInitDialog adds to the list, so both literals must change together.
        lineStyle_ = combo->GetLBText(combo->GetCurSel()) == QString::fromUtf16(u"虚线") ? 2 : 0;
        CopyStyle();
    });
}

bool CZEPToolBoxDlg::OnInitDialog() {
    const std::string folder = platform::ProgramDir() + "resource/ToolBmp/";
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int id = kFirstButton + 100 * r + c;
            // File names count from 1: id 10203 loads tool_3_4.bmp. If the file does not load, the
            // button just has no icon.
            const QPixmap bitmap(QString::fromStdString(folder + "tool_" + std::to_string(r + 1) + "_" +
                                                        std::to_string(c + 1) + ".bmp"));
            if (!bitmap.isNull()) GetItem<ui::Button>(id)->SetIcon(bitmap);
            if (CodeOf(id) < 0)
                EnableItem(id, false);
            else
                GetDlgItem(id)->SetToolTip(TipOf(id));
        }
    ShowItem(kIdColorCombo, false);
    SubclassDlgItem(kIdColor, colorButton_);
    colorButton_.SetOwnerDraw(true);
    // The button keeps its own copy of the colour, which starts at 0, so it must be given the
    // dialog's.
    colorButton_.SetColor(color_);
    auto* widths = GetItem<ui::ComboBox>(kIdWidth);
    for (const char16_t* w : {u"1", u"2", u"3", u"4", u"5"})
        widths->AddString(QString::fromUtf16(w));
    widths->SetCurSel(0);
    auto* styles = GetItem<ui::ComboBox>(kIdStyle);
    styles->AddString(QString::fromUtf16(u"实线"));
    styles->AddString(QString::fromUtf16(u"虚线"));
    styles->SetCurSel(0);
    // Publishes the starting pen: the first entries selected above agree with the initial width_ 1
    // and lineStyle_ 0.
    CopyStyle();
    return true;
}

bool CZEPToolBoxDlg::OnCommand(int id, int code) {
    // The upper bound leaves out kIdColor (20001), whose click goes on to the base class.
    if (code == ui::BN_CLICKED && id >= kFirstButton && id < kIdColor) {
        OnToolButton(id);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

void CZEPToolBoxDlg::OnToolButton(int id) {
    const int code = CodeOf(id);
    if (code < 0) {
        ui::MessageBox(QString::fromUtf16(u"功能待装！"), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK,
                       this);
        return;
    }
    if (mainWindow_ != nullptr) mainWindow_->OnToolBoxCode(code);
}

void CZEPToolBoxDlg::OnChooseColor() {
    const std::optional<ui::ColorRef> chosen = ui::ChooseColor(color_, this);
    if (!chosen) return;
    color_ = *chosen;
    colorButton_.SetColor(color_);
    CopyStyle();
}

void CZEPToolBoxDlg::CopyStyle() {
    ToolStyle& style = StockGraph_Shared().toolStyle;
    style.color = static_cast<int>(color_);
    style.penWidth = width_;
    style.penStyle = lineStyle_;
}

CZEPToolBoxDlg& ToolBox_Show(ChartMainWindow* mainWindow) {
    return ProcessBox_Show<CZEPToolBoxDlg>(mainWindow);
}

// ---- CEdgeDlg ----

CEdgeDlg::CEdgeDlg() : Dialog(kEdgeTemplate) {
    SetFrameless(true);
    SetOwnerPaint(true);
}

void CEdgeDlg::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kColor));
}

void CEdgeDlg::ShowAt(bool show, const QRect& pane, int screenY) {
    if (!show) {
        ShowWindow(ui::SW_HIDE);
        return;
    }
    // Moved while still hidden on first use, so the bar does not appear at a stale place;
    // SW_SHOWNOACTIVATE then leaves the active window as it is.
    MoveWindow(pane.left(), screenY, pane.width(), 2);
    ShowWindow(ui::SW_SHOWNOACTIVATE);
}
