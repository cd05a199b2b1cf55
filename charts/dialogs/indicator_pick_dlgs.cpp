/*
 * Implements three dialogs on the formula catalogue, plus the loaders they share. The strategy
 * picker shows two catalogue groups as a tree and hands back the chosen name. The settings dialog
 * works on three copies of the catalogue: one as loaded, one being edited and one committed. Its
 * tree is built from the loaded copy, the buttons change the edited copy through the group above
 * the selected tree item, and confirming copies the edits over the committed one. The last dialog
 * merely displays a text given to it.
 */
#include "charts/dialogs/indicator_pick_dlgs.h"

#include <algorithm>
#include <utility>

#include "foundation/identity.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/seam.h"
#include "ui/text.h"
#include "ui/tree_ctrl.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;

// Values of FormulaCategory::index that the strategy picker accepts; groups with other numbers are
// skipped there.
constexpr int kDownloadedGroup = 4;
constexpr int kOwnGroup = 5;

void ShowMessage(const char16_t* text, ui::Wnd* owner) {
    ui::MessageBox(QString::fromUtf16(text), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, owner);
}

// ---- 8250 ----

const ControlSpec kSelectControls[] = {
    {CSelectIndexDlg::kIdTree,
     ControlKind::Tree,
     u"",
     {},
     QRect(10, 10, 240, 300),
     ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::WS_BORDER},
    {CSelectIndexDlg::kIdOk, ControlKind::Button, u"确定", {}, QRect(60, 320, 80, 26)},
    {CSelectIndexDlg::kIdCancel, ControlKind::Button, u"取消", {}, QRect(160, 320, 80, 26)},
};
const ui::DialogTemplate kSelectTemplate{CSelectIndexDlg::kIdd, u"指标", QSize(260, 356), kSelectControls};

// ---- 167 ----

const ControlSpec kSettingsControls[] = {
    {CSetUserIndicatorDlg::kIdTree,
     ControlKind::Tree,
     u"",
     {},
     QRect(10, 10, 220, 330),
     ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::WS_BORDER},
    {CSetUserIndicatorDlg::kIdAdd, ControlKind::Button, u"选入>>", {}, QRect(240, 60, 76, 26)},
    {CSetUserIndicatorDlg::kIdRemove, ControlKind::Button, u"<<选出", {}, QRect(240, 100, 76, 26)},
    {CSetUserIndicatorDlg::kIdUp, ControlKind::Button, u"上移", {}, QRect(240, 160, 76, 26)},
    {CSetUserIndicatorDlg::kIdDown, ControlKind::Button, u"下移", {}, QRect(240, 200, 76, 26)},
    {CSetUserIndicatorDlg::kIdList,
     ControlKind::ListCtrl,
     u"",
     {},
     QRect(326, 10, 224, 330),
     ui::LVS_SINGLESEL | ui::WS_BORDER},
    {CSetUserIndicatorDlg::kIdNew, ControlKind::Button, u"新建", {}, QRect(10, 352, 70, 26)},
    {CSetUserIndicatorDlg::kIdModify, ControlKind::Button, u"修改", {}, QRect(88, 352, 70, 26)},
    {CSetUserIndicatorDlg::kIdDelete, ControlKind::Button, u"删除", {}, QRect(166, 352, 70, 26)},
    {CSetUserIndicatorDlg::kIdOk, ControlKind::Button, u"确定", {}, QRect(390, 352, 76, 26)},
    {CSetUserIndicatorDlg::kIdCancel, ControlKind::Button, u"取消", {}, QRect(474, 352, 76, 26)},
};
// The confirm and cancel buttons have ids of their own instead of IDOK and IDCANCEL, so the
// constructor has to map them to OnOK and OnCancel.
const ui::DialogTemplate kSettingsTemplate{CSetUserIndicatorDlg::kIdd, u"设置常用指标", QSize(560, 390),
                                           kSettingsControls};

// ---- 321 ----

