/*
 * Runs the editor's main window: it builds the menus, toolbar and dock panes, owns the open script
 * windows and routes commands. A command is offered to the active view, then to the document
 * command table, and last to the handlers the frame mapped for itself; the menu states are worked
 * out in the same order. Scripts are opened through AddScriptWindow and leave the list through a
 * posted message once their view has agreed to close. Names handed over by a second start are
 * picked up when the frame is activated or told of that start.
 */
#include "editor/app/main_frame.h"

#include "ui/qsci_base.h"

#include <QApplication>
#include <QKeySequence>
#include <QWidget>
#include <chrono>
#include <thread>

#include "editor/app/bulk_build.h"
#include "editor/app/editor_startup.h"
#include "editor/app/script_document.h"
#include "editor/app/side_program.h"
#include "editor/app/windows_dlg.h"
#include "editor/store/element_tables.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_store.h"
#include "editor/tools/code_segments.h"
#include "editor/tools/code_segments_dlg.h"
#include "editor/views/class_view.h"
#include "editor/views/keyword_lists.h"
#include "editor/views/script_view.h"
#include "foundation/debug_print.h"
#include "foundation/text_helpers.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/resource.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kPaneOutputHeight = 180;
constexpr int kPaneSideWidth = 250;
constexpr int kStatusPaneWidth = 50;
constexpr int kToolBarImages = 129;
constexpr int kFrameIcon = 127;

QString Wide(const std::string& gbk) {
    return QString::fromStdWString(Fun_GbkToUnicode(gbk));
}

// Toolbar 129, in order (0: a separator); each tip is the command's short prompt.
const std::vector<ui::ToolButton>& ToolButtons() {
    static const std::vector<ui::ToolButton> buttons = {
        {kCmdFileNew, u"新建"_s},
        {kCmdFileOpen, u"打开"_s},
        {kCmdFileSave, u"保存"_s},
        {kCmdCompile, u"编译所有"_s},
        {kCmdPassword, u"设置密码"_s},
        {kCmdEditCut, u"剪切"_s},
        {kCmdEditCopy, u"复制"_s},
        {kCmdEditPaste, u"粘贴"_s},
        {0, {}},
        {kCmdFilePrint, u"打印"_s},
        {kCmdPreview, u"K线预览"_s},
        {kCmdShowSymbolPicker, u"符号"_s},
        {kCmdToggleLineComment, u"行注释/取消行注释"_s},
        {kCmdAddBlockComment, u"块注释"_s},
        {kCmdRemoveStreamComment, u"取消块注释"_s},
        {kCmdScriptList, u"策略列表"_s},
        {kCmdSnippets, u"代码片段"_s},
        {kCmdAppAbout, u"关于"_s},
        {kCmdOptimize, u"优化策略"_s},
        {kCmdImport, u"策略导入"_s},
    };
    return buttons;
}

constexpr auto AppendRows = Editor_AppendMenuRows;

} // namespace

// Without a store the shared instance is used. The frame keeps a reference only, so a store passed
// in must outlive it.
CMainFrame::CMainFrame(std::string userId, CodeSegmentStore* snippets)
    : userId_(std::move(userId)), snippets_(snippets != nullptr ? *snippets : CodeSegmentStore::Instance()) {
    // Uses the member, because the parameter has been moved from.
    openedFiles_.Load(userId_);
}

CMainFrame::~CMainFrame() {
    // The views go before the frame's widget, which holds theirs.
    windows_.clear();
}

