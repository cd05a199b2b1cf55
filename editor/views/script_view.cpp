/*
 * Connects the script editing control to the word tables, the dialogs and the script's menu
 * commands. OnInitialUpdate copies the tables, styles the control and registers the handlers that
 * the later work runs through. Typed characters drive completion, indentation and parameter tips,
 * while mouse movement drives hover tips. Comment commands edit by byte position and carry the
 * selection along by hand, because each insertion or deletion shifts what follows. Text crosses
 * into the control as UTF-8, whereas names and tips are handled as UTF-16.
 */
#include "editor/views/script_view.h"

#include "ui/qsci_base.h"

#include <chrono>

#include "editor/store/import_block.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_store.h"
#include "editor/tools/code_segments.h"
#include "editor/views/find_replace_dlg.h"
#include "editor/views/jump_to_line_dlg.h"
#include "editor/views/script_styles.h"
#include "editor/views/symbol_picker.h"
#include "foundation/debug_print.h"
#include "foundation/file_helpers.h"
#include "foundation/text_helpers.h"
#include "ui/menu.h"

#include <QClipboard>
#include <QGuiApplication>

using Sci = QsciScintillaBase;

namespace {

constexpr int kTipBack = 0xF8F8F8;
constexpr int kTipFore = 0xB47850;
constexpr std::size_t npos = std::string::npos;
constexpr int kLineNumberMargin = 0;
constexpr int kLineNumberWidth = 30;
constexpr int kFoldMargin = 2;
constexpr int kFoldWidth = 16;

// The title of the view activated last, shared by every view of the process.
std::string g_lastActiveTitle;

// The "/*" ... "*/" pair around a position: the last "/*" before it with no "*/" between, and
// the first "*/" after it with no "/*" between.
bool CommentAround(const std::string& text, std::size_t position, std::size_t& open, std::size_t& close) {
    const std::size_t lastOpen = position >= 2 ? text.rfind("/*", position - 2) : npos;
    const std::size_t lastClose = position >= 2 ? text.rfind("*/", position - 2) : npos;
    const std::size_t firstOpen = text.find("/*", position);
    const std::size_t firstClose = text.find("*/", position);
    if (lastOpen == npos || firstClose == npos) return false;
    // The last comment before the position is already closed, so the position lies outside it.
    if (lastClose != npos && lastClose > lastOpen) return false;
    if (firstOpen != npos && firstOpen < firstClose) return false;
    open = lastOpen;
    close = firstClose;
    return true;
}

} // namespace

CScriptEditorDemoView::CScriptEditorDemoView() = default;

// One callback serves all views of the process; OnActivateView calls it when the active title
// changes.
std::function<void(const std::string& title)> CScriptEditorDemoView::onActiveScriptChanged;

CScriptEditorDemoView::~CScriptEditorDemoView() {
    // The dialog keeps a pointer to the view it works on, so it has to go before the view does.
    CFindReplaceDlg::ViewGone(*this);
}

std::intptr_t CScriptEditorDemoView::Caret() const {
    return SendScintilla(Sci::SCI_GETCURRENTPOS);
}

