#pragma once

#include <functional>
#include <string>

#include "ui/tree_ctrl.h"
#include "ui/wnd.h"

class CodeSegmentItem;
class CodeSegmentStore;
class ScriptDB;

// The picked element, posted to the main window: wParam 1 when the item is a child of
// "代码模版" (a snippet), else 0. The text is read back with CClassView::GetSelectedText.
inline constexpr unsigned WM_ELEMENT_PICKED = ui::WM_USER + 120;
inline constexpr ui::Message<WM_ELEMENT_PICKED> kElementPicked;

inline constexpr int kClassViewTreeId = 2;
inline constexpr int kCmdEditSnippet = 32839;
inline constexpr int kCmdDeleteSnippet = 32840;

// The class view pane ("元素"): the element and function groups with every keyword of the
// system catalogue under its group, the code templates (keywords of kind 101 and the user's
// snippets) and the operation symbols. A double click picks an item for the editing view; a
// right click on a snippet offers edit and delete.
class CClassView : public ui::Wnd {
public:
    CClassView(ScriptDB& catalogue, CodeSegmentStore& snippets);

    // Creates the pane and fills the tree; picks are posted to `mainWindow`.
    bool CreatePane(ui::Wnd* parent, ui::Hwnd mainWindow);
    // Appends a snippet title under "代码模版".
    void AddCodeTemplate(const std::wstring& title);
    // The text stored at the last double click.
    std::wstring GetSelectedText() const { return selectedText_; }
    ui::TreeCtrl& Tree() { return tree_; }

    // The edit command of a snippet: the window that shows the snippet dialog receives the item
    // with its code filled in (UTF-8).
    std::function<void(CodeSegmentItem&)> onEditSnippet;

    // The tree's double and right clicks, on the selected item.
    void OnTreeDoubleClick();
    void OnTreeRightClick();

protected:
    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;
    void OnSetFocus() override;
    bool OnContextMenu(const QPoint& screenPoint) override;
    void OnPaint(QPainter& dc) override;

private:
    static constexpr int kClassViewImages = 323;
    static constexpr int kNodeImage = 0;
    static constexpr int kKeywordImage = 3;
    void LoadImages();
    void FillTree();
    ui::HTREEITEM InsertNode(const std::wstring& text, ui::HTREEITEM parent, int image);
    bool IsUnderCodeTemplates(ui::HTREEITEM item) const;

    ScriptDB& catalogue_;
    CodeSegmentStore& snippets_;
    ui::Hwnd mainWindow_ = 0;
    ui::TreeCtrl tree_;
    ui::HTREEITEM codeTemplates_ = nullptr;
    std::wstring selectedText_;
};
