#pragma once

#include <string>
#include <vector>

#include "ui/scintilla_ctrl.h"

// The script language's look in a Scintilla control, shared by the editing view and the snippet
// window: UTF-8, the C-family lexer with the two keyword texts (UTF-16), Verdana 11 black on
// white, indentation 4, the colours of comments, numbers, keywords, strings, preprocessor and
// operators, case-blind completion with "\n" between words, dwell 500 ms.
void Editor_ApplyScriptStyles(ui::ScintillaCtrl& control, const std::vector<std::wstring>& keywordSets);

// The control's text of a UTF-16 text.
std::string Editor_ToControlText(const std::wstring& text);
