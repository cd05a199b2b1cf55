#include "ui/gdi.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <unordered_map>

namespace ui {

namespace {

// SimSun's ascent: 220 of its 256 units.
constexpr double kAscentShare = 220.0 / 256.0;

int PixelSize(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

// Keeps the painter's antialiasing off for the duration of one drawing call.
class SharpPixels {
public:
    explicit SharpPixels(QPainter& dc) : dc_(dc), was_(dc.testRenderHint(QPainter::Antialiasing)) {
        dc_.setRenderHint(QPainter::Antialiasing, false);
    }
    ~SharpPixels() { dc_.setRenderHint(QPainter::Antialiasing, was_); }
    SharpPixels(const SharpPixels&) = delete;
    SharpPixels& operator=(const SharpPixels&) = delete;

private:
    QPainter& dc_;
    bool was_;
};

// Text widths by font and text: a chart or list paints the same labels many times a second, and
// shaping a text to measure it costs more than the rest of drawing it. Kept per thread, emptied
// when it grows past a few screens of distinct texts.
struct FontText {
    QFont font;
    QString text;
    bool operator==(const FontText&) const = default;
};
struct FontTextHash {
    std::size_t operator()(const FontText& key) const { return qHash(key.font) ^ (qHash(key.text) * 31); }
};
constexpr std::size_t kWidthCacheSize = 8192;

int TextWidth(const QFont& font, const QString& text) {
    thread_local std::unordered_map<FontText, int, FontTextHash> widths;
    FontText key{font, text};
    if (const auto it = widths.find(key); it != widths.end()) return it->second;
    if (widths.size() >= kWidthCacheSize) widths.clear();
    const int width = QFontMetrics(font).horizontalAdvance(text);
    widths.emplace(std::move(key), width);
    return width;
}

} // namespace

TextCell Gdi_TextCell(const QFont& font) {
    const int height = PixelSize(font);
    return {height, static_cast<int>(std::lround(height * kAscentShare))};
}

QSize Gdi_TextExtent(const QFont& font, const QString& text) {
    return {TextWidth(font, text), Gdi_TextCell(font).height};
}

void Gdi_TextOut(QPainter& dc, int x, int y, const QString& text) {
    const TextCell cell = Gdi_TextCell(dc.font());
    if (dc.backgroundMode() != Qt::OpaqueMode) {
        dc.drawText(QPoint(x, y + cell.ascent), text);
        return;
    }
    dc.fillRect(QRect(x, y, TextWidth(dc.font(), text), cell.height), dc.background());
    // Qt's own opaque text would fill the face's taller line box over the pixels around the cell.
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.drawText(QPoint(x, y + cell.ascent), text);
    dc.setBackgroundMode(Qt::OpaqueMode);
}

void Gdi_DrawText(QPainter& dc, const QRect& rect, const QString& text, unsigned format) {
    const TextCell cell = Gdi_TextCell(dc.font());
    const QString shown = (format & DT_END_ELLIPSIS) != 0
                              ? QFontMetrics(dc.font()).elidedText(text, Qt::ElideRight, rect.width())
                              : text;
    const int width = TextWidth(dc.font(), shown);
    int x = rect.left();
    if ((format & DT_CENTER) != 0)
        x = rect.left() + (rect.width() - width) / 2;
    else if ((format & DT_RIGHT) != 0)
        x = rect.left() + rect.width() - width;
    int y = rect.top();
    if ((format & DT_VCENTER) != 0)
        y = rect.top() + (rect.height() - cell.height) / 2;
    else if ((format & DT_BOTTOM) != 0)
        y = rect.top() + rect.height() - cell.height;
    const bool clip = (format & DT_NOCLIP) == 0;
    if (clip) {
        dc.save();
        dc.setClipRect(rect, Qt::IntersectClip);
    }
    Gdi_TextOut(dc, x, y, shown);
    if (clip) dc.restore();
}

void Gdi_Line(QPainter& dc, int x1, int y1, int x2, int y2) {
    const SharpPixels sharp(dc);
    if (x1 == x2 && y1 == y2) return;
    // LineTo leaves the end point out; step back one pixel along the major axis.
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const int endX = alongX ? x2 - (dx > 0 ? 1 : -1) : x2;
    const int endY = alongX ? y2 : y2 - (dy > 0 ? 1 : -1);
    dc.drawLine(x1, y1, endX, endY);
}

void Gdi_Frame(QPainter& dc, const QRect& rect, const QColor& color) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const SharpPixels sharp(dc);
    dc.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    dc.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    dc.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    dc.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

} // namespace ui