const ControlSpec kDescriptionControls[] = {
    {CFormulaDescriptionDlg::kIdText,
     ControlKind::Edit,
     u"",
     {},
     QRect(10, 10, 380, 200),
     ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_BORDER | ui::WS_VSCROLL},
    {ui::IDOK, ControlKind::Button, u"关闭", {}, QRect(160, 220, 80, 26)},
};
// The close button uses ui::IDOK, so this dialog maps no handler and leaves closing to ui::Dialog.
const ui::DialogTemplate kDescriptionTemplate{CFormulaDescriptionDlg::kIdd, u"公式说明", QSize(400, 256),
                                              kDescriptionControls};

// The fields an entry carries into a common list: kind, names and the first flag.
FormulaInfo CommonEntry(const FormulaInfo& from) {
    // Fields not copied here keep the defaults of a new FormulaInfo, so an entry that was removed
    // and added again carries less than the one first loaded.
    FormulaInfo entry;
    entry.kind = from.kind;
    entry.name = from.name;
    entry.displayName = from.displayName;
    entry.thirdName = from.thirdName;
    entry.compiled = from.compiled;
    return entry;
}

} // namespace

std::vector<FormulaCategory> Chart_LoadCatalogue() {
    std::vector<FormulaCategory> groups;
    // A failed load may have filled part of the list; clearing it gives callers either the whole
    // catalogue or nothing.
    if (!File_LoadFormulaList(groups, UserIdentity::GetUserId())) groups.clear();
    return groups;
}

QString Chart_FormulaDescription(const std::string& displayName) {
    std::wstring text;
    // A failed lookup gives an empty string, so callers need no separate error path.
    if (!File_GetFormulaDescription(displayName, text, UserIdentity::GetUserId())) return {};
    return ui::Text_FromWide(text);
}

// ---- CSelectIndexDlg ----

CSelectIndexDlg::CSelectIndexDlg() : Dialog(kSelectTemplate), loadCatalogue_(true) {
    MapHandlers();
}

// With loadCatalogue_ false, OnInitDialog keeps the groups moved in here instead of replacing them
// with the user's catalogue.
CSelectIndexDlg::CSelectIndexDlg(std::vector<FormulaCategory> groups)
    : Dialog(kSelectTemplate), loadCatalogue_(false), groups_(std::move(groups)) {
    MapHandlers();
}

