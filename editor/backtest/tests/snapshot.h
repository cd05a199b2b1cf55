#pragma once

#include <QDir>
#include <QString>

#include "ui/snapshot.h"

namespace backtest_test {

// A picture of a window for a person to look at, in the build tree's snapshots folder.
inline void SaveSnapshot(const ui::Wnd& wnd, const char16_t* name) {
    const QString folder = QString::fromUtf8(SUITE_OUT_DIR) + QString::fromUtf16(u"/../snapshots");
    QDir().mkpath(folder);
    ui::Window_SavePng(wnd, folder + u'/' + QString::fromUtf16(name));
}

} // namespace backtest_test