// The tab area has to exist before the panes and the command handlers are set up, since
// ActiveWindow and the window list dialog work on it. Any part that cannot be created ends the
// start with false.
bool CMainFrame::CreateFrame() {
    if (!Create(Wide(Editor_MainTitle(userId_)), 0, QRect(80, 60, 1180, 760), nullptr)) return false;
    GetWidget()->setWindowIcon(ui::Resource_Icon(kFrameIcon));
    mdi_ = std::make_unique<ui::MdiArea>();
    if (!mdi_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this)) return false;
    mdi_->SetTabbed(true);
    mdi_->onChildActivated = [this](ui::Wnd* child) { OnWindowActivated(child); };
    SetCentralWnd(*mdi_);

    BuildMenuBar();
    BuildToolBar();
    SetStatusPanes(2);
    ShowScriptKind(1);
    ShowCompiledState(1);
    SetStatusText(u"就绪"_s);
    if (!BuildPanes()) return false;
    MapFrameCommands();
    onUpdateCommandUi = [this](int id) { return CommandState(id); };
    EnableKeyPreview(true);
    ui::Dialog_SetMainWindow(this);

    // The data worker: the keyword tables every view copies, ready before the frame is.
    const auto started = std::chrono::steady_clock::now();
    std::thread worker([] { Script_FillKeywordTables(Script_KeywordTables()); });
    // The thread is joined at once, so the tables are complete when this function returns and a
    // script window opened later cannot copy them half filled.
    worker.join();
    Sys_DebugPrint("Dataworker cost:%ld\n",
                   static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count()));
    return true;
}

void CMainFrame::BuildMenuBar() {
    ui::Menu bar, file, edit, view, script, windows, help;
    AppendRows(file, {{kCmdFileNew, u"新建(&N)\tCtrl+N"},
                      {kCmdFileOpen, u"打开(&O)...\tCtrl+O"},
                      {kCmdFileSave, u"保存(&S)\tCtrl+S"},
                      {0, u""},
                      {kCmdExportFull, u"全部导出(包括策略源码)"},
                      {kCmdExportCompiled, u"只导出编译的策略(不包括策略源码)"},
                      {kCmdImportMenu, u"策略导入"},
                      {kCmdUpload, u"策略上传"},
                      {0, u""},
                      {kCmdFilePrint, u"打印(&P)...\tCtrl+P"},
                      {0, u""},
                      {kCmdAppExit, u"退出(&X)"}});
    // The shared part of the edit menu comes first; the rows added after it begin with id 0, a
    // separator.
    Editor_FillEditMenu(edit);
    AppendRows(edit, {{0, u""},
                      {kCmdEditFind, u"查找(&F)...\tCtrl+F"},
                      {kCmdEditReplace, u"替换(&E)...\tCtrl+R"},
                      {kCmdFindAgain, u"查找下一个\tF3"},
                      {kCmdGoToLine, u"跳转到指定行\tCtrl+G"}});
    AppendRows(view, {{kCmdShowLineNumbers, u"显示行号"},
                      {kCmdShowFoldMargin, u"显示代码折叠"},
                      {0, u""},
                      {kCmdShowDebugInfo, u"显示调试信息"}});
    AppendRows(script, {{kCmdSyntaxCheck, u"语法检查"},
                        {kCmdCompile, u"编译所有"},
                        {kCmdPassword, u"设置密码"},
                        {kCmdPreview, u"K线预览"},
                        {0, u""},
                        {kCmdShowSymbolPicker, u"符号"},
                        {kCmdSnippets, u"代码片段"},
                        {kCmdScriptList, u"策略列表"},
                        {kCmdOptimize, u"优化策略"}});
    AppendRows(windows, {{kCmdWindows, u"窗口(&W)..."}});
    AppendRows(help, {{kCmdAppAbout, u"关于 ZEP策略编辑器(&A)..."}});
    bar.AppendPopup(ui::MF_STRING, &file, u"文件(&F)"_s);
    bar.AppendPopup(ui::MF_STRING, &edit, u"编辑(&E)"_s);
    bar.AppendPopup(ui::MF_STRING, &view, u"视图(&V)"_s);
    bar.AppendPopup(ui::MF_STRING, &script, u"策略(&S)"_s);
    bar.AppendPopup(ui::MF_STRING, &windows, u"窗口(&W)"_s);
    bar.AppendPopup(ui::MF_STRING, &help, u"帮助(&H)"_s);
    SetMenuBar(bar);

    // Accelerator table 128.
    const std::pair<const char*, int> keys[] = {
        {"Ctrl+C", kCmdEditCopy},     {"Ctrl+Ins", kCmdEditCopy},  {"Shift+Del", kCmdEditCut},
        {"Ctrl+X", kCmdEditCut},      {"Ctrl+F", kCmdEditFind},    {"Ctrl+V", kCmdEditPaste},
        {"Shift+Ins", kCmdEditPaste}, {"Ctrl+R", kCmdEditReplace}, {"Alt+Backspace", kCmdEditUndo},
        {"Ctrl+Z", kCmdEditUndo},     {"Ctrl+N", kCmdFileNew},     {"Ctrl+O", kCmdFileOpen},
        {"Ctrl+S", kCmdFileSave},     {"Ctrl+G", kCmdGoToLine},    {"F6", kCmdNextPane},
        {"Shift+F6", kCmdPrevPane},   {"F3", kCmdFindAgain},
    };
    // Several sequences may lead to one command: Ctrl+C and Ctrl+Ins both copy.
    for (const auto& [sequence, id] : keys)
        AddAccelerator(QKeySequence(QString::fromLatin1(sequence)), id);
}