void CScriptEditorDemoView::OnInitialUpdate() {
    const auto started = std::chrono::steady_clock::now();
    // The view works on copies: tables filled after this point do not reach it, and its
    // completion, colours and tips would stay without them.
    const KeywordTables& tables = Script_KeywordTables();
    completion_ = tables.completion;
    keywordSets_ = tables.keywordSets;
    tips_ = tables.tips;

    Editor_ApplyScriptStyles(*this, keywordSets_);
    SendScintilla(Sci::SCI_SETEOLMODE, Sci::SC_EOL_CRLF);
    SendScintilla(Sci::SCI_SETCARETLINEVISIBLE, 1);
    SendScintilla(Sci::SCI_SETCARETLINEBACK, 0xADFFFF);

    SendScintilla(Sci::SCI_SETMARGINWIDTHN, kFoldMargin, kFoldWidth);
    // Margin 1 is hidden by a width of 0, leaving line numbers in margin 0 and fold marks in
    // margin 2.
    SendScintilla(Sci::SCI_SETMARGINWIDTHN, 1, std::intptr_t{0});
    SendScintilla(Sci::SCI_SETMARGINWIDTHN, kLineNumberMargin, kLineNumberWidth);
    SendScintilla(Sci::SCI_SETMARGINTYPEN, 2, Sci::SC_MARGIN_SYMBOL);
    // The mask lets only the folder markers appear in this margin.
    SendScintilla(Sci::SCI_SETMARGINMASKN, 2, static_cast<std::intptr_t>(Sci::SC_MASK_FOLDERS));
    SendScintilla(Sci::SCI_SETMARGINSENSITIVEN, 2, 1);
    // The lexer works out fold levels only with this property set; without it the fold margin
    // would have nothing to show.
    SendScintilla(Sci::SCI_SETPROPERTY, "fold", "1");
    const std::pair<int, int> markers[] = {
        {Sci::SC_MARKNUM_FOLDEROPEN, Sci::SC_MARK_BOXMINUS},
        {Sci::SC_MARKNUM_FOLDER, Sci::SC_MARK_BOXPLUS},
        {Sci::SC_MARKNUM_FOLDERSUB, Sci::SC_MARK_VLINE},
        {Sci::SC_MARKNUM_FOLDERTAIL, Sci::SC_MARK_LCORNER},
        {Sci::SC_MARKNUM_FOLDEREND, Sci::SC_MARK_BOXPLUSCONNECTED},
        {Sci::SC_MARKNUM_FOLDEROPENMID, Sci::SC_MARK_BOXMINUSCONNECTED},
        {Sci::SC_MARKNUM_FOLDERMIDTAIL, Sci::SC_MARK_TCORNER},
    };
    for (const auto& [marker, symbol] : markers) {
        SendScintilla(Sci::SCI_MARKERDEFINE, marker, symbol);
        SendScintilla(Sci::SCI_MARKERSETFORE, marker, 0xEFEFEF);
        SendScintilla(Sci::SCI_MARKERSETBACK, marker, 0x101010);
    }

    onCharAdded = [this](int character) { OnCharAdded(character); };
    onModified = [this](int type, std::intptr_t) { OnTextModified(type); };

    picker_ = std::make_shared<CEmotionWnd>();
    // The pictures are loaded only into a picker whose window was created.
    if (picker_->CreatePicker(this, kSymbolPickerId))
        picker_->LoadFolder(QString::fromStdString(File_GetAppPath() + "resource/graphBmp"), true);
    // A pick puts the file name of the symbol into the text, not a picture.
    MapNotify(kSymbolPickerId, kSymbolPicked,
              [this](const SymbolPickNotify& pick) { InsertText(pick.fileName); });
    MapCommand(kCmdShowSymbolPicker, 0, [this] {
        const QPoint cursor = QCursor::pos();
        picker_->Toggle(cursor.x(), cursor.y());
    });
    MapCommand(kCmdToggleLineComment, 0, [this] { ToggleLineComment(2); });
    MapCommand(kCmdGoToLine, 0, [this] { GoToLine(); });
    MapCommand(kCmdAddBlockComment, 0, [this] { AddBlockComment(); });
    MapCommand(kCmdRemoveStreamComment, 0, [this] { RemoveStreamComment(); });
    MapCommand(kCmdAddToSnippets, 0, [this] { AddSelectionToSnippets(); });
    // The margin toggles: shown at their width, or hidden.
    const std::pair<int, std::pair<int, int>> margins[] = {
        {kCmdShowLineNumbers, {kLineNumberMargin, kLineNumberWidth}},
        {kCmdShowFoldMargin, {kFoldMargin, kFoldWidth}}};
    for (const auto& [command, margin] : margins)
        MapCommand(command, 0, [this, margin] {
            // The control's width is the only record of the state: 0 means hidden. CommandState
            // reads the same width for the check mark, so the two cannot disagree.
            const bool shown = SendScintilla(Sci::SCI_GETMARGINWIDTHN, margin.first) != 0;
            SendScintilla(Sci::SCI_SETMARGINWIDTHN, margin.first, shown ? 0 : margin.second);
        });
    // The control's own edit commands.
    const std::pair<int, unsigned> edits[] = {
        {kCmdEditUndo, Sci::SCI_UNDO},   {kCmdEditRedo, Sci::SCI_REDO},
        {kCmdEditCut, Sci::SCI_CUT},     {kCmdEditCopy, Sci::SCI_COPY},
        {kCmdEditClear, Sci::SCI_CLEAR}, {kCmdEditSelectAll, Sci::SCI_SELECTALL}};
    // Each handler holds its own copy of the message, as the loop variables are gone when the
    // command arrives.
    for (const auto& [command, message] : edits)
        MapCommand(command, 0, [this, message] { SendScintilla(message); });
    // Paste does not go straight to the control like the commands above, since an open find dialog
    // takes the clipboard text instead.
    MapCommand(kCmdEditPaste, 0, [this] { Paste(); });
    MapCommand(kCmdEditFind, 0, [this] { CFindReplaceDlg::Show(*this, false); });
    MapCommand(kCmdEditReplace, 0, [this] { CFindReplaceDlg::Show(*this, true); });
    MapCommand(kCmdFindAgain, 0, [this] { CFindReplaceDlg::RepeatLast(*this); });

    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    Sys_DebugPrint("\n OnInitialUpdate() cost: %ld\n", static_cast<long>(spent.count()));
}

