/*
 * Shows the script's imported indicators in a grid and writes changes back to the script. Refresh
 * fills the grid from the store; from then on the grid is the working copy, and SaveList rebuilds
 * the whole stored list from its cells after an add, a delete or a save of settings. Row 0 is the
 * header, so indicators start at row 1. Periods are texts such as "5分钟" in the grid and seconds in
 * the store, converted by the two Script_Period functions. Grid and edits hold Unicode, while the
 * records hold GBK.
 */
#include "editor/tools/import_info_dlg.h"

#include <QCursor>
#include <regex>

#include "editor/store/import_block.h"
#include "editor/store/script_store.h"
#include "foundation/text_helpers.h"
#include "refdata/periods.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/grid_ctrl.h"
#include "ui/menu.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumns = 4;
constexpr int kMaxRows = 5;                      // the header included
constexpr ui::ColorRef kHeaderBack = 0x00D9EAEC; // RGB(236,234,217)

// Ties a unit's shown text to the letter used by the Data_ period functions. The spin range and
// the clamp range are separate because they serve different moments: stepping with the arrows and
// typing by hand.
struct Unit {
    const char16_t* text;
    char letter;
    int lower, upper; // the spin's range
    int clampLower, clampUpper;
};
// Seconds step from 5 but clamp from 1, because ClampCount runs on each change of the edit: with a
// lower clamp of 5, the "1" typed on the way to "15" would at once turn into "5". SaveSettings
// then makes the stricter check.
constexpr Unit kUnits[] = {
    {u"秒", 's', 5, 60, 1, 60},
    {u"分钟", 'f', 1, 120, 1, 120},
    {u"小时", 'h', 1, 3, 1, 3},
    {u"日", 'd', 1, 1, 1, 1},
};

// Matches the exact shown text; null for an empty combo or an unknown unit, which callers must
// test.
const Unit* UnitOf(const QString& text) {
    for (const Unit& unit : kUnits)
        if (text == QString::fromUtf16(unit.text)) return &unit;
    return nullptr;
}

