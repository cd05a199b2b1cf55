#pragma once

// QScintilla's base class declares its signals with Qt's keywords, which a target may turn off
// (QT_NO_KEYWORDS): they are given back for this header only.
#ifdef QT_NO_KEYWORDS
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintillabase.h>
#undef signals
#undef slots
#else
#include <Qsci/qsciscintillabase.h>
#endif
