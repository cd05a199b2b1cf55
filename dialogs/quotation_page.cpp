/*
 * Builds and runs a settings page whose controls are all numbered by key. Three id tables, read
 * through ControlOfKey, tie a key to its control, and the same key indexes the texts of the stored
 * record. The control table is laid out by code once and shared by later dialogs. Opening the page
 * fills the combos and edits from the record; the save button loads the record afresh, overwrites
 * its texts from the controls and writes it back.
 */
#include "dialogs/quotation_page.h"

#include <array>
#include <vector>

#include "foundation/user_settings.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Page = CDlgSettingQuotations;

// The position in the table is the key, so the entries must not be sorted by id: key 15 is control
// 253, key 16 is 237.
constexpr std::array<int, Page::kComboKeys> kCombos = {232, 234, 236, 238, 240, 242, 244, 245, 246, 247, 248,
                                                       249, 250, 251, 252, 253, 237, 239, 241, 243, 254};
constexpr std::array<int, Page::kEditKeys> kEdits = {277, 278, 279};
constexpr std::array<int, Page::kCheckKeys> kChecks = {1034, 256, 257, 258, 259, 260, 261, 262, 263,
                                                       264,  265, 266, 267, 269, 270, 271, 272, 1035};
constexpr int kFirstLabel = 3000; // the captions beside the controls, filled with the key names

// The options of the combos whose list is not just their key's default.
std::vector<QString> OptionsOf(int key) {
    // Key 0 is the one case with two options; the default offers the key's own value from the key
    // table as its single option.
    switch (key) {
    case 0: return {QString::fromUtf16(u"左边"), QString::fromUtf16(u"右边")};
    case 15: return {QString::fromUtf16(u"图形平移")};
    case 17: return {QString::fromUtf16(u"默认宽度")};
    case 18: return {QString::fromUtf16(u"下方")};
    case 19: return {QString::fromUtf16(u"修改提示")};
    case 20: return {QString::fromUtf16(u"只查找股票")};
    default: return {ui::Text_FromGbk(Settings_QuotationKeys()[key].value)};
    }
}

std::vector<ControlSpec> Controls() {
    std::vector<ControlSpec> controls;
    const int valueKeys = Page::kComboKeys + Page::kEditKeys;
    for (int key = 0; key < valueKeys; ++key) {
        // Eight keys to a column: key 10 falls in column 1, row 2, so its caption starts at x 272
        // and its combo at x 400, y 60.
        const int column = key / 8;
        const int x = 8 + column * 264;
        const int y = 6 + (key % 8) * 27;
        controls.push_back({kFirstLabel + key, ControlKind::Static, u"", {}, QRect(x, y + 3, 126, 20)});
        if (key < Page::kComboKeys)
            controls.push_back({kCombos[key], ControlKind::Combo, u"", {}, QRect(x + 128, y, 128, 24),
                                ui::CBS_DROPDOWN | ui::CBS_SORT});
        else
            controls.push_back({kEdits[key - Page::kComboKeys], ControlKind::Edit, u"", {}, QRect(x + 128, y, 128, 24),
                                ui::WS_BORDER});
    }
    for (int i = 0; i < Page::kCheckKeys; ++i)
        controls.push_back({kChecks[i], ControlKind::Check, u"", {}, QRect(8 + (i % 3) * 264, 228 + (i / 3) * 22, 260, 20)});
    controls.push_back({Page::kIdUpDown, ControlKind::Button, u"查看涨跌设置", {}, QRect(8, 366, 120, 26), ui::WS_DISABLED});
    controls.push_back({Page::kIdF8Cycles, ControlKind::Button, u"设置F8切换周期", {}, QRect(136, 366, 130, 26), ui::WS_DISABLED});
    controls.push_back({Page::kIdSave, ControlKind::Button, u"保存", {}, QRect(684, 366, 100, 26)});
    return controls;
}

const std::vector<ControlSpec>& ControlTable() {
    static const std::vector<ControlSpec> controls = Controls();
    return controls;
}

} // namespace

CDlgSettingQuotations::CDlgSettingQuotations(ui::Wnd* parent)
    : Dialog(ui::DialogTemplate{kIdd, u"行情设置", QSize(800, 400), ControlTable()}, parent) {
    MapCommand(kIdSave, ui::BN_CLICKED, [this] { OnSave(); });
}

// Subtracts the sizes of the groups before: key 22 gives kEdits[1], 278, and key 24 gives
// kChecks[0], 1034. Keys out of range give 0. kQuotationKeyCount must not exceed 42, or the last
// branch would read past kChecks.
int CDlgSettingQuotations::ControlOfKey(int key) {
    if (key < 0) return 0;
    if (key < kComboKeys) return kCombos[static_cast<std::size_t>(key)];
    if (key < kComboKeys + kEditKeys) return kEdits[static_cast<std::size_t>(key - kComboKeys)];
    if (key < kQuotationKeyCount) return kChecks[static_cast<std::size_t>(key - kComboKeys - kEditKeys)];
    return 0;
}

bool CDlgSettingQuotations::OnInitDialog() {
    QuotationSetting stored;
    SettingQuotationToJson().Load(stored);
    for (int key = 0; key < kQuotationKeyCount; ++key) {
        const QString name = ui::Text_FromGbk(Settings_QuotationKeyName(key));
        const QString value = ui::Text_FromGbk(stored.texts[static_cast<std::size_t>(key)]);
        // A check box carries the key's name as its own caption, so the label ids from kFirstLabel
        // end at key 23.
        if (key >= kComboKeys + kEditKeys) {
            SetDlgItemText(ControlOfKey(key), name);
            continue;
        }
        SetDlgItemText(kFirstLabel + key, name);
        if (key >= kComboKeys) {
            SetDlgItemText(ControlOfKey(key), value);
            continue;
        }
        auto* combo = GetItem<ui::ComboBox>(ControlOfKey(key));
        if (combo == nullptr) continue;
        for (const QString& option : OptionsOf(key))
            combo->AddString(option);
        // The position is looked up after the options are added, because CBS_SORT lets the list
        // order differ from that of OptionsOf.
        int found = -1;
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetLBText(i) == value) found = i;
        combo->SetCurSel(found);
        // A stored text that is no option stays in the edit field, so a save keeps it.
        if (found < 0) combo->SetWindowText(value);
    }
    for (std::size_t i = 0; i < kChecks.size(); ++i)
        CheckDlgButton(kChecks[i], i < 3 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    return true;
}

void CDlgSettingQuotations::OnSave() {
    SettingQuotationToJson file;
    QuotationSetting stored;
    file.Load(stored); // the file object writes back the record it was loaded into
    for (int key = 0; key < kQuotationKeyCount; ++key) {
        const int id = ControlOfKey(key);
        // A reference, so the assignments below change the record that Update writes; a check box
        // becomes a single 1 or 0 character.
        std::string& text = stored.texts[static_cast<std::size_t>(key)];
        if (key < kComboKeys + kEditKeys)
            text = ui::Text_ToGbk(GetDlgItemText(id));
        else
            text.assign(1, IsDlgButtonChecked(id) == ui::BST_CHECKED ? '1' : '0');
    }
    file.Update();
}
