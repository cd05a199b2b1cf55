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

// One open script, the document of its window: its title (the script name, GBK), the name it was
// created under, its password (empty: none), catalogue type and compiled flag, and its editing
// view in a tab of the frame.
struct ScriptWindow {
    std::string title;
    std::wstring displayName;
    std::wstring password;
    int type = 0;
    int compiled = 0;
    std::unique_ptr<CScriptEditorDemoView> view;
};

// The K-line preview of the script titled `title` (command 32784), set by the program; unset,
// the command is grey.
std::function<void(CMainFrame& frame, const std::string& title)>& Editor_PreviewHook();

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
// Lists the document commands.
void Editor_RegisterDocumentCommands();
// The package import (32850, and 32821 through the frame): a ".cz" file chosen, taken into the
// user's folder and catalogue and opened.
void Editor_PolicyImport(CMainFrame& frame);
