/*
 * Forwards to Qt's application-wide tooltip, so a tip shown elsewhere replaces this one and its
 * text is reported here.
 */
#include "ui/tracking_tip.h"

#include <QToolTip>

namespace ui {

void TrackingTip_Show(const QPoint& screenPoint, const QString& text) {
    QToolTip::showText(screenPoint, text);
}

void TrackingTip_Hide() {
    QToolTip::hideText();
}

QString TrackingTip_Text() {
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace ui
