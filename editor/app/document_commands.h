#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/frame.h"

class CMainFrame;
class CScriptEditorDemoView;

// The script documents' side of the editor, in one place: the name the next File Open opens,
// opening a script into a document window, the close check of a window, and the document
// commands, which the frame tries after the active view.

// The script name or path that the next File Open opens (GBK); empty: the user is asked.
extern std::string g_strOpenPath;

// One open script: its title (the script name, GBK) and its editing view in a tab of the frame.
struct ScriptWindow {
    std::string title;
    std::unique_ptr<CScriptEditorDemoView> view;
};

// Reads the script of that name from the catalogues into the window's view and titles the
// window with it; false when no catalogue holds it or its file cannot be read.
bool Editor_OpenDocument(ScriptWindow& window, const std::string& nameOrPath);
// Whether the window may close now (true).
bool Editor_CanCloseDocument(ScriptWindow& window);

// A command of the documents: what it does (the frame gives the active window, if any) and, when
// set, the state of its menu item and button.
struct DocumentCommand {
    std::function<void(CMainFrame& frame)> run;
    std::function<ui::CommandUi(const CMainFrame& frame)> state;
};
// The commands by id. A command not listed has no handler: the menus and toolbar grey it. File
// Open (57601) of the menu and toolbar is the one that asks the user (the open-script dialog)
// and then runs CMainFrame::OnFileOpen; start-up and hand-over call that directly.
std::map<int, DocumentCommand>& Editor_DocumentCommands();
// Lists the document commands built so far.
void Editor_RegisterDocumentCommands();
