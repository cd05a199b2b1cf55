/*
 * Shows two trees in the same area under a tab strip and turns clicks on them into commands for
 * the target window. The constructor routes tab and tree notifications to handlers, and
 * OnInitDialog creates the windows they act on. The indicator tree is filled from catalogue
 * groups, and common_ keeps one root so that its children can be replaced later. A strategy's
 * compile state lives only in its item text, which is why NamePart is used to find an item by
 * name.
 */
#include "generator/panes/policy_list_dlg.h"

#include <QCursor>

#include "generator/app/generator_command.h"
#include "ui/menu.h"
#include "ui/text.h"

using namespace ui;

namespace {

constexpr DialogTemplate kTemplate{CDlgPolicyList::kIdd, u"", {260, 508}, {}};
constexpr int kTabStrip = 26;
constexpr int kTreeStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT;

} // namespace

// ---- CTreeCtrlMyPolicy ----

QString CTreeCtrlMyPolicy::NamePart(const QString& itemText) {
    // "MaCross(未编译)" gives "MaCross"; a text without "(" comes back whole.
    const qsizetype open = itemText.indexOf(u'(');
    return open < 0 ? itemText : itemText.left(open);
}

void CTreeCtrlMyPolicy::OnRightClickItem(HTREEITEM item, const QPoint& screenPoint) {
    // A null item opens no menu and leaves the kept item as it was.
    if (item == nullptr) return;
    kept_ = item;
    keptText_ = GetItemText(item);
    Menu menu;
    menu.AppendMenu(MF_STRING, kMenuDelete, QStringLiteral("删除"));
    // TPM_RETURNCMD makes the call return the chosen id, so a dismissed menu deletes nothing.
    if (menu.TrackPopupMenu(TPM_RETURNCMD, screenPoint, this) == kMenuDelete) DeleteKept();
}

void CTreeCtrlMyPolicy::DeleteKept() {
    if (kept_ == nullptr || target_ == nullptr) return;
    // The handle is copied before the message goes out, because handling it may run code that
    // changes kept_.
    HTREEITEM item = kept_;
    // SendMessage waits for the answer, and the row is removed only after it. On refusal both the
    // row and kept_ stay.
    if (SendMessage(target_, kGeneratorCommand, kCmdDeletePolicy, keptText_) != kCommandRefused) {
        DeleteItem(item);
        kept_ = nullptr;
    }
}

void CTreeCtrlMyPolicy::OnDoubleClickItem(HTREEITEM item) {
    // This also sets what a later DeleteKept acts on. Unlike the right click, a null item still
    // sends the open command, with an empty text.
    kept_ = item;
    keptText_ = item != nullptr ? GetItemText(item) : QString();
    if (target_ != nullptr) SendMessage(target_, kGeneratorCommand, kCmdOpenPolicy, keptText_);
}

// ---- CDlgPolicyList ----

CDlgPolicyList::CDlgPolicyList(Wnd* parent, Wnd* target) : Dialog(kTemplate, parent), target_(target) {
    MapNotify(kIdTab, kTcnSelChange, [this] { ShowTab(tab_.GetCurSel()); });
    MapNotify(kIdIndicatorTree, kTreeClick, [this](HTREEITEM item) { indicators_.OnClickItem(item); });
    MapNotify(kIdStrategyTree, kTreeDblClk, [this](HTREEITEM item) { strategies_.OnDoubleClickItem(item); });
    MapNotify(kIdStrategyTree, kTreeRClick,
              [this](HTREEITEM item) { strategies_.OnRightClickItem(item, QCursor::pos()); });
    Generator_CreatePane(*this);
}

CDlgPolicyList::~CDlgPolicyList() {
    // The windows must go here, while the tab and tree members are still alive; members are
    // destroyed after this body.
    if (IsWindow()) DestroyWindow();
}

