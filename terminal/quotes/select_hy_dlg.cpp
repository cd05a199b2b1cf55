/*
 * Runs a dialog that moves contracts from a product tree through a candidate list into an ordered
 * list of chosen ones. A change of tree item, a kind button or the search box refills the
 * candidates, and the add handlers copy their selected rows into the chosen list. Both lists hold
 * plain contract texts, so codes and names are parsed back out of the text when rows are compared
 * or the result is built. The selection pointer, the contract list and the callback have to be set
 * before the dialog initialises, because the tree and the chosen list are filled from them there.
 * OK alone writes the result back; Cancel leaves the contract list as it was.
 */
#include "terminal/quotes/select_hy_dlg.h"

#include <algorithm>

#include "ui/seam.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::Place;

// The candidates carry LBS_MULTIPLESEL because 选入>> takes several rows at once, and both 全部选中 and
// the search mark rows one at a time through SetSel.
const ControlSpec kControls[] = {
    {CSelectHYDlg::kIdSearch, ControlKind::Edit, u"", Place{0, 0, 1, 1}},
    {CSelectHYDlg::kIdCombo, ControlKind::Combo, u"", Place{0, 3, 1, 1}, {}, 0, false},
    {CSelectHYDlg::kIdTree,
     ControlKind::Tree,
     u"",
     Place{1, 0, 12, 1},
     {},
     ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT},
    {CSelectHYDlg::kIdCandidates, ControlKind::List, u"", Place{1, 1, 12, 1}, {}, ui::LBS_MULTIPLESEL},
    {CSelectHYDlg::kIdAdd, ControlKind::Button, u"选入>>", Place{1, 2}},
    {CSelectHYDlg::kIdRemove, ControlKind::Button, u"<<选出", Place{2, 2}},
    {CSelectHYDlg::kIdAddAll, ControlKind::Button, u"全部选中", Place{3, 2}},
    {CSelectHYDlg::kIdClear, ControlKind::Button, u"全部清除", Place{4, 2}},
    {CSelectHYDlg::kIdMain, ControlKind::Button, u"主力合约", Place{5, 2}},
    {CSelectHYDlg::kIdNonMain, ControlKind::Button, u"非主力合约", Place{6, 2}},
    {CSelectHYDlg::kIdDelivery, ControlKind::Button, u"交割月合约", Place{7, 2}},
    {CSelectHYDlg::kIdContinuous, ControlKind::Button, u"连续合约", Place{8, 2}},
    {CSelectHYDlg::kIdUp, ControlKind::Button, u"上移", Place{9, 2}},
    {CSelectHYDlg::kIdDown, ControlKind::Button, u"下移", Place{10, 2}},
    {CSelectHYDlg::kIdChosen, ControlKind::List, u"", Place{1, 3, 12, 1}},
    {ui::IDOK, ControlKind::Button, u"确定", Place{13, 2}},
    {ui::IDCANCEL, ControlKind::Button, u"取消", Place{13, 3}},
};

const ui::DialogTemplate kTemplate{CSelectHYDlg::kIdd, u"新建自选列表", QSize(780, 500), kControls};

} // namespace

// A double click on a candidate runs the same handler as 选入>>, so it adds every selected row and
// not just the one under the mouse.
CSelectHYDlg::CSelectHYDlg(ui::Wnd* parent) : Dialog(kTemplate, parent) {
    MapCommand(kIdAdd, ui::BN_CLICKED, [this] { OnAddClicked(); });
    MapCommand(kIdRemove, ui::BN_CLICKED, [this] { OnRemoveClicked(); });
    MapCommand(kIdAddAll, ui::BN_CLICKED, [this] { OnAddAllClicked(); });
    MapCommand(kIdClear, ui::BN_CLICKED, [this] { chosen_.ClearTexts(); });
    MapCommand(kIdMain, ui::BN_CLICKED, [this] { ShowKind(kKindMain); });
    MapCommand(kIdNonMain, ui::BN_CLICKED, [this] { ShowKind(kKindValid); });
    MapCommand(kIdDelivery, ui::BN_CLICKED, [this] { ShowKind(kKindDelivery); });
    MapCommand(kIdContinuous, ui::BN_CLICKED, [this] { ShowKind(kKindContinuous); });
    MapCommand(kIdUp, ui::BN_CLICKED,
               [this] { chosen_.SwapItems(chosen_.GetCurSel(), chosen_.GetCurSel() - 1); });
    MapCommand(kIdDown, ui::BN_CLICKED, [this] {
        // With no row selected the index is negative, and for -1 the partner at + 1 would be 0, a
        // real row, so the swap is skipped.
        const int at = chosen_.GetCurSel();
        if (at >= 0) chosen_.SwapItems(at, at + 1);
    });
    MapCommand(kIdCandidates, ui::LBN_DBLCLK, [this] { OnAddClicked(); });
    MapCommand(kIdChosen, ui::LBN_DBLCLK, [this] { OnRemoveClicked(); });
    MapCommand(kIdSearch, ui::EN_CHANGE, [this] { OnSearchChanged(); });
    MapNotify(kIdTree, ui::kTvnSelChanged, [this](const ui::TreeNotify&) {
        OnTreeSelChanged();
        return 0;
    });
}

