/*
 * Lets the user pick one contract from a tree of exchanges and products, or from a group of
 * contracts chosen earlier. The tree selection leads: a change resets the kind boxes and refills
 * the list, after which the boxes add or take away texts, and the search field selects a tree item
 * and a list line. OnConfirm stores the picked line in the history file and leaves text, name and
 * code in the chosen members for the caller. Names are compared as GBK std::string and converted
 * where they enter or leave the tree. Two forms, terminal and library, share all of this and
 * differ by libraryForm_.
 */
#include "terminal/quotes/select_contract_dlg.h"

#include "refdata/instrument_info.h"
#include "terminal/quotes/selected_contracts.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/trade_env.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::Place;

const ControlSpec kControls[] = {
    {CSelectContractDlg::kIdSearch, ControlKind::Edit, u"", Place{0, 0, 1, 2}},
    {CSelectContractDlg::kIdPicture, ControlKind::Picture, u"", Place{0, 2, 1, 1}},
    {CSelectContractDlg::kIdTree,
     ControlKind::Tree,
     u"",
     Place{1, 0, 6, 1},
     {},
     ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT},
    {CSelectContractDlg::kIdList, ControlKind::List, u"", Place{1, 1, 6, 1}},
    {CSelectContractDlg::kIdAll, ControlKind::Check, u"全部", Place{1, 2}},
    {CSelectContractDlg::kIdMain, ControlKind::Check, u"主力合约", Place{2, 2}},
    {CSelectContractDlg::kIdNonMain, ControlKind::Check, u"非主力合约", Place{3, 2}},
    {CSelectContractDlg::kIdDelivery, ControlKind::Check, u"交割月合约", Place{4, 2}},
    {CSelectContractDlg::kIdContinuous, ControlKind::Check, u"连续合约", Place{5, 2}},
    {CSelectContractDlg::kIdConfirm, ControlKind::Button, u"确定", Place{7, 1}},
    {CSelectContractDlg::kIdCancel, ControlKind::Button, u"取消", Place{7, 2}},
};

// The library's form in dialog units, with its two search labels.
const ControlSpec kLibraryControls[] = {
    {ui::IDC_STATIC, ControlKind::Static, u"代码查询：", {}, QRect(7, 12, 41, 8)},
    {CSelectContractDlg::kIdSearch, ControlKind::Edit, u"", {}, QRect(49, 10, 60, 14)},
    {ui::IDC_STATIC, ControlKind::Static, u"可输入中文查询，如：橡胶", {}, QRect(114, 12, 100, 8)},
    {CSelectContractDlg::kIdPicture, ControlKind::Picture, u"", {}, QRect(233, 34, 37, 29)},
    {CSelectContractDlg::kIdTree,
     ControlKind::Tree,
     u"",
     {},
     QRect(7, 34, 104, 178),
     ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT},
    {CSelectContractDlg::kIdList, ControlKind::List, u"", {}, QRect(122, 34, 92, 178)},
    {CSelectContractDlg::kIdAll, ControlKind::Check, u"全部", {}, QRect(226, 82, 32, 10)},
    {CSelectContractDlg::kIdMain, ControlKind::Check, u"主力合约", {}, QRect(226, 99, 48, 10)},
    {CSelectContractDlg::kIdNonMain, ControlKind::Check, u"非主力合约", {}, QRect(226, 116, 56, 10)},
    {CSelectContractDlg::kIdDelivery, ControlKind::Check, u"交割月合约", {}, QRect(226, 133, 56, 10)},
    {CSelectContractDlg::kIdContinuous, ControlKind::Check, u"连续合约", {}, QRect(226, 150, 48, 10)},
    {CSelectContractDlg::kIdConfirm, ControlKind::Button, u"确定", {}, QRect(181, 219, 43, 14)},
    {CSelectContractDlg::kIdCancel, ControlKind::Button, u"取消", {}, QRect(233, 219, 43, 14)},
};

const ui::DialogTemplate kTemplate{CSelectContractDlg::kIdd, u"合约选择", QSize(560, 420), kControls};
const ui::DialogTemplate kLibraryTemplate{CSelectContractDlg::kLibraryIdd, u"选择合约", QSize(283, 240),
                                          kLibraryControls, true};

constexpr int kTerminalBitmap = 4601;
constexpr int kLibraryBitmap = 4412;