const ui::ControlSpec kControls[] = {
    {CDlgImportInfo::kIdGrid, ui::ControlKind::Grid, u"", {}, QRect(0, 0, 250, 180)},
    {CDlgImportInfo::kIdAdd, ui::ControlKind::Button, u"添加指标", {}, QRect(4, 188, 100, 26)},
    {CDlgImportInfo::kIdDelete, ui::ControlKind::Button, u"删除选中指标", {}, QRect(112, 188, 110, 26)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"周期：", {}, QRect(4, 226, 60, 20)},
    {CDlgImportInfo::kIdCount, ui::ControlKind::Edit, u"", {}, QRect(66, 224, 56, 24)},
    {CDlgImportInfo::kIdSpin,
     ui::ControlKind::Spin,
     u"",
     {},
     QRect(122, 224, 18, 24),
     ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT | ui::UDS_AUTOBUDDY | ui::UDS_ARROWKEYS},
    {CDlgImportInfo::kIdUnit, ui::ControlKind::Combo, u"", {}, QRect(146, 224, 76, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"引用名：", {}, QRect(4, 260, 60, 20)},
    {CDlgImportInfo::kIdRefName, ui::ControlKind::Edit, u"", {}, QRect(66, 258, 156, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"指标参数设置：", {}, QRect(4, 292, 120, 20)},
    {CDlgImportInfo::kIdParams, ui::ControlKind::Edit, u"", {}, QRect(4, 314, 236, 80), ui::ES_MULTILINE},
    {CDlgImportInfo::kIdSaveSettings, ui::ControlKind::Button, u"保存设置参数", {}, QRect(4, 400, 110, 26)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"使用方法：", {}, QRect(4, 434, 120, 20)},
    {CDlgImportInfo::kIdUsage,
     ui::ControlKind::Edit,
     u"",
     {},
     QRect(4, 456, 236, 140),
     ui::ES_MULTILINE | ui::ES_READONLY},
};
const ui::DialogTemplate kTemplate{CDlgImportInfo::kIdd, u"", QSize(250, 600), kControls};

QString Wide(const std::string& gbk) {
    return QString::fromStdWString(Fun_GbkToUnicode(gbk));
}

std::string Gbk(const QString& text) {
    return Fun_UnicodeToGbk(text.toStdWString());
}

// The multi-line edits hold "\n" lines; the parameter texts are written with "\r\n".
QString ShownLines(const std::string& gbk) {
    return Wide(gbk).replace(u"\r\n"_s, u"\n"_s);
}

// Existing "\r" are dropped first so that a text already holding "\r\n" does not end up with
// "\r\r\n": "a\r\nb" becomes "a\nb" and then "a\r\nb" again.
std::string TypedLines(const QString& text) {
    QString lines = text;
    lines.remove(u'\r');
    return Gbk(lines.replace(u'\n', u"\r\n"_s));
}

// "5分钟" into "5" and "分钟"; false unless both parts are there.
bool SplitPeriod(const std::string& periodText, std::string& count, std::string& unit) {
    // The second group needs at least one character, so a text of a single digit does not match,
    // and the outputs then keep what they held.
    static const std::regex pattern(R"(([\d+]+)(.+))");
    std::smatch match;
    if (!std::regex_match(periodText, match, pattern) || match.size() != 3) return false;
    count = match[1];
    unit = match[2];
    return true;
}

} // namespace

// The inverse of Script_PeriodSeconds for the units in kUnits; the unit text is turned into GBK
// because the records and SplitPeriod work on GBK bytes.
std::string Script_PeriodText(int seconds) {
    std::int32_t count = 0;
    char letter = 0;
    Data_GetPeriodUnit(seconds, count, letter);
    for (const Unit& unit : kUnits)
        if (unit.letter == letter) return std::to_string(count) + Gbk(QString::fromUtf16(unit.text));
    return std::to_string(count);
}

// "5分钟" splits into "5" and "分钟", whose letter is 'f', and gives 300. A bare "15" splits into "1"
// and "5"; "5" is no unit, so the result is 0.
int Script_PeriodSeconds(const std::string& periodText) {
    std::string count, unitText;
    if (!SplitPeriod(periodText, count, unitText)) return 0;
    const Unit* unit = UnitOf(Wide(unitText));
    if (unit == nullptr) return 0;
    const int seconds = Data_GetPeriodSeconds(std::atoi(count.c_str()), unit->letter);
    return seconds > 0 ? seconds : 0;
}

CDlgImportInfo::CDlgImportInfo(ui::Wnd* parent) : Dialog(kTemplate, parent) {
    MapCommand(kIdSaveSettings, ui::BN_CLICKED, [this] { SaveSettings(); });
    MapCommand(kIdDelete, ui::BN_CLICKED, [this] { DeleteSelected(); });
    MapCommand(kIdAdd, ui::BN_CLICKED, [this] {
        if (onAddIndicator) onAddIndicator();
    });
    MapCommand(kIdUnit, ui::CBN_SELCHANGE, [this] { OnUnitChanged(); });
    MapCommand(kIdCount, ui::EN_CHANGE, [this] { ClampCount(); });
    // Clicks on the header, row 0, are ignored because it has no indicator to show.
    MapNotify(kIdGrid, ui::kGridClick, [this](const ui::GridNotify& cell) {
        if (cell.row >= 1) ShowRow(cell.row);
    });
    MapNotify(kIdGrid, ui::kGridRClick, [this](const ui::GridNotify& cell) {
        if (cell.row < 1) return;
        // DeleteSelected works on the selection, so the row under the mouse has to be selected
        // before the menu command runs.
        Grid().SetSelectedRange(cell.row, 0, cell.row, kColumns - 1);
        ui::Menu menu;
        menu.AppendMenu(ui::MF_STRING, kCmdDeleteRow, u"删除"_s);
        if (menu.TrackPopupMenu(ui::TPM_RETURNCMD, QCursor::pos(), this) == kCmdDeleteRow) DeleteSelected();
    });
}

ui::GridCtrl& CDlgImportInfo::Grid() const {
    return *GetItem<ui::GridCtrl>(kIdGrid);
}

bool CDlgImportInfo::OnInitDialog() {
    Dialog::OnInitDialog();
    ui::GridCtrl& grid = Grid();
    const QFont font = ui::Font_Point(90, u"宋体"_s);
    grid.DeleteAllItems();
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(0);
    grid.SetDefCellHeight(30);
    grid.SetListMode(true);
    grid.SetSingleRowSelection(true);
    grid.SetEditable(false);
    grid.SetColumnCount(kColumns);
    grid.SetRowCount(1);
    const char16_t* const headings[kColumns] = {u"名称", u"周期", u"引用名", u"输入参数"};
    for (int col = 0; col < kColumns; ++col) {
        const QString text = QString::fromUtf16(headings[col]);
        grid.SetItemText(0, col, text);
        grid.SetItemFormat(0, col, ui::DT_CENTER | ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS);
        grid.SetItemBkColour(0, col, kHeaderBack);
        grid.SetItemFgColour(0, col, 0);
        // Each column is as wide as its heading plus padding, with more for the names in column 0.
        grid.SetColumnWidth(col, ui::Gdi_TextExtent(font, text).width() + (col == 0 ? 60 : 23));
    }
    grid.SetRowHeight(0, ui::Gdi_TextExtent(font, u"名称"_s).height() + 15);

    SetDlgItemText(kIdCount, u"5"_s);
    auto& unit = *GetItem<ui::ComboBox>(kIdUnit);
    for (const Unit& entry : kUnits)
        unit.AddString(QString::fromUtf16(entry.text));
    // Selects 秒, which fits the "5" set above and the spin position below. The wide spin range of
    // 1 to 360 lasts only until a unit is chosen and OnUnitChanged narrows it.
    unit.SetCurSel(0);
    auto& spin = *GetItem<ui::SpinButton>(kIdSpin);
    spin.SetBuddy(GetDlgItem(kIdCount));
    spin.SetRange(1, 360);
    spin.SetPos(5);
    Refresh();
    return true;
}

void CDlgImportInfo::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    // Stretches a control to the given right edge, and to the given bottom unless that is
    // negative. A control that is not there is skipped, and one that would shrink to 20 pixels or
    // less keeps its last size. For the usage box with its top at 456, a height cy of 480 gives a
    // bottom of 470, only 15 pixels, so it is not moved.
    auto widen = [&](int id, int right, int bottom) {
        ui::Wnd* control = GetDlgItem(id);
        if (control == nullptr) return;
        QRect rect = control->GetWidget()->geometry();
        rect.setRight(right);
        if (bottom >= 0) rect.setBottom(bottom);
        if (rect.width() > 20 && rect.height() > 20) control->MoveWindow(rect);
    };
    widen(kIdGrid, cx - 5, -1);
    widen(kIdParams, cx - 10, -1);
    widen(kIdUsage, cx - 10, cy - 10);
}

