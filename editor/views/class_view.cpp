/*
 * Fills a tree pane with categories, groups, catalogue keywords and snippet titles, and turns
 * clicks on it into commands. OnCreate builds the tree, hooks its notifications, loads the images
 * and runs FillTree, which also sets the node that AddCodeTemplate needs. The click handlers work
 * on the selected item: a double click stores its text and posts a message to the main window, a
 * right click under the template category offers edit and delete. Tree text is Unicode while
 * snippet titles are GBK, so titles are converted on each crossing.
 */
#include "editor/views/class_view.h"

#include <QCursor>
#include <QPainter>

#include "editor/store/element_tables.h"
#include "editor/tools/code_segments.h"
#include "foundation/formula_db.h"
#include "foundation/text_helpers.h"
#include "ui/gdi.h"
#include "ui/menu.h"
#include "ui/resource.h"

using namespace Qt::StringLiterals;

namespace {

// The system's button-shadow colour, the frame round the tree.
constexpr QRgb kButtonShadow = 0xA0A0A0;

QString Q(const std::wstring& text) {
    return QString::fromStdWString(text);
}

} // namespace

// Both arguments are kept as references and not owned, so they must outlive the pane.
CClassView::CClassView(ScriptDB& catalogue, CodeSegmentStore& snippets)
    : catalogue_(catalogue), snippets_(snippets) {}

bool CClassView::CreatePane(ui::Wnd* parent, ui::Hwnd mainWindow) {
    // Stored before the window exists, so the handle is in place before a double click can post to
    // it.
    mainWindow_ = mainWindow;
    return Create(u"元素"_s, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 200, 400), parent);
}

int CClassView::OnCreate() {
    SetOwnerPaint(true);
    if (!tree_.Create(
            {}, ui::WS_CHILD | ui::WS_VISIBLE | ui::TVS_HASLINES | ui::TVS_LINESATROOT | ui::TVS_HASBUTTONS,
            QRect(), this, kClassViewTreeId))
        return -1;
    MapNotify(kClassViewTreeId, ui::kTreeDblClk, [this](ui::HTREEITEM) { OnTreeDoubleClick(); });
    MapNotify(kClassViewTreeId, ui::kTreeRClick, [this](ui::HTREEITEM) { OnTreeRightClick(); });
    LoadImages();
    FillTree();
    const QRect client = GetClientRect();
    // The tree was created with an empty rectangle; this call gives it its first real size.
    OnSize(0, client.width(), client.height());
    return 0;
}

void CClassView::LoadImages() {
    // Bitmap 323: seven 16-pixel images on pure red, the mask colour.
    tree_.SetImageList(ui::Resource_Image(kClassViewImages), 16, qRgb(255, 0, 0));
}

ui::HTREEITEM CClassView::InsertNode(const std::wstring& text, ui::HTREEITEM parent, int image) {
    const ui::HTREEITEM item = tree_.InsertItem(Q(text), parent);
    tree_.SetItemImage(item, image);
    return item;
}

void CClassView::FillTree() {
    // Indexed by the position in g_elementCategories, so that table may hold four entries at the
    // most.
    ui::HTREEITEM categories[4] = {};
    for (std::size_t i = 0; i < g_elementCategories.size(); ++i) {
        categories[i] = InsertNode(g_elementCategories[i].text[0], nullptr, kNodeImage);
        tree_.SetItemBold(categories[i], true);
    }
    std::vector<ui::HTREEITEM> elementGroups, functionGroups;
    for (const CaptionPair& group : g_elementGroups)
        if (!group.text[0].empty())
            elementGroups.push_back(InsertNode(group.text[0], categories[kCategoryElement], kNodeImage));
    for (const CaptionPair& group : g_functionGroups)
        if (!group.text[0].empty())
            functionGroups.push_back(InsertNode(group.text[0], categories[kCategoryFunction], kNodeImage));
    for (ui::HTREEITEM group : elementGroups)
        tree_.SetItemBold(group, true);
    for (ui::HTREEITEM group : functionGroups)
        tree_.SetItemBold(group, true);

    std::vector<ScriptKeyword> keywords;
    // With a closed catalogue the list stays empty: the groups get no keywords, but the snippets
    // below are still added.
    if (catalogue_.IsOpen()) catalogue_.GetKeyWordList(keywords);
    for (const ScriptKeyword& keyword : keywords) {
        int category = 0, group = 0;
        // Kinds that have no node in the tree are left out.
        if (!Script_ElementNodeOfKind(keyword.kind, category, group)) continue;
        // Keywords of the element and function categories go one level deeper, under their group;
        // those of the other categories hang directly under the category.
        ui::HTREEITEM parent = categories[category];
        if (category == kCategoryElement) parent = elementGroups[static_cast<std::size_t>(group)];
        if (category == kCategoryFunction) parent = functionGroups[static_cast<std::size_t>(group)];
        // The label joins both names, so "A" with the English name "B" reads "A(B)". A double
        // click hands on this whole label.
        InsertNode(keyword.name + L"(" + keyword.enName + L")", parent, kKeywordImage);
    }

    // Must be set before the first AddCodeTemplate; with a null parent the titles would become
    // top-level nodes like the categories.
    codeTemplates_ = categories[kCategoryTemplate];
    for (const CodeSegmentItem& item : snippets_.GetItems())
        AddCodeTemplate(Fun_GbkToUnicode(item.GetTitle()));
    for (ui::HTREEITEM category : categories)
        tree_.Expand(category, true);
}

