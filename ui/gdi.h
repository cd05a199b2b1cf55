#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/win_constants.h"

class QPainter;

// Drawing as the Parts count pixels. Their layouts assume SimSun: a text's cell is as high as
// the font's pixel size, with the baseline 7/8 of the way down, so "y - 14" puts a 13-pixel
// label just above y and 12-pixel rows hold 12-pixel text. The installed stand-in faces have
// taller line boxes; every owner-drawn text goes through these helpers so that it sits where
// the Parts' arithmetic expects, neither low nor cut. Lines and frames are whole pixels without
// antialiasing; only curves turn antialiasing on.

namespace ui {

// The SimSun cell of a font: its height (the pixel size) and the baseline's offset from the top.
struct TextCell {
    int height = 0;
    int ascent = 0;
};
TextCell Gdi_TextCell(const QFont& font);

// GetTextExtentPoint32: the advance width of `text` and the cell height.
QSize Gdi_TextExtent(const QFont& font, const QString& text);

// TextOut: `text` in the painter's font and pen with the top-left corner of its cell at (x, y).
// With the painter's background mode opaque (SetBkMode OPAQUE) the cell is filled with the
// painter's background first.
void Gdi_TextOut(QPainter& dc, int x, int y, const QString& text);

// DrawText of one line in `rect`: DT_LEFT, DT_CENTER or DT_RIGHT across, top, DT_VCENTER or
// DT_BOTTOM down (the cell, not the face's line box, is centred); clipped to `rect` unless
// DT_NOCLIP; DT_END_ELLIPSIS cuts a text too wide with "...".
void Gdi_DrawText(QPainter& dc, const QRect& rect, const QString& text, unsigned format);

// MoveTo/LineTo in the painter's pen: from (x1, y1) up to but not including (x2, y2), one sharp
// pixel wide for a cosmetic pen.
void Gdi_Line(QPainter& dc, int x1, int y1, int x2, int y2);

// FrameRect / Draw3dRect with one colour: the one-pixel border just inside `rect`.
void Gdi_Frame(QPainter& dc, const QRect& rect, const QColor& color);

} // namespace ui