// Also serves as a key into the kind tables, so it must match their key byte for byte.
const char kContinuous[] = "连续合约";

// A missing kind yields a shared empty list, so callers can loop without a check. It is static
// because a reference is returned; otherwise the reference points into `table` and lives only as
// long as that entry.
const std::vector<std::string>& KindList(const ProductKindTable& table, const std::string& key) {
    static const std::vector<std::string> none;
    const auto it = table.find(key);
    return it == table.end() ? none : it->second;
}

} // namespace

// Both public constructors delegate here, so the handlers are mapped exactly once for either form.
CSelectContractDlg::CSelectContractDlg(const ui::DialogTemplate& form, int mode, bool realCode,
                                       ui::Wnd* parent)
    : Dialog(form, parent), mode_(mode), realCode_(realCode) {
    MapHandlers();
}

CSelectContractDlg::CSelectContractDlg(int mode, bool realCode, ui::Wnd* parent)
    : CSelectContractDlg(kTemplate, mode, realCode, parent) {
    CFuturesInstrumentInfo::CopyGoodsTables(goods_, groups_, contracts_);
    history_ = SelectedContracts_UserFile();
}

// Works on the tables handed in by the caller. The real-code switch is passed as false, and
// OnConfirm closes this form before it would be looked at.
CSelectContractDlg::CSelectContractDlg(const GoodsMap& goods, const ExchangeProductList& groups,
                                       const ProductKindMap& contracts, SelectedContractsFile history,
                                       ui::Wnd* parent)
    : CSelectContractDlg(kLibraryTemplate, kModePlain, false, parent) {
    libraryForm_ = true;
    goods_ = goods;
    groups_ = groups;
    contracts_ = contracts;
    history_ = std::move(history);
}

// Both forms use the same control ids, so one set of handlers serves them. Each kind box passes
// its own id and the key of its list in the kind tables, except "FZL", which OnContractKindChanged
// routes to a method of its own. A double click in the list acts as confirm.
void CSelectContractDlg::MapHandlers() {
    MapCommand(kIdSearch, ui::EN_CHANGE, [this] { OnSearchChanged(); });
    MapCommand(kIdAll, ui::BN_CLICKED, [this] { OnAllClicked(); });
    MapCommand(kIdMain, ui::BN_CLICKED, [this] { OnContractKindChanged(kIdMain, "ZL"); });
    MapCommand(kIdNonMain, ui::BN_CLICKED, [this] { OnContractKindChanged(kIdNonMain, "FZL"); });
    MapCommand(kIdDelivery, ui::BN_CLICKED, [this] { OnContractKindChanged(kIdDelivery, "deliverymonth"); });
    MapCommand(kIdContinuous, ui::BN_CLICKED, [this] { OnContractKindChanged(kIdContinuous, kContinuous); });
    MapCommand(kIdConfirm, ui::BN_CLICKED, [this] { OnConfirm(); });
    MapCommand(kIdCancel, ui::BN_CLICKED, [this] { EndDialog(ui::IDCANCEL); });
    MapCommand(kIdList, ui::LBN_DBLCLK, [this] { OnConfirm(); });
    MapNotify(kIdTree, ui::kTvnSelChanged, [this](const ui::TreeNotify&) {
        OnTreeSelChanged();
        return 0;
    });
}

CSelectContractDlg::~CSelectContractDlg() = default;

bool CSelectContractDlg::OnInitDialog() {
    // tree_ and list_ must be attached to their controls before the filling below uses them.
    SubclassDlgItem(kIdTree, tree_);
    SubclassDlgItem(kIdList, list_);
    EnableKeyPreview(true);
    if (mode_ == kModeQuote) SetWindowText(QString::fromUtf16(u"行情合约选择"));
    if (mode_ == kModeTrade) {
        SetWindowText(QString::fromUtf16(u"交易合约选择"));
        ShowItem(kIdDelivery, false);
        ShowItem(kIdContinuous, false);
    }
    tree_.DeleteAllItems();
    // The terminal lists "已选合约" first, the library after the exchanges.
    ui::HTREEITEM saved = libraryForm_ ? nullptr : LoadSelectedContracts();
    for (const ExchangeProducts& group : groups_) {
        ui::HTREEITEM root = tree_.InsertItem(ui::Text_FromGbk(group.exchangeName));
        for (const ProductRef& product : group.products)
            tree_.InsertItem(ui::Text_FromGbk(product.productName), root);
    }
    if (libraryForm_) saved = LoadSelectedContracts();
    // Selecting the saved group sends the tree's change notice, which fills the list for the first
    // time. saved_ has to be loaded by then, as LoadSelectedContracts does in both orders.
    tree_.SelectItem(saved);
    tree_.Expand(saved);
    if (auto* picture = GetItem<ui::Picture>(kIdPicture))
        picture->SetBitmap(libraryForm_ ? kLibraryBitmap : kTerminalBitmap);
    // -1 means the dialog was opened without a key. Otherwise the key enters the search when the
    // timer fires, and the flag makes TypeKey hold back keys typed meanwhile so that they do not
    // get ahead of it.
    if (initialKey_ != -1) {
        keyTimerPending_ = true;
        SetTimer(kKeyTimer, 100);
    }
    return true;
}

