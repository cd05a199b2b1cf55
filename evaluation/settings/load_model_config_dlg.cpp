/*
 * Shows the stored configurations in a grid and lets the user load one, delete one or delete all.
 * Fill reads the store into configs_ and rebuilds the grid from it, so grid row r always stands
 * for configs_[r - 1], with the titles in row 0. A double-click or the confirm button ends in
 * Choose, which hands the optionId to the parent and closes; the two deletes change the store and
 * call Fill again.
 */
#include "evaluation/settings/load_model_config_dlg.h"

#include <QCoreApplication>
#include <algorithm>

#include "editor/backtest/evaluation_store.h"
#include "ui/font.h"
#include "ui/seam.h"
#include "ui/text.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

using D = CLoadModelConfigDlg;

constexpr ControlSpec kControls[] = {
    {D::kIdConfirm, ControlKind::Button, u"确定", {}, QRect(110, 285, 70, 26)},
    {IDCANCEL, ControlKind::Button, u"取消", {}, QRect(190, 285, 70, 26)},
    {D::kIdDelete, ControlKind::Button, u"删除", {}, QRect(270, 285, 70, 26)},
    {D::kIdDeleteAll, ControlKind::Button, u"全部删除", {}, QRect(350, 285, 70, 26)},
};
constexpr DialogTemplate kTemplate{D::kIdd, u"加载配置", {430, 320}, kControls};

constexpr ColorRef kHeader = Rgb(236, 233, 217);
constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// Takes edges, not sizes, and keeps width and height at 1 or more, so a client area too small for
// the margins gives no negative rectangle.
QRect Box(int l, int t, int r, int b) {
    return {l, t, std::max(r - l, 1), std::max(b - t, 1)};
}

} // namespace

CLoadModelConfigDlg::CLoadModelConfigDlg(EvaluationStore& store, Wnd* parent)
    : Dialog(kTemplate, parent), store_(store), font_(Font_Point(90, u"宋体"_s)) {
    MapCommand(kIdConfirm, BN_CLICKED, [this] { OnConfirm(); });
    MapCommand(kIdDelete, BN_CLICKED, [this] { OnDelete(); });
    MapCommand(kIdDeleteAll, BN_CLICKED, [this] { OnDeleteAll(); });
    MapMessage(kCtlGridDblClk, [this](const QPoint& point) {
        const int row = grid_.GetCellFromPt(point).row;
        // Row 0 holds the titles and a point outside the cells must not index configs_; with 2
        // entries only rows 1 and 2 pass.
        if (row >= 1 && row <= static_cast<int>(configs_.size())) Choose(row - 1);
    });
}

bool CLoadModelConfigDlg::OnInitDialog() {
    const QRect c = GetClientRect();
    const int l = c.left(), t = c.top(), r = c.left() + c.width(), b = c.top() + c.height();
    // Without the tab strip neither the grid nor the list is built; configs_ stays empty, so
    // confirming just closes the dialog.
    if (!tabs_.Create({}, WS_VISIBLE, Box(l + 10, t + 10, l + 90, t + 34), this, kIdTabs)) {
        MessageBox(u"创建mfcTab失败"_s, QString::fromUtf16(kMessageCaption), MB_OK, this);
        return true;
    }
    grid_.Create({}, WS_VISIBLE, Box(l + 10, t + 36, r - 10, b - 45), this, kIdGrid);
    grid_.SetFont(font_);
    grid_.SetEditable(false);
    grid_.SetListMode(true);
    grid_.SetSingleRowSelection(true);
    grid_.SetColumnCount(3);
    grid_.SetRowCount(1);
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(0);
    // Of the 75 pixels held back, 50 go to the number column and 25 stay spare: a client width of
    // 400 gives (400 - 75) / 2 = 162 to each of the other two columns.
    const int half = (grid_.GetClientRect().width() - 75) / 2;
    grid_.SetColumnWidth(0, 50);
    grid_.SetColumnWidth(1, std::max(half, 1));
    grid_.SetColumnWidth(2, std::max(half, 1));
    grid_.SetRowHeight(0, 27);
    // The tab needs a window to carry its label. The grid is a child of the dialog itself, so this
    // page is made 1 by 1 and without WS_VISIBLE.
    page_.Create({}, 0, QRect(0, 0, 1, 1), &tabs_);
    tabs_.AddTab(page_, u"配置列表"_s);
    tabs_.SetActiveTab(0);
    Fill();
    return true;
}

void CLoadModelConfigDlg::Fill() {
    configs_.clear();
    store_.ReadEvaluationOptionName(configs_);
    const int rows = static_cast<int>(configs_.size()) + 1;
    grid_.SetRowCount(rows);
    const QString titles[] = {u"序号"_s, u"配置名称"_s, u"保存时间"_s};
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < 3; ++col) {
            QString text = titles[col];
            if (r > 0) {
                const EvaluationConfigName& config = configs_[static_cast<std::size_t>(r - 1)];
                text = col == 0 ? QString::number(r)
                                : Text_FromGbk(col == 1 ? config.optionName : config.optionCreateTime);
            }
            grid_.SetItemText(r, col, text);
            grid_.SetItemBkColour(r, col, r == 0 || col == 0 ? kHeader : kWhite);
            grid_.SetItemFormat(r, col, kCentred);
        }
    // A selection kept from before a delete would now point at a different configuration.
    grid_.ClearSelection();
    grid_.Invalidate();
}

// Uses the last of the selected rows and turns it into an index of configs_: row 3 gives 2, the
// title row gives -1.
int CLoadModelConfigDlg::SelectedEntry() const {
    const std::vector<int> rows = grid_.GetSelectedRows();
    if (rows.empty() || rows.back() < 1 || rows.back() > static_cast<int>(configs_.size())) return -1;
    return rows.back() - 1;
}

// Indexes configs_ unchecked, so callers must pass 0 to size - 1; the double-click handler and
// OnConfirm both test this first.
void CLoadModelConfigDlg::Choose(int entry) {
    chosen_ = configs_[static_cast<std::size_t>(entry)].optionId;
    if (Wnd* parent = GetParent()) SendMessage(parent, kCtlConfigChosen, chosen_);
    EndDialog(IDOK);
}

void CLoadModelConfigDlg::OnConfirm() {
    // With nothing to choose, confirming closes with IDOK but sends no message and leaves chosen_
    // at -1, so IDOK alone doesn't prove a choice.
    if (configs_.empty()) {
        EndDialog(IDOK);
        return;
    }
    const int entry = SelectedEntry();
    if (entry < 0) {
        MessageBox(u"请先选择一列配置，或双击一列完成加载"_s, QCoreApplication::applicationName(), MB_OK, this);
        return;
    }
    Choose(entry);
}

void CLoadModelConfigDlg::OnDelete() {
    if (configs_.empty()) return;
    const int entry = SelectedEntry();
    if (entry < 0) {
        MessageBox(u"请先选择一列配置"_s, QString::fromUtf16(kMessageCaption), MB_OK | MB_ICONWARNING, this);
        return;
    }
    store_.DeleteConfig(configs_[static_cast<std::size_t>(entry)].optionId, false);
    Fill();
}

void CLoadModelConfigDlg::OnDeleteAll() {
    if (configs_.empty()) return;
    store_.DeleteConfig(0, true);
    Fill();
}
