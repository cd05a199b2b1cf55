/*
 * Lets the user put together up to eight analysis periods, each with a button that sends its count
 * and unit seconds to the main window. The period texts, such as "5 分钟", are the only model: they
 * are read from the user's stored text, shown on the buttons, and parsed anew at each click. A
 * second, modal dialog reorders and deletes them on a copy, which the box takes back only on IDOK.
 * Changes stay in memory until the box is closed, which saves them and hides it.
 */
#include "charts/dialogs/custom_cycle_dlg.h"

#include <algorithm>

#include "charts/dialogs/process_box.h"
#include "foundation/config_modify.h"
#include "foundation/identity.h"
#include "ui/controls.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Box = CCustomAnalysisCycleDlg;
using Admin = CAdminCustomCycleDlg;

// A unit the user can choose. The entry is also appended to the count to make the period text, "5"
// and " 分钟" giving "5 分钟", so its leading blank is the separator CustomCycle_Parse splits at.
struct Unit {
    const char16_t* entry; // as the unit list shows it, with its leading blank
    int maxCount;
    // Names the same bounds as maxCount; the two must change together.
    const char16_t* message;
};
const Unit kUnits[] = {{u" 分钟", 1440, u"请输入1到1440之间的整数值"},
                       {u" 小时", 24, u"请输入1到24之间的整数值"},
                       {u" 日", 30, u"请输入1到30之间的整数值"}};

// The units a stored text may carry, without the blank. Months (30 days) and years are understood
// here although the unit list does not offer them.
struct UnitSeconds {
    const char16_t* word;
    int seconds;
};
// A year is 300 days, as the main window's own year period.
const UnitSeconds kSeconds[] = {
    {u"分钟", 60}, {u"小时", 3600}, {u"日", 86400}, {u"月", 2592000}, {u"年", 25920000}};

// Button i of 0 to 7, four to a row: i = 5 is column 1 of row 1, at x = 10 + 72 = 82 and y = 76 +
// 34 = 110. The ids must run on from kIdFirstButton, since the box reaches its buttons by that
// offset.
constexpr ControlSpec PeriodButton(int i) {
    return {Box::kIdFirstButton + i,
            ControlKind::Button,
            u"",
            {},
            QRect(10 + 72 * (i % 4), 76 + 34 * (i / 4), 66, 28)};
}

// UDS_AUTOBUDDY pairs the spin with the control listed before it, so the count edit must stay
// directly ahead.
const ControlSpec kBoxControls[] = {
    {Box::kIdCount, ControlKind::Edit, u"", {}, QRect(10, 12, 70, 24), ui::ES_NUMBER},
    {Box::kIdSpin,
     ControlKind::Spin,
     u"",
     {},
     {},
     ui::UDS_AUTOBUDDY | ui::UDS_SETBUDDYINT | ui::UDS_ALIGNRIGHT},
    {Box::kIdUnit, ControlKind::Combo, u"", {}, QRect(88, 12, 70, 24)},
    {Box::kIdAdd, ControlKind::Button, u"添加", {}, QRect(166, 11, 60, 26)},
    {Box::kIdManage, ControlKind::Button, u"管理", {}, QRect(232, 11, 60, 26)},
    {ui::IDC_STATIC, ControlKind::Group, u"", {}, QRect(4, 56, 294, 92)},
    PeriodButton(0),
    PeriodButton(1),
    PeriodButton(2),
    PeriodButton(3),
    PeriodButton(4),
    PeriodButton(5),
    PeriodButton(6),
    PeriodButton(7),
};
const ui::DialogTemplate kBoxTemplate{Box::kIdd, u"自定义分析周期", QSize(302, 156), kBoxControls};

const ControlSpec kAdminControls[] = {
    {Admin::kIdList, ControlKind::List, u"", {}, QRect(10, 10, 140, 180), ui::WS_BORDER | ui::WS_VSCROLL},
    {Admin::kIdUp, ControlKind::Button, u"上移", {}, QRect(160, 10, 70, 26)},
    {Admin::kIdDown, ControlKind::Button, u"下移", {}, QRect(160, 44, 70, 26)},
    {Admin::kIdDelete, ControlKind::Button, u"删除", {}, QRect(160, 78, 70, 26)},
    {Admin::kIdPicture, ControlKind::Picture, u"", {}, QRect(160, 120, 40, 35)},
    {Admin::kIdOk, ControlKind::Button, u"确定", {}, QRect(160, 164, 70, 26)},
};
const ui::DialogTemplate kAdminTemplate{Admin::kIdd, u"管理自定义周期", QSize(240, 200), kAdminControls};

