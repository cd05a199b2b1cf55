#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/views/keyword_lists.h"
#include "ui/frame.h"
#include "ui/scintilla_ctrl.h"

class CEmotionWnd;
namespace ui {
class Menu;
}

inline constexpr int kCmdShowSymbolPicker = 32788;
inline constexpr int kCmdToggleLineComment = 32803;
inline constexpr int kCmdAddBlockComment = 32804;
inline constexpr int kCmdRemoveStreamComment = 32806;
inline constexpr int kCmdAddToSnippets = 32842;
inline constexpr int kCmdGoToLine = 32773;
inline constexpr int kCmdShowLineNumbers = 32771;
inline constexpr int kCmdShowFoldMargin = 32776;
inline constexpr int kCmdUnusedMenuItem = 32843;
// The edit commands of the framework's ids.
inline constexpr int kCmdEditUndo = 57643;
inline constexpr int kCmdEditRedo = 57644;
inline constexpr int kCmdEditCut = 57635;
inline constexpr int kCmdEditCopy = 57634;
inline constexpr int kCmdEditPaste = 57637;
inline constexpr int kCmdEditClear = 57632;
inline constexpr int kCmdEditSelectAll = 57642;
inline constexpr int kCmdEditFind = 57636;
inline constexpr int kCmdEditReplace = 57641;
// F3: the last search again (the accelerator's command 1).
inline constexpr int kCmdFindAgain = 1;

// Appends menu items (command, text); a command of 0 is a separator.
void Editor_AppendMenuRows(ui::Menu& menu, std::initializer_list<std::pair<int, const char16_t*>> rows);
// The popup "编辑" of menu 119: the edit, comment and snippet commands.
void Editor_FillEditMenu(ui::Menu& menu);

// The editing view of one script: the C-family lexer with the language's two keyword sets,
// colours, folding, line numbers and UTF-8 text; completion, call tips and hover tips from the
// keyword tables; the symbol picker; element and snippet insertion.
class CScriptEditorDemoView : public ui::ScintillaCtrl {
public:
    CScriptEditorDemoView();
    ~CScriptEditorDemoView() override;

    // Configures the control from the process-wide keyword tables and makes the symbol picker.
    void OnInitialUpdate();

    // Typing: completion for the word before the caret, indentation after Enter, call tips
    // walked by "(", "," and ")".
    void OnCharAdded(int character);
    // A deletion refreshes the completion list for the shorter word.
    void OnTextModified(int modificationType);
    // The hover tip of the word at a position.
    void ShowHoverTip(std::intptr_t position);
    // Every mouse move over the text shows the tip of the word under the pointer.
    bool OnMouseMove(const ui::MouseEvent& e) override;

    // The element picked in the class view ("上穿(CrossOver)"): its declaration when it is a
    // system function, else the Keyword row's column-4 text.
    void InsertElementText(const std::wstring& picked);
    // The code of the snippet with the picked title, as the store holds it.
    void InsertSnippet(const std::wstring& picked);
    // Text at the caret, which ends up after it.
    void InsertText(const std::wstring& text);

    // "// " before every non-blank line of the selection (mode 0), removed (1), or each line
    // switched (2, the menu command); one undo step.
    void ToggleLineComment(int mode);
    // "/* " and " */" around the selection, or around the caret's line from its first non-blank
    // character to its end.
    void AddBlockComment();
    // Asks for a line and puts the caret there.
    void GoToLine();
    // Removes the "/* */" comments that hold or touch the selection, each with one space inside
    // its marks, one after the other.
    void RemoveStreamComment();

    // "加入代码模板": the window that shows the snippet dialog gets the selected text (UTF-8).
    std::function<void(const std::string& selectedUtf8)> onAddToSnippets;
    void AddSelectionToSnippets();

    // Ctrl+V: with the find dialog open the clipboard's text becomes its find text and the
    // script is left alone; otherwise the control pastes.
    void Paste();

    // The view of the active document window, titled `title` (the script name): a title other
    // than the last active one becomes the process's active script, and `onActiveScriptChanged`
    // hears of it.
    void OnActivateView(const std::string& title);
    static std::function<void(const std::string& title)> onActiveScriptChanged;

    // A command's state for the frame's menus and toolbar: enabled when the view maps it;
    // the margin toggles checked while their margin is shown.
    ui::CommandUi CommandState(int id) const;

    // The control's context menu: edit commands and the comment and snippet commands.
    bool OnContextMenu(const QPoint& screenPoint) override;

    // Asked when the document window closes: true keeps it open.
    std::function<bool()> onClose;

    CEmotionWnd* SymbolPicker() const { return picker_.get(); }
    const CallTipWalker& CallTip() const { return callTip_; }

protected:
    bool OnClose() override;

private:
    void ShowCompleteList();
    std::intptr_t Caret() const;
    void SelectKeepingCaret(std::intptr_t start, std::intptr_t end, bool caretAtStart);

    std::vector<std::wstring> completion_;
    std::vector<std::wstring> keywordSets_;
    std::vector<KeywordTip> tips_;
    std::shared_ptr<CEmotionWnd> picker_;
    CallTipWalker callTip_;
};
