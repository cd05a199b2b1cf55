#pragma once

#include <string>

#include "editor/app/document_commands.h"

// The script document's work: a new script from its template, opening one by name (with its
// password), saving it, the close question, the syntax check, the compile into a plug-in and the
// script password. Everything runs on the window thread; the compile waits for its build.

// The name dialog, then the template of the chosen kind in the view. False (no window) when the
// dialog is cancelled or the name is known already.
bool Editor_NewDocument(CMainFrame& frame, ScriptWindow& window);
// Reads the named script into the window's view, asking for its password. False (no window)
// when no catalogue holds it, its file is damaged, or the password is not given.
bool Editor_OpenDocument(CMainFrame& frame, ScriptWindow& window, const std::string& nameOrPath);
// Saves the script with its imported-indicator block; the text as written (UTF-8), empty when
// nothing was written (not a user script, or the write failed: "保存失败").
std::string Editor_SaveScriptFile(CMainFrame& frame, ScriptWindow& window);
// Asks "是否保存更改?" for a changed script; false keeps the window open.
bool Editor_CanCloseDocument(CMainFrame& frame, ScriptWindow& window);

// The syntax check (32777): saves, translates and lists the result in the output pane; 1 when
// the script translated.
int Editor_SyntaxCheck(CMainFrame& frame, ScriptWindow& window);
// The compile (32778) of the window's script into its plug-in in the user folder; true when
// built ("编译成功!").
bool Editor_CompileAll(CMainFrame& frame, ScriptWindow& window);
// The password command (32780).
void Editor_SetPassword(CMainFrame& frame, ScriptWindow& window);
// The compiled flag and type of the window on the frame's status panes.
void Editor_UpdateFrameState(CMainFrame& frame, const ScriptWindow& window);

// Kinds the translator is given for a script type.
int Editor_CheckKind(int scriptType);
int Editor_CompileKind(int scriptType);