void CMainFrame::BuildToolBar() {
    AddToolBar(u"标准"_s, ToolButtons(), ui::Resource_Image(kToolBarImages), QSize(16, 15));
}

bool CMainFrame::BuildPanes() {
    if (!outputPane_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 100, kPaneOutputHeight), this,
                            149))
        return false;
    if (!AddDockPane(outputPane_, u"输出"_s, ui::DockSide::Bottom)) return false;
    classView_ = std::make_unique<CClassView>(Script_GetScriptDB(0), snippets_);
    if (!classView_->CreatePane(this, GetSafeHwnd())) return false;
    classView_->SetDlgCtrlID(134);
    if (!AddDockPane(*classView_, u"元素"_s, ui::DockSide::Left)) return false;
    if (!infoPane_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, kPaneSideWidth, 600), this, 1))
        return false;
    if (!AddDockPane(infoPane_, u"信息"_s, ui::DockSide::Right)) return false;
    // Sizes are set only after all three panes have been docked.
    SetPaneSize(*classView_, kPaneSideWidth);
    SetPaneSize(infoPane_, kPaneSideWidth);
    SetPaneSize(outputPane_, kPaneOutputHeight);

    outputPane_.onGoToLine = [this](const std::string& title, int line) { GoToScriptLine(title, line); };
    // Focus moves to the frame before the pane disappears, so that it does not stay inside a
    // hidden window.
    outputPane_.onHide = [this] {
        SetFocus();
        ShowPane(outputPane_, false);
    };
    // The panes' buttons go through OnCommand and so take the same route as the menu items, with
    // the active view asked first.
    infoPane_.ScriptInfo().onSetPassword = [this] { OnCommand(kCmdPassword, 0); };
    infoPane_.ImportInfo().onSaveScript = [this] { OnCommand(kCmdFileSave, 0); };
    infoPane_.ImportInfo().onAddIndicator = [this] { OnCommand(kCmdScriptList, 0); };

    // The stored item is passed by reference with the flag true, for editing;
    // SaveSelectionAsSnippet passes a new item with false.
    classView_->onEditSnippet = [this](CodeSegmentItem& item) {
        CDlgCodeSegments dialog(snippets_, this);
        dialog.SetCodeSegment(item, true);
        dialog.SetCaption("编辑代码片段");
        dialog.DoModal();
    };
    return true;
}

void CMainFrame::MapFrameCommands() {
    // The message carries only the kind of the picked entry, 1 for a snippet; the text itself is
    // fetched from the class view. Without an active script view the pick is dropped.
    MapMessage(kElementPicked, [this](std::intptr_t snippet) {
        CScriptEditorDemoView* view = ActiveView();
        if (view == nullptr) return;
        if (snippet == 1)
            view->InsertSnippet(classView_->GetSelectedText());
        else
            view->InsertElementText(classView_->GetSelectedText());
    });
    MapMessage(kSecondStart, [this](std::intptr_t) { OnSecondStart(); });
    MapMessage(kWindowClosed, [this](std::intptr_t handle) {
        // A view whose widget has gone by the time the message arrives can no longer be matched by
        // its handle, so it is accepted as closed too.
        for (const auto& window : windows_)
            if (static_cast<std::intptr_t>(window->view->GetSafeHwnd()) == handle ||
                !window->view->IsWindow()) {
                // This erases an entry of windows_ and invalidates the loop's iterators, so the
                // return has to follow directly. One message removes one window at most.
                WindowClosed(window->view.get());
                return;
            }
    });
    MapCommand(kCmdAppExit, 0, [this] { GetWidget()->close(); });
    MapCommand(kCmdAppAbout, 0, [this] {
        SideProgram_ShowAbout(u"ZEP策略编辑器"_s, this);
    });
    MapCommand(kCmdBuildAllUserScripts, 0, [this] { Editor_BuildAllUserScripts(userId_, this); });
    MapCommand(kCmdWindows, 0, [this] { CWindowsDlg(*mdi_, this).DoModal(); });
    MapCommand(kCmdNextPane, 0, [this] { MovePaneFocus(1); });
    MapCommand(kCmdPrevPane, 0, [this] { MovePaneFocus(-1); });
    // 32821 "策略导入" reaches the import of the package toolbar button.
    MapCommand(kCmdImportMenu, 0, [this] { OnCommand(kCmdImport, 0); });
    // Commands of the menu that do nothing.
    MapCommand(32781, 0, [] {});
    MapCommand(32783, 0, [] {});
}