// "已选合约" with one child per saved product name.
ui::HTREEITEM CSelectContractDlg::LoadSelectedContracts() {
    saved_ = SelectedContracts_Load(history_, goods_);
    ui::HTREEITEM savedRoot = tree_.InsertItem(ui::Text_FromGbk(kSavedGroupName));
    for (const std::string& name : saved_.names)
        tree_.InsertItem(ui::Text_FromGbk(name), savedRoot);
    return savedRoot;
}

void CSelectContractDlg::OnTimer(int id) {
    if (id != kKeyTimer) {
        Dialog::OnTimer(id);
        return;
    }
    KillTimer(kKeyTimer);
    keyTimerPending_ = false;
    auto* search = GetItem<ui::Edit>(kIdSearch);
    if (!search) return;
    // Adding 32 turns a capital letter's code into the small letter's: 82 ('R') becomes 114 ('r').
    // With "b" typed ahead, the search starts as "rb".
    search->SetWindowText(QChar(initialKey_ + 32) + typedAhead_);
    typedAhead_.clear();
    search->SetSel(-1, -1);
    search->SetFocus();
}

// While the initial key is still waiting, input is collected in typedAhead_ and OnTimer puts it
// behind that key; afterwards it goes straight to the end of the search text.
void CSelectContractDlg::TypeKey(QChar key) {
    const QChar typed = key.toLower();
    if (keyTimerPending_) {
        typedAhead_ += typed;
        return;
    }
    auto* search = GetItem<ui::Edit>(kIdSearch);
    if (!search) return;
    search->SetWindowText(search->GetWindowText() + typed);
    search->SetSel(-1, -1);
    search->SetFocus();
}

// For a top-level node, item and group come back equal, which is how the other methods tell a
// whole exchange or the saved group from a single product. With no selection it returns false and
// leaves both untouched.
bool CSelectContractDlg::SelectedItem(std::string& item, std::string& group) const {
    ui::HTREEITEM selected = tree_.GetSelectedItem();
    if (!selected) return false;
    ui::HTREEITEM parent = tree_.GetParentItem(selected);
    item = ui::Text_ToGbk(tree_.GetItemText(selected));
    group = ui::Text_ToGbk(tree_.GetItemText(parent ? parent : selected));
    return true;
}

void CSelectContractDlg::OnTreeSelChanged() {
    // The boxes go back to 全部 first, so that they agree with the full list filled below.
    ResetKindChecks();
    list_.ClearTexts();
    std::string item, group;
    if (SelectedItem(item, group)) FillContractList(item, group);
}

// Gives the one product for a product node and all products of the exchange for an exchange node.
// A group that is not in groups_, such as the saved one, gives an empty result, and the kind boxes
// then have nothing to add or remove.
std::vector<std::string> CSelectContractDlg::ProductsOf(const std::string& item,
                                                        const std::string& group) const {
    std::vector<std::string> products;
    for (const ExchangeProducts& entry : groups_) {
        if (entry.exchangeName != group) continue;
        if (item != group) return {item};
        for (const ProductRef& product : entry.products)
            products.push_back(product.productName);
        break;
    }
    return products;
}

