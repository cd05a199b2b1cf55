#pragma once

#include <functional>
#include <string>

// Messages for the user from code below the window layer. The window layer installs the hook
// that shows them in its message box ("温馨提示"); without one they go to the debugger output.
using MessageBoxHook = std::function<void(const std::string& gbkText)>;

void Sys_SetMessageBoxHook(MessageBoxHook hook);
void Sys_ShowMessageBox(const std::string& gbkText);