void Editor_AppendMenuRows(ui::Menu& menu, std::initializer_list<std::pair<int, const char16_t*>> rows) {
    // An id of 0 stands for a separator, so no real command may have that number.
    for (const auto& [id, text] : rows)
        menu.AppendMenu(id == 0 ? ui::MF_SEPARATOR : ui::MF_STRING, id, QString::fromUtf16(text));
}

namespace {

constexpr auto AppendRows = Editor_AppendMenuRows;

// The edit commands both menus start with.
void AppendEditRows(ui::Menu& menu) {
    AppendRows(menu, {{kCmdEditUndo, u"撤销(&U)\tCtrl+Z"},
                      {kCmdEditRedo, u"重做(&R)\tCtrl+Y"},
                      {0, u""},
                      {kCmdEditCut, u"剪切(&T)\tCtrl+X"},
                      {kCmdEditCopy, u"复制(&C)\tCtrl+C"},
                      {kCmdEditPaste, u"粘贴(&P)\tCtrl+V"},
                      {kCmdEditClear, u"删除(&D)\t"},
                      {0, u""}});
}

} // namespace

void Editor_FillEditMenu(ui::Menu& menu) {
    AppendEditRows(menu);
    AppendRows(menu, {{kCmdToggleLineComment, u"行注释/删除行注释"},
                      {kCmdAddBlockComment, u"块注释"},
                      {kCmdRemoveStreamComment, u"删除块注释"},
                      {0, u""},
                      {kCmdEditSelectAll, u"选择所有(&S)\tCtrl+A"},
                      {0, u""},
                      {kCmdAddToSnippets, u"加入代码模板"},
                      {kCmdUnusedMenuItem, u"这个菜单不再使用了"}});
}

bool CScriptEditorDemoView::OnContextMenu(const QPoint& screenPoint) {
    // A point outside the window opens no menu, but the answer is true all the same.
    if (!GetWindowRect().contains(screenPoint)) return true;
    // The control's own menu, which a right click in the text meets before the view's menu 119.
    ui::Menu menu;
    AppendEditRows(menu);
    AppendRows(menu, {{kCmdEditSelectAll, u"选择所有(&S)\tCtrl+A"},
                      {0, u""},
                      {kCmdToggleLineComment, u"行注释/删除行注释"},
                      {kCmdAddBlockComment, u"块注释"},
                      {kCmdRemoveStreamComment, u"删除块注释"},
                      {kCmdAddToSnippets, u"添加到代码模板"}});
    // With TPM_RETURNCMD the chosen id is returned rather than sent, so it is passed to OnCommand
    // by hand; 0 means that nothing was chosen.
    const int command = menu.TrackPopupMenu(ui::TPM_RETURNCMD, screenPoint, this);
    if (command != 0) OnCommand(command, 0);
    return true;
}

bool CScriptEditorDemoView::OnClose() {
    // Without a callback the answer is false.
    return onClose && onClose();
}

void CScriptEditorDemoView::AddSelectionToSnippets() {
    // Without a callback nothing happens. An empty selection is passed on as an empty text.
    if (onAddToSnippets)
        onAddToSnippets(
            GetTextRange(SendScintilla(Sci::SCI_GETSELECTIONSTART), SendScintilla(Sci::SCI_GETSELECTIONEND)));
}

void CScriptEditorDemoView::Paste() {
    // There is one dialog per process, so an open one takes the text even when another view opened
    // it. The clipboard text replaces the whole search field.
    if (CFindReplaceDlg* find = CFindReplaceDlg::Current()) {
        find->SetDlgItemText(CFindReplaceDlg::kIdFindText, QGuiApplication::clipboard()->text());
        return;
    }
    SendScintilla(Sci::SCI_PASTE);
}