// The order of the checks has to match OnCommand; otherwise an item could show the state of one
// handler and run another.
ui::CommandUi CMainFrame::CommandState(int id) const {
    if (const CScriptEditorDemoView* view = ActiveView(); view != nullptr && view->HasCommand(id, 0))
        return view->CommandState(id);
    const auto& commands = Editor_DocumentCommands();
    if (const auto found = commands.find(id); found != commands.end())
        return found->second.state ? found->second.state(*this) : ui::CommandUi{};
    // The menu's import id is only forwarded to the toolbar's import command, so it borrows that
    // command's state.
    if (id == kCmdImportMenu) return CommandState(kCmdImport);
    // What is left is enabled when the frame itself has a handler for it, and grey otherwise.
    return {HasCommand(id, 0), false};
}

// Only code 0 is offered to the view and the table; any other code goes straight to the base
// class.
bool CMainFrame::OnCommand(int id, int code) {
    if (code == 0) {
        if (CScriptEditorDemoView* view = ActiveView(); view != nullptr && view->HasCommand(id, 0))
            return view->OnCommand(id, 0);
        const auto& commands = Editor_DocumentCommands();
        if (const auto found = commands.find(id); found != commands.end()) {
            const auto run = found->second.run; // the command may change the table
            run(*this);
            // A command in the table counts as handled whatever its action did, even when it found
            // no window to work on.
            return true;
        }
    }
    return FrameWnd::OnCommand(id, code);
}

// Returning true consumes the key. While Ctrl+Shift+M is held down, the first event starts the
// build and the repeated ones fall through to false.
bool CMainFrame::PreTranslateKey(const ui::KeyEvent& e) {
    // Ctrl+Shift+M: one bulk build per press.
    if (e.virtualKey == 'M' && e.control && e.shift && !e.autoRepeat) {
        OnCommand(kCmdBuildAllUserScripts, 0);
        return true;
    }
    return false;
}

void CMainFrame::OnActivate(bool active) {
    // Losing activation is not counted, so the counter holds the number of times the frame became
    // active.
    if (!active) return;
    if (++activations_ == 1) return; // the first activation after start is skipped
    CheckHandOver();
}

void CMainFrame::CheckHandOver() {
    g_strOpenPath = Editor_TakeHandOver(userId_);
    Sys_DebugPrint("OnActive:%s\n", g_strOpenPath.c_str());
    // Most activations find no file and get an empty name, and then nothing is opened. The name is
    // cleared afterwards whether or not the open succeeded.
    if (!g_strOpenPath.empty()) OnFileOpen();
    g_strOpenPath.clear();
}

// If raising the frame does activate it, the hand-over may be checked twice. That opens nothing
// twice, because the first check deletes the file.
void CMainFrame::OnSecondStart() {
    ShowWindow(ui::SW_SHOWNORMAL);
    SetForegroundWindow();
    // Raising an active window activates nothing, so the file is taken here as well.
    CheckHandOver();
}