CSelectHYDlg::~CSelectHYDlg() = default;

// The order matters: the controls are attached before anything is put into them, goods_ is copied
// before FillTree because loading the history looks up each code in it, and the root is selected
// last so that its notice finds saved_ already filled.
bool CSelectHYDlg::OnInitDialog() {
    SubclassDlgItem(kIdTree, tree_);
    SubclassDlgItem(kIdCandidates, candidates_);
    SubclassDlgItem(kIdChosen, chosen_);
    EnableKeyPreview(true);
    // With no selection goods_ stays empty: the saved product names still appear in the tree but
    // have no contracts to list, and OK adds nothing to the history.
    if (selection_) goods_ = selection_->Goods();
    FillTree();
    // A pair without a name gets no row here, and since OK rebuilds the list from the rows, it is
    // also gone from the list handed back.
    for (const ContractCodeName& pair : contracts_)
        if (!pair.name.empty()) chosen_.AddText(ContractText_Make(pair.name, pair.code));
    if (ui::HTREEITEM saved = tree_.GetRootItem()) {
        tree_.SelectItem(saved);
        tree_.Expand(saved);
    }
    return true;
}

// The tree rows under the saved group "已选合约", which comes first with one child per saved
// product name.
void CSelectHYDlg::FillTree() {
    tree_.DeleteAllItems();
    saved_ = SelectedContracts_Load(SelectedContracts_UserFile(), goods_);
    ui::HTREEITEM saved = tree_.InsertItem(ui::Text_FromGbk(kSavedGroupName));
    // The names come from the file unfiltered, so a product can appear here although none of its
    // saved codes is in goods_; choosing it then gives an empty candidate list.
    for (const std::string& name : saved_.names)
        tree_.InsertItem(ui::Text_FromGbk(name), saved);
    if (!selection_) return;
    // Each row is a group name followed by its products: {"郑州商品", "白糖"} becomes one top item with
    // one child.
    for (const std::vector<std::string>& row : selection_->TreeRows()) {
        if (row.empty()) continue;
        ui::HTREEITEM group = tree_.InsertItem(ui::Text_FromGbk(row.front()));
        for (std::size_t i = 1; i < row.size(); ++i)
            tree_.InsertItem(ui::Text_FromGbk(row[i]), group);
    }
}

void CSelectHYDlg::OnTreeSelChanged() {
    ui::HTREEITEM item = tree_.GetSelectedItem();
    if (!item) return;
    ui::HTREEITEM parent = tree_.GetParentItem(item);
    // The tree is two levels deep, so the parent, or the item itself when it has none, names the
    // group. The group decides the source of the contracts, as the same product name can stand
    // under the saved group and under its exchange.
    const std::string group = ui::Text_ToGbk(tree_.GetItemText(parent ? parent : item));
    if (group != kSavedGroupName) {
        ShowKind(kKindTreeItem);
        return;
    }
    // For the group itself the names are read anew from the file while the texts still come from
    // saved_, loaded when the tree was filled; a name that has no texts in saved_ adds no row.
    std::vector<std::string> names;
    if (parent)
        names.push_back(ui::Text_ToGbk(tree_.GetItemText(item)));
    else
        names = SelectedContracts_Names(SelectedContracts_UserFile());
    candidates_.SetAllTexts(SelectedContracts_TextsOf(saved_, names));
}

// Queries by the item's text alone, so the kind buttons also work on a product under the saved
// group. Having children is what marks an item as a group. With no item or no selection the
// candidates stay as they are.
void CSelectHYDlg::ShowKind(int mask) {
    ui::HTREEITEM item = tree_.GetSelectedItem();
    if (!item || !selection_) return;
    const std::string text = ui::Text_ToGbk(tree_.GetItemText(item));
    std::vector<std::string> texts;
    if (tree_.ItemHasChildren(item))
        selection_->QueryGroupKinds(text, texts, mask);
    else
        selection_->QueryProductKinds(text, texts, mask);
    candidates_.SetAllTexts(texts);
}