void CScriptEditorDemoView::OnActivateView(const std::string& title) {
    // The last title is shared by all views, so moving between views of the same script reports
    // nothing, while going from A to B and back to A reports A again.
    if (title == g_lastActiveTitle) return;
    g_lastActiveTitle = title;
    Script_SetImportScriptName(title);
    if (onActiveScriptChanged) onActiveScriptChanged(title);
}

ui::CommandUi CScriptEditorDemoView::CommandState(int id) const {
    ui::CommandUi state{HasCommand(id, 0), false};
    if (id == kCmdShowLineNumbers || id == kCmdShowFoldMargin)
        state.checked = SendScintilla(Sci::SCI_GETMARGINWIDTHN,
                                      id == kCmdShowLineNumbers ? kLineNumberMargin : kFoldMargin) != 0;
    return state;
}

void CScriptEditorDemoView::ShowCompleteList() {
    const std::intptr_t caret = Caret();
    const std::intptr_t lineStart =
        SendScintilla(Sci::SCI_POSITIONFROMLINE, SendScintilla(Sci::SCI_LINEFROMPOSITION, caret));
    // Only the part from the line start to the caret is read: the word cannot reach into the line
    // above, and text behind the caret does not count.
    const std::string line = GetTextRange(lineStart, caret);
    const std::wstring word = Editor_TypingWord(line, line.size());
    const std::string list = Editor_CompletionText(completion_, word);
    if (list.empty()) {
        // A list shown for the start of the word would still take the Enter that ends it.
        SendScintilla(Sci::SCI_AUTOCCANCEL);
        return;
    }
    // The control wants the length already typed in bytes, not characters, to know how much the
    // chosen word replaces: two Chinese characters count as 6.
    SendScintilla(Sci::SCI_AUTOCSHOW, static_cast<std::uintptr_t>(Editor_ToControlText(word).size()),
                  list.c_str());
}

void CScriptEditorDemoView::OnCharAdded(int character) {
    // Runs for every character, before the special cases. After a line break the typed word is
    // empty, which closes an open list.
    ShowCompleteList();
    const std::intptr_t caret = Caret();
    const std::intptr_t line = SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    if (character == '\n') {
        if (line == 0) return;
        const std::intptr_t previousStart = SendScintilla(Sci::SCI_POSITIONFROMLINE, line - 1);
        const std::intptr_t previousEnd = SendScintilla(Sci::SCI_GETLINEENDPOSITION, line - 1);
        const int indent =
            Editor_IndentAfterBreak(GetTextRange(previousStart, previousEnd),
                                    static_cast<int>(SendScintilla(Sci::SCI_GETLINEINDENTATION, line - 1)));
        // Inserted at the caret, which ends up behind the spaces, ready for typing.
        if (indent > 0)
            SendScintilla(Sci::SCI_REPLACESEL, std::uintptr_t{0}, std::string(indent, ' ').c_str());
    } else if (character == '(') {
        // The caret stands behind the "(", so the name ends one byte earlier. With "foo(" at the
        // start of the text and the caret at 4, the range is 0..3.
        const std::intptr_t before = caret - 1;
        const std::intptr_t start = SendScintilla(Sci::SCI_WORDSTARTPOSITION, before, 1);
        const std::wstring word = Fun_GbkToUnicode(Fun_Utf8ToGbk(GetTextRange(start, before)));
        const std::wstring declaration = Script_GetFuncPrototypeByName(word);
        // A name without a declaration leaves any tip on display, and the walker, as they were.
        if (!declaration.empty() && callTip_.Start(Editor_ToControlText(declaration))) {
            // A hover tip may still be open; it is closed before the parameter tip takes its
            // place.
            SendScintilla(Sci::SCI_CALLTIPCANCEL);
            SendScintilla(Sci::SCI_CALLTIPSHOW, static_cast<std::uintptr_t>(caret), callTip_.Text().c_str());
            // The highlight is a byte range of the tip, so the text shown must be exactly the
            // walker's text.
            SendScintilla(Sci::SCI_CALLTIPSETHLT, callTip_.HighlightStart(),
                          static_cast<std::intptr_t>(callTip_.HighlightEnd()));
        }
    } else if (character == ')') {
        // One tip is tracked, not a stack of them: in "f(g(x), y)" the first ")" already ends it.
        SendScintilla(Sci::SCI_CALLTIPCANCEL);
        callTip_.End();
    } else if (character == ',' && SendScintilla(Sci::SCI_CALLTIPACTIVE) != 0 && callTip_.Active()) {
        // Both checks before this are needed: the control can close its tip while the walker still
        // holds a text, and a hover tip can be open without a walker running.
        if (callTip_.NextParameter())
            SendScintilla(Sci::SCI_CALLTIPSETHLT, callTip_.HighlightStart(),
                          static_cast<std::intptr_t>(callTip_.HighlightEnd()));
        else
            SendScintilla(Sci::SCI_CALLTIPCANCEL);
    }
}