void CDlgImportInfo::AppendRow(const std::string& name, const std::string& period, const std::string& refName,
                               const std::string& inputParams) {
    ui::GridCtrl& grid = Grid();
    const int row = grid.InsertRow(Wide(name));
    grid.SetItemText(row, 1, Wide(period));
    grid.SetItemText(row, 2, Wide(refName));
    grid.SetItemText(row, 3, Wide(inputParams));
}

// Replaces the rows with the stored list, so anything in the grid that was not saved is lost. The
// first indicator is selected, but the edits below are not filled; that is ShowRow's work.
void CDlgImportInfo::Refresh() {
    ui::GridCtrl& grid = Grid();
    std::vector<ImportIndicatorRecord> list;
    Script_GetImportIndicators(list);
    grid.DeleteNonFixedRows();
    for (const ImportIndicatorRecord& record : list)
        AppendRow(record.name, Script_PeriodText(record.period), record.refName, record.inputParams);
    grid.Refresh();
    if (grid.GetRowCount() > 1) grid.SetSelectedRange(1, 0, 1, kColumns - 1);
}

bool CDlgImportInfo::AddIndicator(const ImportInfoRow& row) {
    ui::GridCtrl& grid = Grid();
    // Listed twice, one reference would hide the other in the script.
    for (int i = 1; i < grid.GetRowCount(); ++i)
        if (Gbk(grid.GetItemText(i, 0)) == row.name) return false;
    // Taken before the append, and the header counts: with two indicators listed the count is 3,
    // which is the index of the new row and gives "Ref_3".
    const int number = grid.GetRowCount();
    AppendRow(row.name, Gbk(u"1分钟"_s), "Ref_" + std::to_string(number), row.inputParams);
    grid.SetSelectedRange(number, 0, number, kColumns - 1);
    grid.Refresh();
    SaveList();
    return true;
}

// The header and four indicators make 5 rows, not yet full; a fifth indicator makes 6.
// AddIndicator does not ask this itself, so a caller that wants the limit must check first.
bool CDlgImportInfo::IsFull() const {
    return Grid().GetRowCount() > kMaxRows;
}

// Adds to whatever rows already holds, so pass an empty vector to get just the grid. The row
// number is the grid index, starting at 1.
bool CDlgImportInfo::CollectRows(std::vector<ImportInfoRow>& rows) const {
    const ui::GridCtrl& grid = Grid();
    for (int i = 1; i < grid.GetRowCount(); ++i)
        rows.push_back({i,
                        Gbk(grid.GetItemText(i, 0)),
                        Gbk(grid.GetItemText(i, 1)),
                        Gbk(grid.GetItemText(i, 2)),
                        Gbk(grid.GetItemText(i, 3)),
                        {}});
    return grid.GetRowCount() > 1;
}

// Gives the first selected row below the header, or -1 when nothing or just the header is
// selected.
int CDlgImportInfo::SelectedRow() const {
    for (const int row : Grid().GetSelectedRows())
        if (row >= 1) return row;
    return -1;
}

