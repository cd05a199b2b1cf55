#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/app/document_commands.h"
#include "editor/app/opened_files.h"
#include "editor/app/output_wnd.h"
#include "ui/frame.h"

class CClassView;
class CodeSegmentStore;
class CScriptEditorDemoView;

// The commands of the frame, the documents and the application (the framework's ids and the
// editor's own).
inline constexpr int kCmdFileNew = 57600;
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileSave = 57603;
inline constexpr int kCmdFilePrint = 57607;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdWindows = 131;
inline constexpr int kCmdNextPane = 57680;
inline constexpr int kCmdPrevPane = 57681;
inline constexpr int kCmdSyntaxCheck = 32777;
inline constexpr int kCmdCompile = 32778;
inline constexpr int kCmdPassword = 32780;
inline constexpr int kCmdShowDebugInfo = 32782;
inline constexpr int kCmdPreview = 32784;
inline constexpr int kCmdImportMenu = 32821;
inline constexpr int kCmdExportFull = 32830;
inline constexpr int kCmdExportCompiled = 32831;
inline constexpr int kCmdUpload = 32833;
inline constexpr int kCmdSnippets = 32836;
inline constexpr int kCmdScriptList = 32844;
inline constexpr int kCmdOptimize = 32847;
inline constexpr int kCmdImport = 32850;
// Ctrl+Shift+M: every user indicator built at once.
inline constexpr int kCmdBuildAllUserScripts = 32899;

// The editor's main window: menus, toolbar and status bar; the scripts as tabbed document
// windows; the element tree docked at the left, the information pane at the right and the
// output pane at the bottom. Commands go to the active view first, then to the documents'
// table, then to the frame.
class CMainFrame : public ui::FrameWnd {
public:
    // `snippets`: the store of the class view and the snippet dialog (the user's own when null).
    explicit CMainFrame(std::string userId, CodeSegmentStore* snippets = nullptr);
    ~CMainFrame() override;

    // Creates the window with its bars and panes; the keyword tables are built on a worker
    // thread that is joined before it returns. False when a part cannot be created.
    bool CreateFrame();

    // File New: the name dialog, then a new script window from the template.
    bool OnFileNew();
    // File Open: a new document window for g_strOpenPath; false (and no window) when it does
    // not open. A script open already comes to the front instead.
    bool OnFileOpen();
    // g_strOpenPath set to the name around File Open.
    bool OpenScript(const std::string& name);

    // The hand-over check: the script named in the hand-over file is opened (the file deleted).
    void CheckHandOver();
    // A second start for this user: the frame comes to the front and takes the hand-over file.
    void OnSecondStart();

    // Status pane 1: the kind's name ("用户函数" ... "已封装策略"); pane 2: "已编译" or "未编译".
    void ShowScriptKind(int kind);
    void ShowCompiledState(int compiled);

    ScriptWindow* ActiveWindow() const;
    CScriptEditorDemoView* ActiveView() const;
    const std::vector<std::unique_ptr<ScriptWindow>>& Windows() const { return windows_; }
    CClassView& ClassView() { return *classView_; }
    COutputWnd& OutputPane() { return outputPane_; }
    CPolicyPropertiesWnd& InfoPane() { return infoPane_; }
    const std::string& UserId() const { return userId_; }
    COpenedFileToJson& OpenedFiles() { return openedFiles_; }
    const COpenedFileToJson& OpenedFiles() const { return openedFiles_; }
    // The window of the script titled `title` (null when it is not open).
    ScriptWindow* FindWindow(const std::string& title) const;
    // The script's window to the front, opened when it is not; a line (1-based, 0 none) in it
    // gets the caret.
    void GoToScriptLine(const std::string& title, int line);
    // From the start of a close until it is cancelled.
    bool IsClosing() const { return closing_; }
    // Called once a close (退出 or the close box) went through: the program's end.
    void SetClosedHandler(std::function<void()> closed) { closed_ = std::move(closed); }

    // The snippet dialog for the active view's selection, titled "保存代码片段".
    void SaveSelectionAsSnippet(const std::string& selectedUtf8);

    bool OnCommand(int id, int code) override;
    void OnActivate(bool active) override;
    ui::CommandUi CommandState(int id) const;

protected:
    bool PreTranslateKey(const ui::KeyEvent& e) override;
    bool OnClose() override;

private:
    void BuildMenuBar();
    void BuildToolBar();
    bool BuildPanes();
    void MapFrameCommands();
    void OnWindowActivated(ui::Wnd* child);
    // A new window whose document `load` fills; false (the window dropped) when it does not.
    bool AddScriptWindow(const std::function<bool(ScriptWindow&)>& load);
    void WindowClosed(CScriptEditorDemoView* view);
    void MovePaneFocus(int step);

    std::string userId_;
    CodeSegmentStore& snippets_;
    std::unique_ptr<ui::MdiArea> mdi_;
    std::vector<std::unique_ptr<ScriptWindow>> windows_;
    std::unique_ptr<CClassView> classView_;
    COutputWnd outputPane_;
    CPolicyPropertiesWnd infoPane_;
    COpenedFileToJson openedFiles_;
    int activations_ = 0;
    bool closing_ = false;
    std::function<void()> closed_;
};

// Posted by the single-instance listener when a second start for this user arrived.
inline constexpr ui::Message<ui::WM_USER + 121> kSecondStart;
// Posted by a document window that closed, to let its view go (wParam: the view's handle).
inline constexpr ui::Message<ui::WM_USER + 122> kWindowClosed;