void CScriptEditorDemoView::OnTextModified(int modificationType) {
    // Typed characters are handled by OnCharAdded, so only deletions refresh the list here. The
    // comparison is for exact flags: deletions made by undo or redo carry other ones and do not
    // open a list.
    constexpr int kUserDeletion = Sci::SC_MOD_DELETETEXT | Sci::SC_PERFORMED_USER;
    if (modificationType == kUserDeletion || modificationType == (kUserDeletion | Sci::SC_STARTACTION))
        ShowCompleteList();
}

bool CScriptEditorDemoView::OnMouseMove(const ui::MouseEvent& e) {
    if (SendScintilla(Sci::SCI_GETLINECOUNT) > 0)
        ShowHoverTip(
            SendScintilla(Sci::SCI_POSITIONFROMPOINT, static_cast<std::uintptr_t>(e.point.x()), e.point.y()));
    return false; // the control's own mouse handling goes on
}

void CScriptEditorDemoView::ShowHoverTip(std::intptr_t position) {
    if (position < 0) return;
    const std::intptr_t line = SendScintilla(Sci::SCI_LINEFROMPOSITION, position);
    const std::intptr_t lineStart = SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const std::string text = GetTextRange(lineStart, SendScintilla(Sci::SCI_GETLINEENDPOSITION, line));
    // Both the text and the offset start at the line, so the document position is made relative.
    // At position 105 of a line starting at 100 the word around byte 5 is taken.
    const std::wstring word = Editor_WordAt(text, static_cast<std::size_t>(position - lineStart));
    // Over a blank or an operator an open tip stays, while a word without a tip closes it below.
    if (word.empty()) return;
    const std::wstring tip = Script_HoverTip(tips_, word, Script_GetFuncPrototypeByName(word));
    if (tip.empty()) {
        SendScintilla(Sci::SCI_CALLTIPCANCEL);
        return;
    }
    SendScintilla(Sci::SCI_CALLTIPSETBACK, kTipBack);
    SendScintilla(Sci::SCI_CALLTIPSETFORE, kTipFore);
    SendScintilla(Sci::SCI_CALLTIPSHOW, static_cast<std::uintptr_t>(position),
                  Editor_ToControlText(tip).c_str());
}

void CScriptEditorDemoView::InsertText(const std::wstring& text) {
    const std::string bytes = Editor_ToControlText(text);
    // The byte count is passed along with the text, which goes in at the caret and leaves the
    // caret behind it.
    SendScintilla(Sci::SCI_ADDTEXT, bytes.size(), bytes.c_str());
}

void CScriptEditorDemoView::InsertElementText(const std::wstring& picked) {
    // Without a bracket find gives npos and the whole text is the name. "X(Y)" gives the name "X"
    // here and the inner text "Y" below.
    const std::wstring name = picked.substr(0, picked.find(L'('));
    ScriptDB system;
    // Without the system database nothing is inserted, not even a declaration.
    if (!system.OpenSystemDb()) return;
    std::wstring inner = picked;
    if (const std::size_t open = inner.find(L'('); open != std::wstring::npos) inner = inner.substr(open + 1);
    if (const std::size_t close = inner.rfind(L')'); close != std::wstring::npos)
        inner = inner.substr(0, close);
    // The declaration of the inner name comes first; the keyword row of the outer name is read
    // only when there is none. If both come up empty the text stays unchanged.
    std::wstring text = Script_GetFuncPrototypeByName(inner);
    ScriptKeyword keyword;
    if (text.empty() && system.GetKeyWord(name, true, keyword)) text = keyword.text2;
    if (!text.empty()) InsertText(text);
}