void CSelectHYDlg::OnAddClicked() {
    // The rows are gathered first and appended afterwards. The candidates may list one text twice,
    // when a mask joins overlapping kinds, so a text already gathered is passed over as well as a
    // code already chosen.
    std::vector<std::string> picked;
    for (const int index : candidates_.SelectedIndexes()) {
        const std::string& text = candidates_.GetAllTexts()[static_cast<std::size_t>(index)];
        const std::string name = ContractText_Name(text);
        if (name.empty()) {
            ui::MessageBox(u"合约为空字符"_s, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
            continue;
        }
        // A contract is chosen once, told apart by its code (two contracts may share a name).
        const std::string code = ContractText_Code(text);
        const auto& chosen = chosen_.GetAllTexts();
        const bool present = std::any_of(chosen.begin(), chosen.end(),
                                         [&](const std::string& c) { return ContractText_Code(c) == code; });
        if (!present && !List_Holds(picked, text)) picked.push_back(text);
    }
    // The limit is tested before each append, so a batch that is too large is added in part: with
    // 998 rows chosen and 5 picked, two go in, the message appears once and the other three are
    // dropped.
    for (const std::string& text : picked) {
        if (static_cast<int>(chosen_.GetAllTexts().size()) >= kChosenLimit) {
            ui::MessageBox(QString::fromUtf16(u"合约数不能超过%1！").arg(kChosenLimit),
                           QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, this);
            break;
        }
        chosen_.AddText(text);
    }
}

// Adds everything by selecting every row and running the ordinary add, so the duplicate check and
// the limit hold here too. Redrawing is off during the loop to avoid a repaint for each row.
void CSelectHYDlg::OnAddAllClicked() {
    candidates_.SetRedraw(false);
    for (int i = 0; i < candidates_.GetCount(); ++i)
        candidates_.SetSel(i, true);
    candidates_.SetRedraw(true);
    OnAddClicked();
}

void CSelectHYDlg::OnRemoveClicked() {
    chosen_.RemoveText(chosen_.GetCurSel());
}

// Returning true consumes the key, so Enter never reaches OnOK. Qt reports the main key as
// Key_Return and the keypad's as Key_Enter, hence both tests.
bool CSelectHYDlg::PreTranslateKey(const ui::KeyEvent& e) {
    // Enter presses no button of the dialog and starts no search.
    return e.qtKey == Qt::Key_Return || e.qtKey == Qt::Key_Enter;
}

// Clearing the box goes back to the first product under the saved group; with no saved product the
// tree selection stays where it is.
void CSelectHYDlg::OnSearchChanged() {
    const std::string text = ui::Text_ToGbk(GetDlgItemText(kIdSearch));
    if (!text.empty()) {
        SearchContracts(text);
        return;
    }
    if (ui::HTREEITEM root = tree_.GetRootItem())
        if (ui::HTREEITEM first = tree_.GetChildItem(root)) tree_.SelectItem(first);
}

void CSelectHYDlg::SearchContracts(const std::string& text) {
    if (!selection_) return;
    ui::HTREEITEM root = tree_.GetRootItem();
    tree_.Expand(root, false);
    // A known code or product code shows its product, as choosing it in the tree does; any other
    // text lists every contract holding it.
    std::string group, product;
    // ShowProduct runs only for a code that was found, and it moves the tree selection, which
    // refills the candidates. A product the tree lacks falls through to the text search just like
    // an unknown code.
    if (!selection_->FindProductByCode(text, group, product) || !ShowProduct(group, product)) {
        std::vector<std::string> matches;
        for (const std::string& contract : selection_->AllContractTexts())
            if (ContainsNoCase(contract, text)) matches.push_back(contract);
        candidates_.SetAllTexts(matches);
    }
    // The first listed text holding the search text, selected wherever it is listed.
    const std::vector<std::string> listed = candidates_.GetAllTexts();
    const auto first = std::find_if(listed.begin(), listed.end(), [&](const std::string& contract) {
        return ContainsNoCase(contract, text);
    });
    if (first == listed.end()) return;
    for (int i = 0; i < static_cast<int>(listed.size()); ++i)
        if (listed[static_cast<std::size_t>(i)] == *first) candidates_.SetSel(i, true);
}

bool CSelectHYDlg::ShowProduct(const std::string& group, const std::string& product) {
    ui::HTREEITEM groupItem = tree_.FindItem(tree_.GetRootItem(), ui::Text_FromGbk(group));
    if (!groupItem) return false;
    tree_.Expand(groupItem);
    // The search starts at the group's own first child, because the saved group may hold a product
    // of the same name.
    ui::HTREEITEM productItem = tree_.FindItem(tree_.GetChildItem(groupItem), ui::Text_FromGbk(product));
    if (!productItem) return false;
    // Choosing the item already chosen sends no notice: its contracts are shown again here.
    if (tree_.GetSelectedItem() == productItem)
        OnTreeSelChanged();
    else
        tree_.SelectItem(productItem);
    return true;
}

// Turns the rows back into pairs in their displayed order: "RU2409    ru2409" gives {"RU2409",
// "ru2409"}. A row without a code is left out.
std::vector<ContractCodeName> CSelectHYDlg::BuildResult() const {
    std::vector<ContractCodeName> result;
    for (const std::string& text : chosen_.GetAllTexts()) {
        const std::string code = ContractText_Code(text);
        if (!code.empty()) result.push_back({ContractText_Name(text), code});
    }
    return result;
}

// The history is written and contracts_ is set before the callback runs, so a callback that reads
// either one sees the new choice. A code missing from goods_ is left out of the history but still
// reaches the callback. An empty list is accepted.
void CSelectHYDlg::OnOK() {
    const std::vector<ContractCodeName> result = BuildResult();
    SelectedContracts_SaveChosen(result, goods_);
    contracts_ = result;
    if (callback_) callback_(contracts_);
    EndDialog(ui::IDOK);
}
