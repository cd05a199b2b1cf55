#pragma once

// The main window's commands that open windows of this layer: the floating choice panels (3003
// layouts, 3011 seconds cycles) and the settings (3042). The program
// installs them once before its main window runs and releases them after it has gone.

class CInterfaceDlg;

void Dialogs_InstallMainCommandHooks();
// The choice panel shown last; null before the first command.
CInterfaceDlg* Dialogs_ChoicePanel();
// Lets the choice panel go (its window went with the main window's).
void Dialogs_ReleaseMainCommandHooks();