// Fills the edits from the grid's cells, while the parameter and usage texts are asked from the
// script store by name and reference name. Nothing is saved here.
void CDlgImportInfo::ShowRow(int row) {
    const ui::GridCtrl& grid = Grid();
    const std::string name = Gbk(grid.GetItemText(row, 0));
    const std::string refName = Gbk(grid.GetItemText(row, 2));
    SetDlgItemText(kIdRefName, Wide(refName));
    std::string count, unit;
    SplitPeriod(Gbk(grid.GetItemText(row, 1)), count, unit);
    auto& combo = *GetItem<ui::ComboBox>(kIdUnit);
    // Cleared first so that an unknown unit shows as no choice. The unit is set before the count
    // because ClampCount judges by the unit shown: with 日 still there, a count of 30 would be cut
    // to 1.
    combo.SetCurSel(-1);
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetLBText(i) == Wide(unit)) combo.SetCurSel(i);
    SetDlgItemText(kIdCount, Wide(count));
    std::string paramText, usage;
    Script_GetImportIndicatorUsage(name, refName, paramText, usage);
    SetDlgItemText(kIdParams, ShownLines(paramText));
    SetDlgItemText(kIdUsage, ShownLines(usage));
}

// Restarts the count at the new unit's lower bound, since the old one may lie outside its range:
// 60 seconds switched to 小时 becomes 1.
void CDlgImportInfo::OnUnitChanged() {
    const Unit* unit = UnitOf(GetItem<ui::ComboBox>(kIdUnit)->GetWindowText());
    if (unit == nullptr) return;
    auto& spin = *GetItem<ui::SpinButton>(kIdSpin);
    spin.SetRange(unit->lower, unit->upper);
    spin.SetPos(unit->lower);
    SetDlgItemText(kIdCount, QString::number(unit->lower));
}

void CDlgImportInfo::ClampCount() {
    const QString text = GetDlgItemText(kIdCount);
    const Unit* unit = UnitOf(GetItem<ui::ComboBox>(kIdUnit)->GetWindowText());
    // An empty edit is left alone so that the user can clear it and type a new number.
    if (text.isEmpty() || unit == nullptr) return;
    // Text that is no number reads as 0 and so becomes the lower bound. For 秒, 75 becomes 60. The
    // corrected value lies in range, so a further change notice for it alters nothing.
    const int count = text.toInt();
    if (count < unit->clampLower)
        SetDlgItemText(kIdCount, QString::number(unit->clampLower));
    else if (count > unit->clampUpper)
        SetDlgItemText(kIdCount, QString::number(unit->clampUpper));
}

void CDlgImportInfo::SaveSettings() {
    const QString count = GetDlgItemText(kIdCount);
    const QString unit = GetItem<ui::ComboBox>(kIdUnit)->GetWindowText();
    // Compared as text and before any cell is touched, so "7" or "05" is refused with the grid and
    // the script unchanged.
    if (unit == u"秒"_s && !QStringList{u"5"_s, u"10"_s, u"15"_s, u"30"_s}.contains(count)) {
        ui::MessageBox(u"单位为秒的时候，数值应该为5,10,15,30"_s, QString::fromUtf16(ui::kMessageCaption),
                       ui::MB_OK, this);
        return;
    }
    ui::GridCtrl& grid = Grid();
    // Without a selected indicator the edits are not applied, yet the list is still saved below.
    if (const int row = SelectedRow(); row >= 1) {
        const std::string name = Gbk(grid.GetItemText(row, 0));
        const std::string refName = Gbk(GetDlgItemText(kIdRefName));
        grid.SetItemText(row, 1, count + unit);
        grid.SetItemText(row, 2, Wide(refName));
        // The input column does not take the typed text itself but the call that the script store
        // builds from it.
        grid.SetItemText(row, 3,
                         Wide(Script_GetImportIndicatorCall(name, TypedLines(GetDlgItemText(kIdParams)))));
        std::string paramText, usage;
        // The usage text depends on the reference name, which may just have changed, so it is
        // built anew.
        Script_GetImportIndicatorUsage(name, refName, paramText, usage);
        SetDlgItemText(kIdUsage, ShownLines(usage));
        grid.Refresh();
    }
    SaveList();
}

void CDlgImportInfo::DeleteSelected() {
    const int row = SelectedRow();
    if (row < 1) {
        ui::MessageBox(u"还未选中！"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
        return;
    }
    Grid().DeleteRow(row);
    Grid().Refresh();
    // Saved at once, whichever way the row went, so the script's block never differs from the grid.
    SaveList();
}

// Writes the full list, so an indicator absent from the grid disappears from the store too. A row
// showing "10分钟" is stored as 600 seconds. The store must be set first, because the refresh and
// the script save that follow are meant to work with the new list.
void CDlgImportInfo::SaveList() {
    std::vector<ImportInfoRow> rows;
    CollectRows(rows);
    std::vector<ImportIndicatorRecord> list;
    for (const ImportInfoRow& row : rows)
        list.push_back({row.name, Script_PeriodSeconds(row.periodText), row.refName, row.inputParams});
    Script_SetImportIndicators(list);
    Script_RefreshIndicatorInfo();
    if (onSaveScript) onSaveScript();
}