// Creates the view, lets `load` fill the window, and only then wires the callbacks and enters it
// in the list. When `load` fails nothing has been registered yet, so the half-made window simply
// vanishes with the unique_ptr.
bool CMainFrame::AddScriptWindow(const std::function<bool(ScriptWindow&)>& load) {
    auto window = std::make_unique<ScriptWindow>();
    window->view = std::make_unique<CScriptEditorDemoView>();
    if (!window->view->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 600, 400), mdi_.get()))
        return false;
    window->view->OnInitialUpdate();
    if (!load(*window)) return false; // the view goes with it
    CScriptEditorDemoView* view = window->view.get();
    view->onAddToSnippets = [this](const std::string& selected) { SaveSelectionAsSnippet(selected); };
    // A plain pointer for the callback and the lines below, since `window` is moved into the list.
    // The object stays at its heap address even when the vector grows, so the pointer holds as
    // long as the entry does.
    ScriptWindow* opened = window.get();
    // Returning true keeps the view open; false lets it close.
    view->onClose = [this, opened] {
        if (!Editor_CanCloseDocument(*this, *opened)) {
            closing_ = false; // a refused window ends the frame's close too
            return true;
        }
        // Posted instead of called directly: WindowClosed destroys the view, whose own onClose is
        // still running at this moment.
        PostMessage(GetSafeHwnd(), kWindowClosed, static_cast<std::intptr_t>(opened->view->GetSafeHwnd()));
        return false;
    };
    windows_.push_back(std::move(window));
    openedFiles_.Add(opened->title);
    mdi_->AddChild(*view, Wide(opened->title));
    mdi_->ActivateChild(*view);
    OnWindowActivated(view); // also while the frame itself is not active
    view->SetFocus();
    return true;
}

bool CMainFrame::OnFileNew() {
    return AddScriptWindow([this](ScriptWindow& window) { return Editor_NewDocument(*this, window); });
}

// True means that a new window was opened. A script that already has one is brought to the front
// and gives false, the same answer as a failed load.
bool CMainFrame::OnFileOpen() {
    // A copy, so that the name stays unchanged while the document is loading, whatever happens to
    // the global.
    const std::string name = g_strOpenPath;
    const std::size_t slash = name.find_last_of("/\\");
    // Titles are compared without the folder: "dir/MA" looks for a window titled "MA", while a
    // plain name is compared as it stands.
    if (ScriptWindow* open = FindWindow(slash == std::string::npos ? name : name.substr(slash + 1))) {
        mdi_->ActivateChild(*open->view);
        OnWindowActivated(open->view.get());
        return false;
    }
    return AddScriptWindow(
        [this, &name](ScriptWindow& window) { return Editor_OpenDocument(*this, window, name); });
}

// Windows whose widget has gone but whose closing message is still waiting are passed over, so
// their scripts can be opened afresh.
ScriptWindow* CMainFrame::FindWindow(const std::string& title) const {
    for (const auto& window : windows_)
        if (window->title == title && window->view->IsWindow()) return window.get();
    return nullptr;
}

void CMainFrame::GoToScriptLine(const std::string& title, int line) {
    ScriptWindow* window = FindWindow(title);
    if (window == nullptr) {
        OpenScript(title);
        return;
    }
    CScriptEditorDemoView& view = *window->view;
    // Lines count from 1 here; the last one is reachable too.
    if (line > 0 && line <= view.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))
        view.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, line - 1);
    mdi_->ActivateChild(view);
    OnWindowActivated(&view);
    view.SetFocus();
}

// Gives OnFileOpen the name through the global and clears it afterwards, so a later call does not
// open the same script again.
bool CMainFrame::OpenScript(const std::string& name) {
    g_strOpenPath = name;
    const bool opened = OnFileOpen();
    g_strOpenPath.clear();
    return opened;
}

void CMainFrame::WindowClosed(CScriptEditorDemoView* view) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it)
        if ((*it)->view.get() == view) {
            // Closed by the user: not reopened at the next start. A close of the frame keeps the list.
            if (!closing_) openedFiles_.Remove((*it)->title);
            // Destroys the window together with its view. The title must be read before this, and
            // neither `it` nor `view` may be used after it.
            windows_.erase(it);
            // While other windows remain, activating one of them refills the panes; after the last
            // one nothing would, so they are emptied here.
            if (windows_.empty()) {
                infoPane_.ScriptInfo().ClearFields();
                Script_ResetCurrentInfo();
                outputPane_.ClearBuildList();
            }
            return;
        }
}