void CSelectIndexDlg::MapHandlers() {
    MapCommand(kIdOk, ui::BN_CLICKED, [this] { OnOK(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
    // A double click acts like the confirm button, and OnOK ignores it on a group caption.
    MapNotify(kIdTree, ui::kTreeDblClk, [this](ui::HTREEITEM) { OnOK(); });
}

bool CSelectIndexDlg::OnInitDialog() {
    // Reading at opening rather than at construction means the picker shows the catalogue as it is
    // when it appears.
    if (loadCatalogue_) groups_ = Chart_LoadCatalogue();
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    bool shown[2] = {false, false};
    for (const FormulaCategory& group : groups_) {
        if (group.index != kDownloadedGroup && group.index != kOwnGroup) continue;
        // The caption goes by the group's number, so own strategies never sit under
        // "下载的策略"; each number is shown once.
        const bool own = group.index == kOwnGroup;
        // exchange marks the caption as used and returns the earlier state: the first group 5
        // finds false and is inserted, while a second group 5 finds true and is skipped together
        // with its strategies.
        if (std::exchange(shown[own], true)) continue;
        const ui::HTREEITEM root = tree->InsertItem(QString::fromUtf16(own ? u"自编的策略" : u"下载的策略"));
        for (const FormulaInfo& info : group.list)
            tree->InsertItem(ui::Text_FromGbk(info.displayName), root);
        // With both groups present the later root ends up selected. It is only a caption, so
        // confirming does nothing until a strategy under it is picked.
        tree->SelectItem(root);
        tree->Expand(root);
    }
    return true;
}

void CSelectIndexDlg::OnOK() {
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    const ui::HTREEITEM item = tree->GetSelectedItem();
    // Items without a parent are group captions, not strategies; the dialog then stays open and
    // result_ is left unchanged.
    if (item == nullptr || tree->GetParentItem(item) == nullptr) return;
    // Converted back to GBK, the encoding the catalogue's displayName uses, so the result can be
    // compared with it.
    result_ = ui::Text_ToGbk(tree->GetItemText(item));
    EndDialog(ui::IDOK);
}

// ---- CSetUserIndicatorDlg ----

CSetUserIndicatorDlg::CSetUserIndicatorDlg() : Dialog(kSettingsTemplate) {
    // Loading in the constructor makes the lists available before the dialog is ever shown, and
    // keeps edits from being overwritten each time it opens.
    ReloadCatalogue();
    MapNotify(kIdTree, ui::kTvnSelChanged, [this](const ui::TreeNotify&) { OnTreeSelection(); });
    MapCommand(kIdAdd, ui::BN_CLICKED, [this] { OnAdd(); });
    MapCommand(kIdRemove, ui::BN_CLICKED, [this] { OnRemove(); });
    MapCommand(kIdUp, ui::BN_CLICKED, [this] { OnMove(-1); });
    MapCommand(kIdDown, ui::BN_CLICKED, [this] { OnMove(1); });
    for (int id : {kIdNew, kIdModify, kIdDelete})
        MapCommand(id, ui::BN_CLICKED, [this] { ShowMessage(u"暂未实现,敬请期待！", this); });
    MapCommand(kIdOk, ui::BN_CLICKED, [this] { OnOK(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { OnCancel(); });
}

// The three lists are independent copies. Pointers obtained from SelectedGroup must not be kept
// across this call, because it replaces edited_.
void CSetUserIndicatorDlg::ReloadCatalogue() {
    catalogue_ = Chart_LoadCatalogue();
    edited_ = catalogue_;
    committed_ = edited_;
}

bool CSetUserIndicatorDlg::OnInitDialog() {
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    // The tree comes from the loaded copy, so a formula taken out of a common list remains here
    // and can be added again.
    for (const FormulaCategory& group : catalogue_) {
        // The root text must stay the plain group name, since SelectedGroup finds the group by
        // converting that text back.
        const ui::HTREEITEM root = tree->InsertItem(ui::Text_FromGbk(group.name));
        QStringList names;
        for (const FormulaInfo& info : group.list)
            if (info.compiled) names.push_back(ui::Text_FromGbk(info.displayName));
        // Sorting affects the tree only; the common list on the right keeps the order of the
        // edited group.
        names.sort();
        for (const QString& name : names)
            tree->InsertItem(name, root);
        tree->Expand(root);
    }
    auto* list = GetItem<ui::ListCtrl>(kIdList);
    list->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, QString::fromUtf16(u"指标"), ui::LVCFMT_LEFT, 220);
    return true;
}

// Goes from the selected formula to its parent caption and returns the first edited group of that
// name. A selected caption has no parent and so gives null. An empty message makes the failure
// silent. The pointer leads into edited_, so changes through it are edits at once.
FormulaCategory* CSetUserIndicatorDlg::SelectedGroup(const QString& message) {
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    const ui::HTREEITEM item = tree->GetSelectedItem();
    const ui::HTREEITEM parent = item == nullptr ? nullptr : tree->GetParentItem(item);
    if (parent != nullptr) {
        const std::string name = ui::Text_ToGbk(tree->GetItemText(parent));
        for (FormulaCategory& group : edited_)
            if (group.name == name) return &group;
    }
    if (!message.isEmpty()) ui::MessageBox(message, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
    return nullptr;
}

// Rows are inserted in vector order, so a row number is also the index into group.list; OnRemove
// and OnMove depend on this. A negative select leaves no row selected.
void CSetUserIndicatorDlg::FillList(const FormulaCategory& group, int select) {
    auto* list = GetItem<ui::ListCtrl>(kIdList);
    list->DeleteAllItems();
    for (std::size_t i = 0; i < group.list.size(); ++i)
        list->InsertItem(static_cast<int>(i), ui::Text_FromGbk(group.list[i].displayName));
    if (select >= 0) list->SetSelectedItem(select);
}

void CSetUserIndicatorDlg::OnTreeSelection() {
    // Selecting a caption is ordinary browsing, so no message is passed, and the list keeps
    // showing the group it had before.
    if (const FormulaCategory* group = SelectedGroup({})) FillList(*group, -1);
}

void CSetUserIndicatorDlg::OnAdd() {
    FormulaCategory* group = SelectedGroup(QString::fromUtf16(u"请选择指标"));
    if (group == nullptr) return;
    auto* tree = GetItem<ui::TreeCtrl>(kIdTree);
    const std::string name = ui::Text_ToGbk(tree->GetItemText(tree->GetSelectedItem()));
    const auto same = [&](const FormulaInfo& info) { return info.displayName == name; };
    // Duplicates are judged by displayName within the group. After a fresh load the edited lists
    // equal the catalogue, so a formula has to be taken out before it can be added.
    if (std::any_of(group->list.begin(), group->list.end(), same)) {
        ShowMessage(u"选择指标重复！", this);
        return;
    }
    // The entry is fetched from the loaded catalogue because the edited group no longer holds it.
    // It goes to the end of the list, whatever its earlier position.
    for (const FormulaCategory& source : catalogue_) {
        if (source.name != group->name) continue;
        const auto it = std::find_if(source.list.begin(), source.list.end(), same);
        if (it != source.list.end()) group->list.push_back(CommonEntry(*it));
    }
    FillList(*group, -1);
}

void CSetUserIndicatorDlg::OnRemove() {
    FormulaCategory* group = SelectedGroup(QString::fromUtf16(u"没有找到指标分类"));
    if (group == nullptr) return;
    const int at = GetItem<ui::ListCtrl>(kIdList)->GetSelectedItem();
    // Without a selected row the index is negative and nothing happens.
    if (at < 0 || at >= static_cast<int>(group->list.size())) return;
    group->list.erase(group->list.begin() + at);
    // The refill selects nothing, so a second click does not remove the following entry as well.
    FillList(*group, -1);
}

void CSetUserIndicatorDlg::OnMove(int step) {
    FormulaCategory* group = SelectedGroup(QString::fromUtf16(u"没有找到指标分类"));
    if (group == nullptr) return;
    const int at = GetItem<ui::ListCtrl>(kIdList)->GetSelectedItem();
    const int to = at + step;
    // Row 0 moved up gives -1 and the last row moved down gives the list size; both stop here. at
    // needs its own check, because no selection (-1) with step 1 would give a valid-looking 0.
    if (at < 0 || to < 0 || to >= static_cast<int>(group->list.size())) return;
    std::swap(group->list[static_cast<std::size_t>(at)], group->list[static_cast<std::size_t>(to)]);
    // The selection follows the entry: row 2 moved up becomes row 1 and stays selected, so
    // repeated clicks carry the same entry further.
    FillList(*group, to);
}

void CSetUserIndicatorDlg::OnOK() {
    // Commits the edits of all groups, not just the one on display. It must run before the dialog
    // ends, so that a caller reading Committed() after IDOK gets them.
    committed_ = edited_;
    EndDialog(ui::IDOK);
}

// ---- CFormulaDescriptionDlg ----

CFormulaDescriptionDlg::CFormulaDescriptionDlg(QString text)
    : Dialog(kDescriptionTemplate), text_(std::move(text)) {}

bool CFormulaDescriptionDlg::OnInitDialog() {
    // The text waits in text_ until now because the edit control is not available before the
    // dialog is initialised.
    SetDlgItemText(kIdText, text_);
    return true;
}
