#pragma once

#include <QString>

#include "ui/message.h"

// Every pane of the generator talks to its main window through one message: a command number and
// a text (the table's argument; empty where the command takes none). The answer is 0, or -1 when
// the command was refused, by the user or because no strategy is open.
inline constexpr ui::Message<0x7E8, QString> kGeneratorCommand;

inline constexpr int kCommandRefused = -1;

// The commands of the main window.
enum GeneratorCommand : int {
    kCmdNewPolicy = 1000,
    kCmdPreview = 1001,
    kCmdBacktest = 1002,
    kCmdSave = 1003,
    kCmdSaveCompile = 1004,
    kCmdRecords = 1005,
    kCmdAbout = 1006, // the about box: no window manager here shows a system menu
    kCmdAddOpenLong = 1007, // the composed condition, to the open-long .. close-short list
    kCmdAddCloseLong = 1008,
    kCmdAddOpenShort = 1009,
    kCmdAddCloseShort = 1010,
    kCmdConditionOne = 1014,
    kCmdQuickOpenLong = 1025, // the ticked quick selections, to the same four lists
    kCmdQuickCloseLong = 1026,
    kCmdQuickOpenShort = 1027,
    kCmdQuickCloseShort = 1028,
    kCmdClearList = 2025,  // list kind
    kCmdDeleteEntry = 2026, // entry "|" list kind
    kCmdDeletePolicy = 2027, // tree item text
    kCmdOpenPolicy = 2028,   // tree item text
    kCmdPassword = 2029,
    kCmdChooseIndicator = 2030, // group "|" indicator
};