void Tell(const char16_t* text, ui::Wnd* owner) {
    ui::MessageBox(QString::fromUtf16(text), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, owner);
}

} // namespace

// Splits at the first blank: "15 分钟" gives {15, 60}. Without a blank, or with an unknown unit, the
// seconds are 1, so "90" gives {90, 1}. A count that is no number, or too large for an int, gives
// 0.
std::pair<int, int> CustomCycle_Parse(const QString& text) {
    const QString trimmed = text.trimmed();
    const int blank = trimmed.indexOf(u' ');
    const int count = trimmed.left(blank < 0 ? trimmed.size() : blank).toInt();
    const QString word = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    for (const UnitSeconds& unit : kSeconds)
        if (word == QString::fromUtf16(unit.word)) return {count, unit.seconds};
    return {count, 1};
}

// ---- CAdminCustomCycleDlg ----

CAdminCustomCycleDlg::CAdminCustomCycleDlg(std::vector<QString> periods)
    : Dialog(kAdminTemplate), periods_(std::move(periods)) {
    MapCommand(kIdUp, ui::BN_CLICKED, [this] { Move(-1); });
    MapCommand(kIdDown, ui::BN_CLICKED, [this] { Move(1); });
    MapCommand(kIdDelete, ui::BN_CLICKED, [this] { OnDelete(); });
    MapCommand(kIdOk, ui::BN_CLICKED, [this] { OnConfirm(); });
}

bool CAdminCustomCycleDlg::OnInitDialog() {
    auto* list = GetItem<ui::ListBox>(kIdList);
    for (const QString& period : periods_)
        list->AddString(period);
    list->SetCurSel(0);
    GetItem<ui::Picture>(kIdPicture)->SetBitmap(kBitmap);
    return true;
}

// Takes the entry out and puts it back one place away. The target needs no correction for the
// removal: moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C. With no
// selection, or at either end, nothing happens.
void CAdminCustomCycleDlg::Move(int step) {
    auto* list = GetItem<ui::ListBox>(kIdList);
    const int at = list->GetCurSel();
    const int to = at + step;
    if (at < 0 || to < 0 || to >= list->GetCount()) return;
    const QString text = list->GetText(at);
    list->DeleteString(at);
    list->InsertString(to, text);
    list->SetCurSel(to);
}

void CAdminCustomCycleDlg::OnDelete() {
    auto* list = GetItem<ui::ListBox>(kIdList);
    const int at = list->GetCurSel();
    if (at < 0) return;
    list->DeleteString(at);
    // The entry that moved up is selected, so repeated deletes work downwards; after the last
    // entry it is the one before, and in an emptied list -1, no selection.
    list->SetCurSel(std::min(at, list->GetCount() - 1));
}

// The list control holds the edits until here; leaving the dialog any other way keeps periods_ as
// it was given.
void CAdminCustomCycleDlg::OnConfirm() {
    auto* list = GetItem<ui::ListBox>(kIdList);
    periods_.clear();
    for (int i = 0; i < list->GetCount(); ++i)
        periods_.push_back(list->GetText(i));
    EndDialog(ui::IDOK);
}

// ---- CCustomAnalysisCycleDlg ----

CCustomAnalysisCycleDlg::CCustomAnalysisCycleDlg(ChartMainWindow* mainWindow)
    : Dialog(kBoxTemplate), mainWindow_(mainWindow) {
    MapCommand(kIdUnit, ui::CBN_SELCHANGE, [this] { OnUnitChanged(); });
    MapCommand(kIdAdd, ui::BN_CLICKED, [this] { OnAdd(); });
    MapCommand(kIdManage, ui::BN_CLICKED, [this] { OnManage(); });
    for (int i = 0; i < kButtons; ++i)
        MapCommand(kIdFirstButton + i, ui::BN_CLICKED, [this, i] { OnPeriod(i); });
}

