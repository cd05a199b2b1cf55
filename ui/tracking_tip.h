#pragma once

#include <QPoint>
#include <QString>

// A tracking tooltip (TTF_TRACK): shown at a screen point until hidden, independent of where the
// pointer rests.
namespace ui {

void TrackingTip_Show(const QPoint& screenPoint, const QString& text);
void TrackingTip_Hide();
// The text on the screen, empty when hidden.
QString TrackingTip_Text();

} // namespace ui