void CClassView::AddCodeTemplate(const std::wstring& title) {
    InsertNode(title, codeTemplates_, kNodeImage);
}

// Decides by the parent's caption, not its handle. A category has no parent and gives false.
bool CClassView::IsUnderCodeTemplates(ui::HTREEITEM item) const {
    const ui::HTREEITEM parent = tree_.GetParentItem(item);
    return parent != nullptr &&
           tree_.GetItemText(parent) == Q(g_elementCategories[kCategoryTemplate].text[0]);
}

void CClassView::OnTreeDoubleClick() {
    const ui::HTREEITEM item = tree_.GetSelectedItem();
    // Items with children are headings that a double click merely opens or closes, so they are not
    // picked.
    if (item == nullptr || tree_.ItemHasChildren(item)) return;
    // Stored before the post, because the message carries just the snippet flag and its receiver
    // reads the text back from here.
    selectedText_ = tree_.GetItemText(item).toStdWString();
    ui::PostMessage(mainWindow_, kElementPicked, IsUnderCodeTemplates(item) ? 1 : 0);
}

void CClassView::OnTreeRightClick() {
    const ui::HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr || !IsUnderCodeTemplates(item)) return;
    ui::Menu menu;
    menu.AppendMenu(ui::MF_STRING, kCmdEditSnippet, u"编辑"_s);
    menu.AppendMenu(ui::MF_STRING, kCmdDeleteSnippet, u"删除"_s);
    const int command = menu.TrackPopupMenu(ui::TPM_RETURNCMD, QCursor::pos(), this);
    CodeSegmentItem snippet;
    // The title is all that is set here, so it is what FillCode and Delete have to find the
    // snippet by. It is read before the item is deleted from the tree.
    snippet.SetTitle(Fun_UnicodeToGbk(tree_.GetItemText(item).toStdWString()));
    if (command == kCmdEditSnippet) {
        snippets_.FillCode(snippet);
        // The code goes to the callback in UTF-8, while the title in the same item stays GBK.
        snippet.SetCode(Fun_GbkToUtf8(snippet.GetCode()));
        if (onEditSnippet) onEditSnippet(snippet);
    } else if (command == kCmdDeleteSnippet) {
        tree_.DeleteItem(item);
        snippets_.Delete(snippet);
    }
}

void CClassView::OnSize(int, int cx, int cy) {
    // Leaves a one-pixel margin for the frame drawn by OnPaint: a 200 by 400 pane gives a tree of
    // 198 by 398 at (1, 1). A pane under two pixels gives size 0, not a negative one.
    tree_.MoveWindow(1, 1, std::max(cx - 2, 0), std::max(cy - 2, 0));
}

void CClassView::OnSetFocus() {
    tree_.SetFocus();
}

bool CClassView::OnContextMenu(const QPoint& screenPoint) {
    // The point (-1, -1) means the menu was asked for from the keyboard, and the selection stays.
    // Otherwise it moves to the item under the pointer, since OnTreeRightClick reads the selection
    // and not the mouse position.
    if (screenPoint != QPoint(-1, -1)) {
        const ui::HTREEITEM item = tree_.HitTest(tree_.ScreenToClient(screenPoint));
        if (item != nullptr) tree_.SelectItem(item);
    }
    tree_.SetFocus();
    return true;
}

void CClassView::OnPaint(QPainter& dc) {
    ui::Gdi_Frame(dc, GetClientRect(), QColor(kButtonShadow));
}