void CScriptEditorDemoView::InsertSnippet(const std::wstring& picked) {
    // Stored titles are GBK, so the picked one is converted once and compared byte by byte. The
    // first item with that title wins.
    const std::string title = Fun_UnicodeToGbk(picked);
    for (const CodeSegmentItem& item : CodeSegmentStore::Instance().GetItems())
        if (item.GetTitle() == title) {
            InsertText(Fun_GbkToUnicode(item.GetCode()));
            return;
        }
}

void CScriptEditorDemoView::ToggleLineComment(int mode) {
    // Mode 0 adds marks to every line that is not blank, mode 1 only removes them, and any other
    // mode, such as the menu's 2, decides line by line: marked lines lose the marks and the others
    // get them.
    constexpr std::intptr_t kLength = 3; // "// "
    std::intptr_t start = SendScintilla(Sci::SCI_GETSELECTIONSTART);
    std::intptr_t end = SendScintilla(Sci::SCI_GETSELECTIONEND);
    const bool caretAtStart = SendScintilla(Sci::SCI_GETCURRENTPOS) < end;
    const std::intptr_t firstLine = SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
    std::intptr_t lastLine = SendScintilla(Sci::SCI_LINEFROMPOSITION, end);
    if (lastLine > firstLine && end == SendScintilla(Sci::SCI_POSITIONFROMLINE, lastLine)) --lastLine;
    // The group makes the changes of all lines a single undo step.
    SendScintilla(Sci::SCI_BEGINUNDOACTION);
    for (std::intptr_t line = firstLine; line <= lastLine; ++line) {
        // Positions are asked for anew on each pass, since the edits to the lines above have moved
        // this one.
        const std::intptr_t lineStart = SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const std::intptr_t indent = SendScintilla(Sci::SCI_GETLINEINDENTPOSITION, line);
        const std::intptr_t lineEnd = SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        if (indent == lineEnd) continue; // blank
        const std::string text = GetTextRange(indent, lineEnd);
        if (mode != 0 && text.compare(0, 2, "//") == 0) {
            // One space after the slashes belongs to the mark, so the "// " added below is taken
            // out whole, while "//x" loses two bytes.
            const std::intptr_t removed = text.size() > 2 && text[2] == ' ' ? 3 : 2;
            SendScintilla(Sci::SCI_SETTARGETSTART, indent);
            SendScintilla(Sci::SCI_SETTARGETEND, indent + removed);
            SendScintilla(Sci::SCI_REPLACETARGET, std::uintptr_t{0}, "");
            // A start behind the mark moves back with the text, one inside the mark falls to the
            // indentation and one before it stays. With indentation at 4 and 3 bytes removed, 10
            // becomes 7, 6 becomes 4 and 2 stays 2.
            if (line == firstLine)
                start = start > indent + removed ? start - removed : start > indent ? indent : start;
            if (line == lastLine) {
                const bool toIndent = end > indent && end <= indent + removed;
                end = end > indent + removed ? end - removed : toIndent ? indent : end;
                // An end at the line start would make the next call leave this line out, by the
                // rule for lastLine above, so it is put one byte further.
                if (toIndent && indent == lineStart && line != firstLine) ++end;
            } else {
                // The end lies behind every line before the last, so it moves by the full length.
                end -= removed;
            }
            continue;
        }
        if (mode == 1) continue;
        SendScintilla(Sci::SCI_INSERTTEXT, indent, "// ");
        // A start at or behind the indentation moves along with the text, which keeps the new mark
        // out of the selection; one inside the indentation stays.
        if (line == firstLine && start >= indent) start += kLength;
        if (line == lastLine) {
            if (end >= indent) end += kLength;
        } else {
            end += kLength;
        }
    }
    SelectKeepingCaret(start, end, caretAtStart);
    SendScintilla(Sci::SCI_ENDUNDOACTION);
}

// Selects start..end with the caret on the side it was on before the edit.
void CScriptEditorDemoView::SelectKeepingCaret(std::intptr_t start, std::intptr_t end, bool caretAtStart) {
    if (caretAtStart) {
        // GOTOPOS puts caret and anchor at the end, then SETCURRENTPOS moves the caret alone and
        // so opens the selection backwards. SETSEL would leave the caret at the end.
        SendScintilla(Sci::SCI_GOTOPOS, end);
        SendScintilla(Sci::SCI_SETCURRENTPOS, start);
    } else {
        SendScintilla(Sci::SCI_SETSEL, start, end);
    }
}