// Continuous contracts first, then main, delivery-month and the other valid contracts, each
// once and none of the product's invalid ones.
void CSelectContractDlg::AppendProductTexts(const std::string& product) {
    const auto entry = contracts_.find(product);
    if (entry == contracts_.end()) return;
    const ProductKindTable& table = entry->second;
    const std::vector<std::string>& invalid = KindList(table, "invalid_instrument");
    auto append = [&](const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            if (!List_Holds(invalid, text) && list_.FindText(text) < 0) list_.AddText(text);
    };
    // The loop below meets this key again, but its texts are in the list by then and FindText
    // filters them out; this first pass only fixes their place at the top.
    append(KindList(table, kContinuous));
    for (const auto& [key, texts] : table)
        if (key == "ZL" || key == "deliverymonth" || key == kContinuous || key == "valid_instrument")
            append(texts);
}

// The two steps complement each other: exchanges and products are filled from the kind tables, the
// saved group by ShowSelectedContracts, which returns at once for any other group.
void CSelectContractDlg::FillContractList(const std::string& item, const std::string& group) {
    for (const std::string& product : ProductsOf(item, group))
        AppendProductTexts(product);
    ShowSelectedContracts(group, item);
}

void CSelectContractDlg::ShowSelectedContracts(const std::string& group, const std::string& item) {
    if (group != kSavedGroupName) return;
    std::vector<std::string> names;
    // A child node shows the contracts saved under its name, the root those of all names in the
    // history. The texts come from saved_, as loaded when the dialog opened.
    if (item != group)
        names.push_back(item);
    else
        names = SelectedContracts_Names(history_);
    for (const std::string& text : SelectedContracts_TextsOf(saved_, names))
        if (list_.FindText(text) < 0) list_.AddText(text);
}

void CSelectContractDlg::ResetKindChecks() {
    CheckDlgButton(kIdAll, ui::BST_CHECKED);
    for (int id : {kIdMain, kIdNonMain, kIdDelivery, kIdContinuous})
        CheckDlgButton(id, ui::BST_UNCHECKED);
}

void CSelectContractDlg::OnAllClicked() {
    if (IsDlgButtonChecked(kIdAll) != ui::BST_CHECKED) {
        CheckDlgButton(kIdAll, ui::BST_CHECKED); // 全部 is left only by choosing a kind
        return;
    }
    // The list is rebuilt from the tree selection, since it may hold only the kinds ticked until
    // now.
    ResetKindChecks();
    list_.ClearTexts();
    std::string item, group;
    if (SelectedItem(item, group)) FillContractList(item, group);
}

// Leaving 全部 empties the list; from then on each ticked kind adds its texts to those already
// there. The box has changed state before this runs, so `checked` is the new state. Unticking the
// last kind does not bring 全部 back.
void CSelectContractDlg::OnContractKindChanged(int boxId, const char* key) {
    if (IsDlgButtonChecked(kIdAll) == ui::BST_CHECKED) {
        CheckDlgButton(kIdAll, ui::BST_UNCHECKED);
        list_.ClearTexts();
    }
    const bool checked = IsDlgButtonChecked(boxId) == ui::BST_CHECKED;
    std::string item, group;
    if (!SelectedItem(item, group)) return;
    // "FZL" is not looked up as a list: non-main contracts are worked out from several others.
    if (std::string(key) == "FZL")
        ApplyNonMainKind(checked, item, group);
    else
        ApplyContractKind(checked, key, item, group);
}

// Ticking adds the kind's texts except invalid or already listed ones; unticking removes them
// unless CanRemoveFromList says that another ticked kind still needs them.
void CSelectContractDlg::ApplyContractKind(bool checked, const std::string& key, const std::string& item,
                                           const std::string& group) {
    for (const std::string& product : ProductsOf(item, group)) {
        const auto entry = contracts_.find(product);
        if (entry == contracts_.end()) continue;
        for (const std::string& text : KindList(entry->second, key)) {
            // Looked up anew for each text, because every insertion or removal shifts the
            // positions.
            const int at = list_.FindText(text);
            if (checked) {
                if (IsInKindList(text, product, "invalid_instrument") || at >= 0) continue;
                // Each continuous contract goes in at the very top, so they end up in reverse: A
                // then B from the table shows as B, A.
                if (key == kContinuous)
                    list_.InsertText(0, text);
                else
                    list_.AddText(text);
            } else if (at >= 0 && CanRemoveFromList(text, product)) {
                list_.RemoveText(at);
            }
        }
    }
}