// Null before the tab area exists, without an active tab, and when the active tab's widget has
// already gone.
ScriptWindow* CMainFrame::ActiveWindow() const {
    if (mdi_ == nullptr) return nullptr;
    const ui::Wnd* active = mdi_->GetActiveChild();
    for (const auto& window : windows_)
        if (window->view.get() == active && window->view->IsWindow()) return window.get();
    return nullptr;
}

CScriptEditorDemoView* CMainFrame::ActiveView() const {
    ScriptWindow* window = ActiveWindow();
    return window != nullptr ? window->view.get() : nullptr;
}

// Called by the tab area and also directly by the functions that open or raise a window, so it may
// run twice for one switch. Whatever is added here must bear being repeated. A null child matches
// no window and changes nothing.
void CMainFrame::OnWindowActivated(ui::Wnd* child) {
    for (const auto& window : windows_)
        if (window->view.get() == child) {
            window->view->OnActivateView(window->title);
            infoPane_.ScriptInfo().ShowScript(Fun_GbkToUnicode(window->title));
            infoPane_.ImportInfo().Refresh();
            Editor_UpdateFrameState(*this, *window);
        }
}

void CMainFrame::ShowScriptKind(int kind) {
    SetPaneText(1, QString::fromStdWString(Script_TypeName(kind)));
    SetPaneWidth(1, kStatusPaneWidth);
}

// Any value other than 0 is shown as compiled.
void CMainFrame::ShowCompiledState(int compiled) {
    SetPaneText(2, compiled != 0 ? u"已编译"_s : u"未编译"_s);
    SetPaneWidth(2, kStatusPaneWidth);
}

// The text may be empty, as when the command is used without a script view. The class view learns
// of a new snippet through onAdded, which passes it the title.
void CMainFrame::SaveSelectionAsSnippet(const std::string& selectedUtf8) {
    CodeSegmentItem item;
    item.SetCode(selectedUtf8);
    CDlgCodeSegments dialog(snippets_, this);
    dialog.SetCodeSegment(item, false);
    dialog.SetCaption("保存代码片段");
    dialog.onAdded = [this](const std::wstring& title) { classView_->AddCodeTemplate(title); };
    dialog.DoModal();
}

void CMainFrame::MovePaneFocus(int step) {
    // The round goes from the script view through the class view and the information pane to the
    // output. The first entry is null while no script is active.
    ui::Wnd* order[] = {ActiveView(), classView_.get(), &infoPane_, &outputPane_};
    constexpr int kCount = 4;
    const QWidget* focus = QApplication::focusWidget();
    // Used when focus lies in none of the four: a step forward then leads to the class view, a
    // step back to the output pane.
    int current = 0;
    for (int i = 0; i < kCount; ++i) {
        // A pane is current also when focus sits in one of its child widgets.
        const QWidget* widget = order[i] != nullptr ? order[i]->GetWidget() : nullptr;
        if (widget != nullptr && focus != nullptr && (widget == focus || widget->isAncestorOf(focus)))
            current = i;
    }
    for (int i = 1; i <= kCount; ++i) {
        // Adding 4 * 4 = 16 keeps the dividend positive, as the smallest sum is 0 - 4 + 16 = 12.
        // From the script view with step -1, the first try is 15 % 4 = 3, the output pane. Entries
        // that are null or have no window are skipped, and the fourth try is the starting pane
        // itself.
        ui::Wnd* next = order[(current + step * i + kCount * kCount) % kCount];
        if (next != nullptr && next->IsWindow()) {
            next->SetFocus();
            return;
        }
    }
}

bool CMainFrame::OnClose() {
    // Set before the children close, because it has two readers: a view that refuses resets it to
    // false, and WindowClosed leaves the list of opened files alone while it is true.
    closing_ = true;
    // Every document window runs its own close; one that stays open keeps the frame open.
    for (ui::Wnd* child : mdi_->GetChildren())
        mdi_->CloseChild(*child);
    // Either sign is enough to stay open: a view that refused, or a child still present after the
    // loop.
    if (!closing_ || !mdi_->GetChildren().empty()) {
        // Reset so that a window the user closes later is taken off the list of opened files
        // again.
        closing_ = false;
        return true;
    }
    // Runs only once nothing objects to the close any more; false then lets the frame go.
    if (closed_) closed_();
    return false;
}