void CScriptEditorDemoView::AddBlockComment() {
    std::intptr_t start = SendScintilla(Sci::SCI_GETSELECTIONSTART);
    std::intptr_t end = SendScintilla(Sci::SCI_GETSELECTIONEND);
    const bool caretAtStart = SendScintilla(Sci::SCI_GETCURRENTPOS) < end;
    // Without a selection the whole line is wrapped, from behind its indentation up to the line
    // break.
    if (start == end) {
        const std::intptr_t line = SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
        start = SendScintilla(Sci::SCI_GETLINEINDENTPOSITION, line);
        end = SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    }
    SendScintilla(Sci::SCI_BEGINUNDOACTION);
    SendScintilla(Sci::SCI_INSERTTEXT, start, "/* ");
    start += 3;
    end += 3;
    SendScintilla(Sci::SCI_INSERTTEXT, end, " */");
    SelectKeepingCaret(start, end, caretAtStart);
    SendScintilla(Sci::SCI_ENDUNDOACTION);
}

void CScriptEditorDemoView::RemoveStreamComment() {
    // Each pass removes one pair, as an undo step of its own, and reads text and selection again;
    // the loop ends when no pair is found around or inside the selection.
    for (;;) {
        const std::string text = GetText();
        std::intptr_t start = SendScintilla(Sci::SCI_GETSELECTIONSTART);
        std::intptr_t end = SendScintilla(Sci::SCI_GETSELECTIONEND);
        const bool caretAtStart = SendScintilla(Sci::SCI_GETCURRENTPOS) < end;
        std::size_t open = npos, close = npos;
        // A comment around the start of the selection comes first, then one around its end, and
        // only then those lying inside it.
        if (!CommentAround(text, static_cast<std::size_t>(start), open, close) &&
            !CommentAround(text, static_cast<std::size_t>(end), open, close)) {
            const std::size_t firstOpen = text.find("/*", static_cast<std::size_t>(start));
            const std::size_t lastClose =
                end >= 2 ? text.rfind("*/", static_cast<std::size_t>(end) - 2) : npos;
            // Without an opening mark before the end of the selection, or a closing mark behind
            // its start, there is nothing to remove.
            if (firstOpen == npos || firstOpen >= static_cast<std::size_t>(end) || lastClose == npos ||
                lastClose <= static_cast<std::size_t>(start))
                return;
            open = firstOpen;
            // lastClose only served as a test; the first closing mark is taken, so several
            // comments in a selection go one after the other. A closing mark before the opening
            // one stops the command.
            close = text.find("*/", static_cast<std::size_t>(start));
            if (close == npos || close < open) return;
        }
        // The marks with one space inside each.
        const std::intptr_t closeStart =
            static_cast<std::intptr_t>(close > 0 && text[close - 1] == ' ' ? close - 1 : close);
        const std::intptr_t closeLength = static_cast<std::intptr_t>(close + 2) - closeStart;
        const std::intptr_t openStart = static_cast<std::intptr_t>(open);
        const std::intptr_t openLength = open + 2 < text.size() && text[open + 2] == ' ' ? 3 : 2;
        SendScintilla(Sci::SCI_BEGINUNDOACTION);
        // The closing mark goes first: deleting the opening one would move it and make closeStart
        // wrong.
        SendScintilla(Sci::SCI_DELETERANGE, closeStart, closeLength);
        SendScintilla(Sci::SCI_DELETERANGE, openStart, openLength);
        SendScintilla(Sci::SCI_ENDUNDOACTION);
        if (start >= openStart + openLength)
            start -= openLength;
        else if (start > openStart)
            start = openStart;
        if (end >= closeStart + closeLength)
            end -= openLength + closeLength;
        else if (end <= closeStart)
            end -= end > openStart ? openLength : 0;
        else
            end -= openLength + (end - closeStart);
        // The next pass takes its start and end from the control, so the mapped selection must be
        // set before it.
        SelectKeepingCaret(start, end, caretAtStart);
    }
}

void CScriptEditorDemoView::GoToLine() {
    int line = static_cast<int>(SendScintilla(Sci::SCI_GETLINECOUNT));
    // From here the one int serves both ways: it gives the dialog the line count and receives the
    // choice.
    if (line < 1) return;
    CJumpToLineDlg dialog(&line, this);
    // The dialog counts from 1 and the control from 0. After a cancel the int holds 0, so it is
    // used only on OK.
    if (dialog.DoModal() == ui::IDOK) SendScintilla(Sci::SCI_GOTOLINE, static_cast<std::uintptr_t>(line - 1));
}