// Non-main means the delivery-month and valid contracts less the invalid, main and continuous
// ones. With A, B and C valid and A the main contract, ticking adds B and C. A text found in both
// source lists is added once, as the second pass finds it listed.
void CSelectContractDlg::ApplyNonMainKind(bool checked, const std::string& item, const std::string& group) {
    for (const std::string& product : ProductsOf(item, group)) {
        const auto entry = contracts_.find(product);
        if (entry == contracts_.end()) continue;
        for (const char* key : {"deliverymonth", "valid_instrument"})
            for (const std::string& text : KindList(entry->second, key)) {
                const int at = list_.FindText(text);
                if (checked) {
                    if (at >= 0 || IsInKindList(text, product, "invalid_instrument") ||
                        IsInKindList(text, product, "ZL") || IsInKindList(text, product, kContinuous))
                        continue;
                    list_.AddText(text);
                } else if (at >= 0 && CanRemoveFromList(text, product)) {
                    list_.RemoveText(at);
                }
            }
    }
}

// The box just unticked already reads as unchecked, so it does not protect its own texts. A
// contract that is both main and delivery month therefore stays when the delivery box is unticked
// while the main box is ticked.
bool CSelectContractDlg::CanRemoveFromList(const std::string& text, const std::string& product) const {
    if (IsDlgButtonChecked(kIdMain) == ui::BST_CHECKED) return !IsInKindList(text, product, "ZL");
    if (IsDlgButtonChecked(kIdDelivery) == ui::BST_CHECKED)
        return !IsInKindList(text, product, "deliverymonth");
    return true;
}

bool CSelectContractDlg::IsInKindList(const std::string& text, const std::string& product,
                                      const std::string& key) const {
    const auto entry = contracts_.find(product);
    return entry != contracts_.end() && List_Holds(KindList(entry->second, key), text);
}

// A Chinese product name (or part of one) searches for the product's code; any other text is a
// code prefix, letter case ignored.
void CSelectContractDlg::OnSearchChanged() {
    const std::string typed = ui::Text_ToGbk(GetDlgItemText(kIdSearch));
    const std::string search =
        Text_LowerAscii(CFuturesInstrumentInfo::FindProductCodeByName(contracts_, typed));
    // Codes are cut to this length before comparing, so "rb" matches "rb2501" and a code shorter
    // than the search never matches. If `search` is empty, every code matches and the first entry
    // of goods_ leads.
    const std::size_t n = search.size();
    bool first = true;
    std::string shown; // the product the tree shows already
    for (const auto& [code, entry] : goods_) {
        if (Text_LowerAscii(code.substr(0, n)) != search) continue;
        // Only the first match moves the tree; later matches would otherwise pull the selection
        // from product to product.
        if (first) {
            first = false;
            // Choosing the product in the tree lists its contracts under 全部.
            if (SelectTreeItem(entry.exchangeName, entry.productName)) {
                shown = entry.productName;
            } else {
                // Without a tree node no change notice comes, so the previous product's contracts
                // are cleared here by hand.
                ResetKindChecks();
                list_.ClearTexts();
            }
        }
        // Codes that the list already starts an item with are passed over.
        const auto& texts = list_.GetAllTexts();
        const bool listed = std::any_of(texts.begin(), texts.end(),
                                        [&](const std::string& t) { return t.starts_with(code); });
        // Codes of one or two characters can still choose the tree item above, but they never end
        // the search; the loop goes on to a longer code.
        if (code.size() <= 2 || listed) continue;
        // The tree selection has already listed the contracts of `shown`, so only a different
        // product is appended.
        if (entry.productName != shown) AppendProductTexts(entry.productName);
        // Falls back to the first line when no listed code starts with the search.
        int pick = 0;
        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            if (Text_LowerAscii(ContractText_Code(texts[static_cast<std::size_t>(i)]).substr(0, n)) ==
                search) {
                pick = i;
                break;
            }
        list_.SetCurSel(pick);
        return;
    }
}

// Looks for the product only below nodes with the group's name. It returns false when the pair is
// not in the tree, and OnSearchChanged then clears the list itself.
bool CSelectContractDlg::SelectTreeItem(const std::string& group, const std::string& product) {
    const QString groupText = ui::Text_FromGbk(group);
    const QString productText = ui::Text_FromGbk(product);
    for (ui::HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root)) {
        if (tree_.GetItemText(root) != groupText) continue;
        for (ui::HTREEITEM child = tree_.GetChildItem(root); child; child = tree_.GetNextSiblingItem(child))
            if (tree_.GetItemText(child) == productText) {
                // Choosing the item already chosen sends no notice: its list is refilled here.
                if (tree_.GetSelectedItem() == child)
                    OnTreeSelChanged();
                else
                    tree_.SelectItem(child);
                return true;
            }
    }
    return false;
}