bool CCustomAnalysisCycleDlg::OnInitDialog() {
    // The stored text is GBK with a slash after each period, so the split skips the empty part at
    // its end.
    file_.Load(stored_);
    periods_.clear();
    // Only eight periods have a button; texts beyond them are dropped at the next save.
    for (const QString& text : ui::Text_FromGbk(stored_).split(u'/', Qt::SkipEmptyParts))
        if (periods_.size() < kButtons) periods_.push_back(text);
    ShowButtons();
    auto* units = GetItem<ui::ComboBox>(kIdUnit);
    for (const Unit& unit : kUnits)
        units->AddString(QString::fromUtf16(unit.entry));
    units->SetCurSel(0);
    auto* spin = GetItem<ui::SpinButton>(kIdSpin);
    // Must fit the unit selected above; OnUnitChanged keeps the two in step later.
    spin->SetRange(1, kUnits[0].maxCount);
    spin->SetPos(1);
    SetDlgItemText(kIdCount, QString::fromUtf16(u"1"));
    return true;
}

// Has to follow each change of periods_, as button i stands for period i.
void CCustomAnalysisCycleDlg::ShowButtons() {
    for (int i = 0; i < kButtons; ++i) {
        const bool used = i < static_cast<int>(periods_.size());
        SetDlgItemText(kIdFirstButton + i, used ? periods_[static_cast<std::size_t>(i)] : QString());
        ShowItem(kIdFirstButton + i, used);
    }
}

// Limits the arrows only; a typed count is checked in OnAdd.
void CCustomAnalysisCycleDlg::OnUnitChanged() {
    const int unit = GetItem<ui::ComboBox>(kIdUnit)->GetCurSel();
    if (unit >= 0 && unit < static_cast<int>(std::size(kUnits)))
        GetItem<ui::SpinButton>(kIdSpin)->SetRange(1, kUnits[unit].maxCount);
}

void CCustomAnalysisCycleDlg::OnAdd() {
    const int unit = GetItem<ui::ComboBox>(kIdUnit)->GetCurSel();
    if (unit < 0 || unit >= static_cast<int>(std::size(kUnits))) return;
    const long long count = GetDlgItemInt(kIdCount);
    if (count < 1 || count > kUnits[unit].maxCount) {
        Tell(kUnits[unit].message, this);
        return;
    }
    const QString text = QString::number(count) + QString::fromUtf16(kUnits[unit].entry);
    // A duplicate is passed over silently, and before the limit is tested, so adding it to a full
    // box brings no message. Texts are compared, not lengths: "60 分钟" and "1 小时" can both stand.
    if (std::find(periods_.begin(), periods_.end(), text) != periods_.end()) return;
    if (periods_.size() >= kButtons) {
        Tell(u"允许自定义分析周期最多 8 个！", this);
        return;
    }
    periods_.push_back(text);
    ShowButtons();
}

void CCustomAnalysisCycleDlg::OnManage() {
    CAdminCustomCycleDlg admin(periods_);
    if (admin.DoModal() != ui::IDOK) return;
    periods_ = admin.Periods();
    ShowButtons();
}

void CCustomAnalysisCycleDlg::OnPeriod(int index) {
    // Guards the subscript for a button with no period.
    if (index >= static_cast<int>(periods_.size())) return;
    const auto [count, seconds] = CustomCycle_Parse(periods_[static_cast<std::size_t>(index)]);
    if (mainWindow_ != nullptr) mainWindow_->OnCustomCycle(count, seconds);
}

// Two periods become "5 分钟/1 小时/". stored_ is set before Update(), which is given no text of its
// own.
void CCustomAnalysisCycleDlg::Save() {
    QString joined;
    for (const QString& period : periods_)
        joined += period + u'/';
    stored_ = ui::Text_ToGbk(joined);
    file_.Update();
    File_SetConfigModify(UserIdentity::GetUserId(), "CustomCycle");
}

// Hides the box instead of ending the dialog. Every closing saves, whether or not anything
// changed.
void CCustomAnalysisCycleDlg::OnCancel() {
    Save();
    ShowWindow(ui::SW_HIDE);
}

CCustomAnalysisCycleDlg& CustomCycleBox_Show(ChartMainWindow* mainWindow) {
    return ProcessBox_Show<CCustomAnalysisCycleDlg>(mainWindow);
}