bool CDlgPolicyList::OnInitDialog() {
    tab_.Create({}, WS_VISIBLE, QRect(0, 0, 200, kTabStrip), this, kIdTab);
    tab_.InsertItem(0, QStringLiteral("技术分析指标"));
    tab_.InsertItem(1, QStringLiteral("我的策略指标"));
    // Both trees get the same rectangle because ShowTab shows one at a time. The sizes here last
    // until OnSize lays the pane out.
    indicators_.Create({}, kTreeStyle, QRect(0, kTabStrip, 200, 200), this, kIdIndicatorTree);
    strategies_.Create({}, kTreeStyle, QRect(0, kTabStrip, 200, 200), this, kIdStrategyTree);
    indicators_.SetTarget(target_);
    strategies_.SetTarget(target_);
    tab_.SetCurSel(0);
    // Called directly, so the first page does not depend on SetCurSel raising a notification.
    ShowTab(0);
    return true;
}

void CDlgPolicyList::OnSize(int type, int cx, int cy) {
    Dialog::OnSize(type, cx, cy);
    // A size can arrive before OnInitDialog has created the children.
    if (!tab_.IsWindow()) return;
    tab_.MoveWindow(QRect(0, 0, cx, kTabStrip));
    // A height of 508 leaves 482 for the page; a height of 20 gives 0 rather than -6. The hidden
    // tree is moved too, so it fits when its tab is chosen.
    const QRect page(0, kTabStrip, cx, std::max(0, cy - kTabStrip));
    indicators_.MoveWindow(page);
    strategies_.MoveWindow(page);
}

void CDlgPolicyList::ShowTab(int index) {
    indicators_.ShowWindow(index == 0 ? SW_SHOW : SW_HIDE);
    strategies_.ShowWindow(index == 1 ? SW_SHOW : SW_HIDE);
}

void CDlgPolicyList::FillIndicatorTree(const std::vector<FormulaCategory>& groups, const QStringList& common) {
    if (groups.size() < 6) return;
    for (std::size_t g = 0; g < 4; ++g) {
        const FormulaCategory& group = groups[g];
        // The comparison is on raw bytes, before the conversion from GBK, so the literal must
        // match the catalogue's encoding.
        if (group.name == "K线指标") {
            common_ = indicators_.InsertItem(QStringLiteral("常用指标"));
            for (const QString& name : common)
                indicators_.InsertChild(common_, name);
            // Skips the Expand below, so this root is not opened here.
            continue;
        }
        HTREEITEM root = indicators_.InsertItem(ui::Text_FromGbk(group.name));
        for (const FormulaInfo& entry : group.list)
            indicators_.InsertChild(root, ui::Text_FromGbk(entry.displayName));
        indicators_.Expand(root);
    }
    // Expanding the groups may move the view, so the first root is brought back into sight.
    if (HTREEITEM top = indicators_.GetRootItem()) indicators_.EnsureVisible(top);
}

void CDlgPolicyList::RefreshCommonIndicators(const QStringList& common) {
    // Null until FillIndicatorTree has met the K-line group.
    if (common_ == nullptr) return;
    indicators_.DeleteChildren(common_);
    for (const QString& name : common)
        indicators_.InsertChild(common_, name);
}

void CDlgPolicyList::FillMyStrategies(const QStringList& items) {
    strategies_.DeleteAllItems();
    for (const QString& item : items)
        strategies_.InsertItem(item);
}

void CDlgPolicyList::AddNewStrategy(const QString& name) {
    strategies_.InsertItem(name + QStringLiteral("(未编译)"));
}

void CDlgPolicyList::MarkCompiled(const QString& name) {
    // Walks the root items without stopping at the first match. "MaCross(未编译)" becomes
    // "MaCross(已编译)", and an item already marked gets the same text again.
    for (HTREEITEM item = strategies_.GetRootItem(); item != nullptr; item = strategies_.GetNextSiblingItem(item))
        if (!strategies_.ItemHasChildren(item) && CTreeCtrlMyPolicy::NamePart(strategies_.GetItemText(item)) == name)
            strategies_.SetItemText(item, name + QStringLiteral("(已编译)"));
}