// True means the key is used up here; false lets it go on to the control that has the focus.
bool CSelectContractDlg::PreTranslateKey(const ui::KeyEvent& e) {
    auto* search = GetItem<ui::Edit>(kIdSearch);
    if (!search) return false;
    QChar typed;
    if (e.virtualKey >= '0' && e.virtualKey <= '9') typed = QChar(e.virtualKey);
    // Letters are taken as small ones whatever the shift state: Key_C is 2 above Key_A and gives
    // 'c'.
    if (e.qtKey >= Qt::Key_A && e.qtKey <= Qt::Key_Z) typed = QChar('a' + (e.qtKey - Qt::Key_A));
    // Typed outside the search, or before the initial key is in it: into the search, in order.
    if (!typed.isNull() && (keyTimerPending_ || !search->HasFocus())) {
        TypeKey(typed);
        return true;
    }
    if (!search->HasFocus()) {
        // Only the focus moves here; the arrow key itself is still passed on.
        if (e.qtKey == Qt::Key_Left || e.qtKey == Qt::Key_Right) search->SetFocus();
        return false;
    }
    // From the search field, up and down move the focus to the list and are used up, so this first
    // press does not change the selected line.
    if (e.qtKey == Qt::Key_Up || e.qtKey == Qt::Key_Down) {
        list_.SetFocus();
        return true;
    }
    return false;
}

void CSelectContractDlg::OnConfirm() {
    const int selected = list_.GetCurSel();
    // Nothing chosen keeps the dialog open: no contract is handed on that the user did not pick.
    if (selected < 0) {
        if (libraryForm_)
            ui::MessageBox(QString::fromUtf16(u"请选择合约"), QString::fromUtf16(ui::kMessageCaption),
                           ui::MB_OK | ui::MB_ICONWARNING, this);
        return;
    }
    // The line number is used directly as an index, so GetAllTexts has to keep the order in which
    // the list shows its lines.
    chosenText_ = list_.GetAllTexts()[static_cast<std::size_t>(selected)];
    chosenName_ = ContractText_Name(chosenText_);
    chosenCode_ = ContractText_Code(chosenText_);
    // Saved before the code may be swapped below, so the history keeps the contract as the user
    // picked it, for instance a continuous one.
    SelectedContracts_SaveText(history_, chosenText_, goods_);
    if (libraryForm_) {
        EndDialog(ui::IDOK);
        return;
    }
    // Replaces the code by what GetMainRealCode returns, except in the ENV_HIS_SIM environment.
    // chosenText_ keeps the original line, and the name changes only if the new code is in goods_.
    if (realCode_ && g_tradeEnv.load() != ENV_HIS_SIM) {
        chosenCode_ = CFuturesInstrumentInfo::GetMainRealCode(chosenCode_);
        if (const auto it = goods_.find(chosenCode_); it != goods_.end())
            chosenName_ = it->second.displayName;
    }
    // Comes after the replacement so that the query carries the final code; the library form has
    // returned before this.
    Trade_QryCodeRate(chosenCode_);
    EndDialog(ui::IDOK);
}

// Finds the product by rebuilding the contract's list text and looking for it among the valid and
// continuous texts, since the tables are keyed by product, not by contract. A continuous code thus
// leads to the valid contracts of its product. A code that no product lists gives an empty result.
std::vector<std::string> CSelectContractDlg::GetProductContracts(const std::string& code) const {
    const auto goods = goods_.find(code);
    const std::string text =
        ContractText_Make(goods == goods_.end() ? std::string() : goods->second.displayName, code);
    for (const auto& [product, table] : contracts_) {
        if (!List_Holds(KindList(table, "valid_instrument"), text) &&
            !List_Holds(KindList(table, kContinuous), text))
            continue;
        std::vector<std::string> codes;
        for (const std::string& valid : KindList(table, "valid_instrument"))
            if (valid.find(' ') != std::string::npos) codes.push_back(ContractText_Code(valid));
        return codes;
    }
    return {};
}
