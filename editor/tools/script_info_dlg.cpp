/*
 * Moves a script's catalogue record into the page's controls and back. ShowScript looks the record
 * up by display name, fills the combos and switches the fields on; SaveFields builds a new record
 * from the controls and writes it; ClearFields empties the page and switches it off. No record is
 * kept between these calls, so the controls themselves hold the state, and the name box tells
 * SaveFields which script it is writing.
 */
#include "editor/tools/script_info_dlg.h"

#include "editor/store/build_runner.h"
#include "editor/store/element_tables.h"
#include "editor/store/script_store.h"
#include "foundation/formula_catalogue.h"
#include "foundation/text_helpers.h"
#include "ui/controls.h"

using namespace Qt::StringLiterals;

namespace {

// The kind label and combo lie under the position row and are created hidden. SaveFields still
// reads the combo's text, so it has to stay in the template.
const ui::ControlSpec kControls[] = {
    {ui::IDC_STATIC, ui::ControlKind::Static, u"名称", {}, QRect(8, 12, 50, 20)},
    {CDlgScriptInfo::kIdName, ui::ControlKind::Edit, u"", {}, QRect(60, 10, 176, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"属性", {}, QRect(8, 44, 50, 20), 0, false},
    {CDlgScriptInfo::kIdKind, ui::ControlKind::Combo, u"", {}, QRect(60, 42, 176, 24), 0, false},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"位置", {}, QRect(8, 44, 50, 20)},
    {CDlgScriptInfo::kIdDisplay, ui::ControlKind::Combo, u"", {}, QRect(60, 42, 176, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"编辑人", {}, QRect(8, 76, 50, 20)},
    {CDlgScriptInfo::kIdAuthor, ui::ControlKind::Edit, u"", {}, QRect(60, 74, 176, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"电话", {}, QRect(8, 108, 50, 20)},
    {CDlgScriptInfo::kIdPhone, ui::ControlKind::Edit, u"", {}, QRect(60, 106, 176, 24)},
    {ui::IDC_STATIC, ui::ControlKind::Static, u"描述", {}, QRect(8, 140, 50, 20)},
    {CDlgScriptInfo::kIdDescription,
     ui::ControlKind::Edit,
     u"",
     {},
     QRect(60, 138, 176, 200),
     ui::ES_MULTILINE},
    {CDlgScriptInfo::kIdSave, ui::ControlKind::Button, u"保存编辑", {}, QRect(60, 348, 176, 28)},
    {CDlgScriptInfo::kIdPassword, ui::ControlKind::Button, u"设置查看密码", {}, QRect(60, 384, 176, 28)},
    {1015, ui::ControlKind::Static, u"", {}, QRect(8, 420, 10, 10), 0, false},
};
const ui::DialogTemplate kTemplate{CDlgScriptInfo::kIdd, u"", QSize(244, 420), kControls};

// The controls switched on and off together. The name is among them, so ShowScript has to disable
// it again after enabling the rest.
constexpr int kFields[] = {CDlgScriptInfo::kIdName,    CDlgScriptInfo::kIdKind,
                           CDlgScriptInfo::kIdDisplay, CDlgScriptInfo::kIdAuthor,
                           CDlgScriptInfo::kIdPhone,   CDlgScriptInfo::kIdDescription,
                           CDlgScriptInfo::kIdSave,    CDlgScriptInfo::kIdPassword};

QString Wide(const std::string& gbk) {
    return QString::fromStdWString(Fun_GbkToUnicode(gbk));
}

void FillCombo(ui::ComboBox& combo, const std::array<std::string, 2>& texts) {
    combo.ResetContent();
    for (const std::string& text : texts)
        combo.AddString(Wide(text));
}

// A text that matches no entry leaves the selection as it was.
void Select(ui::ComboBox& combo, const QString& text) {
    for (int i = 0; i < combo.GetCount(); ++i)
        if (combo.GetLBText(i) == text) combo.SetCurSel(i);
}

} // namespace

CDlgScriptInfo::CDlgScriptInfo(ui::Wnd* parent) : Dialog(kTemplate, parent) {
    MapCommand(kIdSave, ui::BN_CLICKED, [this] { SaveFields(); });
    MapCommand(kIdPassword, ui::BN_CLICKED, [this] {
        // A click does nothing while the owner has set no handler.
        if (onSetPassword) onSetPassword();
    });
}

bool CDlgScriptInfo::OnInitDialog() {
    Dialog::OnInitDialog();
    EnableFields(false);
    std::vector<FormulaCategory> loaded;
    File_LoadFormulaList(loaded, "");
    return true;
}

void CDlgScriptInfo::EnableFields(bool enable) {
    for (const int id : kFields)
        EnableItem(id, enable);
}

void CDlgScriptInfo::ShowScript(const std::wstring& displayName) {
    ScriptInfoRecord record;
    record.displayName = displayName;
    // After a failed lookup the record is reset, so nothing partly filled is shown. The name box
    // is still filled, as it takes the parameter and not the record.
    if (!Script_GetIndicatorInfo(record)) record = ScriptInfoRecord{};
    EnableFields(true);
    auto& kind = *GetItem<ui::ComboBox>(kIdKind);
    auto& display = *GetItem<ui::ComboBox>(kIdDisplay);
    // The entries must be in place before Select and SetCurSel below can choose among them;
    // refilling also drops those of the script shown before.
    FillCombo(kind, g_scriptKindTexts);
    FillCombo(display, g_displayTargetTexts);
    SetDlgItemText(kIdName, QString::fromStdWString(displayName));
    // The name identifies the row to save, so it is shown but cannot be edited. This has to come
    // after EnableFields(true).
    EnableItem(kIdName, false);
    SetDlgItemText(kIdDescription, QString::fromStdWString(record.texts[2]));
    Select(kind, QString::fromStdWString(record.kindCaption));
    // Entry 0 is the main chart and entry 1 the other choice, so a flag of 1 selects index 0 and a
    // flag of 0 selects index 1.
    display.SetCurSel(record.displayFlag != 0 ? 0 : 1);
    SetDlgItemText(kIdAuthor, QString::fromStdWString(record.texts[0]));
    SetDlgItemText(kIdPhone, QString::fromStdWString(record.texts[1]));
}

void CDlgScriptInfo::SaveFields() {
    ScriptInfoRecord record;
    record.displayName = GetDlgItemText(kIdName).toStdWString();
    record.kindCaption = GetItem<ui::ComboBox>(kIdKind)->GetWindowText().toStdWString();
    record.displayCaption = GetItem<ui::ComboBox>(kIdDisplay)->GetWindowText().toStdWString();
    // The order author, telephone, description must match the one ShowScript reads.
    record.texts[0] = GetDlgItemText(kIdAuthor).toStdWString();
    record.texts[1] = GetDlgItemText(kIdPhone).toStdWString();
    record.texts[2] = GetDlgItemText(kIdDescription).toStdWString();
    // The flag is found again by comparing the caption with the table that filled the combo. A
    // caption matching neither entry leaves the record's initial flag.
    if (record.displayCaption == Fun_GbkToUnicode(g_displayTargetTexts[0])) record.displayFlag = 1;
    if (record.displayCaption == Fun_GbkToUnicode(g_displayTargetTexts[1])) record.displayFlag = 0;
    if (record.displayName.empty()) return; // no script shown
    Script_SaveIndicatorInfo(record);
    Script_NotifyUpdatePolicy();
}

void CDlgScriptInfo::ClearFields() {
    for (const int id : {kIdName, kIdDescription, kIdAuthor, kIdPhone})
        SetDlgItemText(id, {});
    // The entries go as well as the selection; ShowScript puts them back for the next script.
    GetItem<ui::ComboBox>(kIdKind)->ResetContent();
    GetItem<ui::ComboBox>(kIdDisplay)->ResetContent();
    EnableFields(false);
}
