#pragma once

// The main window's commands that open windows of this layer: the floating choice panels (3003
// layouts, 3011 seconds cycles), the settings (3042) and the market playback panel (3036). The
// program installs them once before its main window runs and releases them after it has gone.

class CInterfaceDlg;
class CMarketPlaybackDlg;

void Dialogs_InstallMainCommandHooks();
// The choice panel shown last (each command keeps its own); null before the first command.
CInterfaceDlg* Dialogs_ChoicePanel();
// The playback panel of the main window that runs; null before its first command 3036.
CMarketPlaybackDlg* Dialogs_PlaybackPanel();
// Lets the choice panel go (its window went with the main window's).
void Dialogs_ReleaseMainCommandHooks();
