#pragma once

// The account module's model run window behind the panel's ModelRunWindow; its 策略参数 button
// opens the automatic-trading settings dialog in modify mode.

#include "terminal/lists/note_list.h"

// Makes a CModelRunDlg, shown without activation; the panel's default factory.
ModelRunWindowFactory NoteList_ModelRunDlgFactory();
