/*
 * Paints two kinds of flat owner-drawn button. Both turn on owner drawing in PreSubclassWindow,
 * and from then on DrawItem produces the look from stored colours, font and flags, so the setters
 * only change what the next paint reads. CButtonEx picks its face colour from a hover flag kept by
 * the mouse handlers. CXPButton settles its active flag while painting, from the pressed state and
 * the latch. Captions are centred in the rectangle less the system edges and share one routine for
 * disabled text.
 */
#include "terminal/controls/buttons.h"

#include <QFontMetrics>
#include <QPainter>
#include <string>
#include <vector>

#include "foundation/text_helpers.h"
#include "ui/gdi.h"
#include "ui/metrics.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kHoverMs = 400;      // the system's hover time
constexpr int kFaceNameLimit = 31; // LF_FACESIZE less the terminating zero

// The client rectangle shrunk by the system edge sizes, in the Windows form.
struct EdgeRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Right and bottom are one past the last pixel, hence left + width instead of Qt's inclusive
// right(). With edges of 2, a rectangle at 0 of width 80 gives left 2 and right 78, and right -
// left is the width 76.
EdgeRect ShrunkByEdges(const QRect& rect) {
    const int cx = ui::GetSystemMetrics(ui::SM_CXEDGE);
    const int cy = ui::GetSystemMetrics(ui::SM_CYEDGE);
    return {rect.left() + cx, rect.top() + cy, rect.left() + rect.width() - cx,
            rect.top() + rect.height() - cy};
}

// Text at a top-left corner, greyed (embossed) when the button is disabled.
void DrawCaption(QPainter& dc, const QPoint& topLeft, const QString& text, const QColor& color,
                 bool disabled) {
    // The white copy goes down first, one pixel right and below, so that the grey text lies over
    // it. The caller's colour plays no part in this branch.
    if (disabled) {
        dc.setPen(Qt::white);
        ui::Gdi_TextOut(dc, topLeft.x() + 1, topLeft.y() + 1, text);
        dc.setPen(ui::Color_FromRef(ui::kColorGrayText));
    } else {
        dc.setPen(color);
    }
    ui::Gdi_TextOut(dc, topLeft.x(), topLeft.y(), text);
}

} // namespace

// ---- CButtonEx ----

CButtonEx::CButtonEx() : captionFont_(ui::Font_LogFont(13, u"宋体"_s)) {}

void CButtonEx::PreSubclassWindow() {
    SetOwnerDraw(true);
}

void CButtonEx::SetBkColors(ui::ColorRef hover, ui::ColorRef face) {
    hoverBrush_ = hover;
    faceBrush_ = face;
    Invalidate();
}

void CButtonEx::SetCaptionFont(const ui::LogFont& font) {
    captionFont_ = font;
    Invalidate();
}

// The check keeps an outstanding request from being renewed by each further move.
bool CButtonEx::OnMouseMove(const ui::MouseEvent& /*e*/) {
    // The hover look needs hover and leave reports, which Windows sends only on request.
    if (!IsTrackingMouse()) TrackMouseHover(kHoverMs);
    return false;
}

void CButtonEx::OnMouseHover(const ui::MouseEvent& /*e*/) {
    hover_ = true;
    Invalidate();
}

void CButtonEx::OnMouseLeave() {
    hover_ = false;
    Invalidate();
}

void CButtonEx::DrawItem(QPainter& dc, const ui::DrawItemInfo& item) {
    const QString caption = GetWindowText().left(260);
    const QRect& r = item.rect;
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    // A Qt outline covers one pixel more than its width. For an 80 wide item the rectangle starts
    // at 1 with width 77, so the frame runs from 1 to 78 and leaves one pixel free on both sides.
    // With edges of 2 the face then fills 2 to 77, just inside it.
    dc.drawRect(QRect(r.left() + 1, r.top() + 1, r.width() - 3, r.height() - 3));

    const EdgeRect face = ShrunkByEdges(r);
    dc.fillRect(QRect(face.left, face.top, face.right - face.left, face.bottom - face.top),
                ui::Color_FromRef(hover_ ? hoverBrush_ : faceBrush_));
    if (caption.isEmpty()) return;

    // Captions carry prices: their dots and colons must not touch the digits.
    dc.setFont(ui::Font_Clear(ui::Font_FromLogFont(captionFont_)));
    const QFontMetrics metrics(dc.font());
    // A pressed button shows its caption one pixel further right and down.
    const int shift = (item.state & ui::ODS_SELECTED) != 0 ? 1 : 0;
    const bool disabled = (item.state & ui::ODS_DISABLED) != 0;
    const QColor color = ui::Color_FromRef(0);
    const int cx = (face.left + face.right) / 2;
    const int cy = (face.top + face.bottom) / 2;

    // The split works on GBK bytes. The second byte of a GBK character is 0x40 or higher, so a
    // blank (0x20) cannot cut a Chinese character in two.
    std::vector<std::string> gbkPieces;
    Fun_SplitString(ui::Text_ToGbk(caption), " ", gbkPieces);
    std::vector<QString> pieces;
    for (const std::string& piece : gbkPieces)
        pieces.push_back(ui::Text_FromGbk(piece));

    if (pieces.size() == 1) {
        const int w = metrics.horizontalAdvance(pieces[0]);
        const int h = ui::Gdi_TextCell(dc.font()).height;
        DrawCaption(dc, QPoint(cx - w / 2 + shift, cy - h / 2 + shift), pieces[0], color, disabled);
        return;
    }
    const int w1 = metrics.horizontalAdvance(pieces[0]);
    const int h1 = ui::Gdi_TextCell(dc.font()).height;
    const int w2 = metrics.horizontalAdvance(pieces[1]);
    const int h2 = h1;
    // The first two pieces stand one above the other, about a quarter and three quarters down.
    // With a face from 2 to 42 and text 12 high, middle is 22, the upper text starts at (22 - 6) /
    // 2 = 8 and the lower at 11 * 3 - 6 = 27. This works from coordinates, not the face height, so
    // it counts on an item rectangle whose top is 0.
    const int middle = (face.top + face.bottom) / 2;
    DrawCaption(dc, QPoint(cx - w1 / 2 + shift, (middle - h1 / 2) / 2 + shift), pieces[0], color, disabled);
    DrawCaption(dc, QPoint(cx - w2 / 2 - 5 + shift, (middle / 2) * 3 - h2 / 2 + shift), pieces[1], color,
                disabled);
}

// ---- CXPButton ----

CXPButton::CXPButton() = default;

void CXPButton::PreSubclassWindow() {
    SetOwnerDraw(true);
}

int CXPButton::OnCreate() {
    // FitToText measures this copy, while DrawItem reads the window text afresh.
    caption_ = GetWindowText();
    return 0;
}

void CXPButton::SetFitToText() {
    fitToText_ = true;
}

void CXPButton::SetBorderColor(ui::ColorRef color) {
    border_ = color;
    Invalidate();
}

// Switches DrawItem to four separate edge lines for good: no setter clears the flag, so the single
// frame colour is not used afterwards.
void CXPButton::SetBorderColors(ui::ColorRef left, ui::ColorRef top, ui::ColorRef right,
                                ui::ColorRef bottom) {
    borderLeft_ = left;
    borderTop_ = top;
    borderRight_ = right;
    borderBottom_ = bottom;
    customBorder_ = true;
    Invalidate();
}

void CXPButton::SetFontByPointSize(int tenthsOfPoint, const QString& face, bool redraw) {
    // Dropped first, so that rejected arguments leave no own font behind.
    font_.reset();
    if (tenthsOfPoint > 0 && !face.isEmpty() && face.size() <= kFaceNameLimit)
        font_ = ui::Font_Point(tenthsOfPoint, face);
    // Fitting needs a window rectangle, so before creation only the font is stored.
    if (redraw && IsWindow()) {
        if (fitToText_) FitToText();
        Invalidate();
    }
}

void CXPButton::SetFontFrom(const QFont& font, bool flag) {
    SetFontIndirect(ui::Font_ToLogFont(font), flag);
}

void CXPButton::SetFontIndirect(const ui::LogFont& font, bool /*flag*/) {
    font_.reset();
    // The sign is ignored: 120 and -120 both mean 12 points. A negative height in a LOGFONT stands
    // for the character height, not the cell height.
    const int tenths = std::abs(font.height);
    if (tenths > 0 && !font.faceName.isEmpty() && font.faceName.size() <= kFaceNameLimit) {
        ui::LogFont pointFont = font;
        pointFont.height = -ui::Font_PointToPixels(tenths);
        font_ = ui::Font_FromLogFont(pointFont);
    }
}

void CXPButton::SetFaceColor(ui::ColorRef color) {
    face_ = color;
    if (IsWindow()) Invalidate();
}

void CXPButton::SetActive(bool active) {
    active_ = active;
    Invalidate();
}

QFont CXPButton::CaptionFont() const {
    return font_.value_or(GetFont());
}

// Only ever widens the button. Measured with four extra blanks, a text of 90 in a button 80 wide
// makes it 110, while a text of 70 leaves it at 80. The measured size is stored even when there is
// no window yet.
void CXPButton::FitToText() {
    textSize_ = ui::Gdi_TextExtent(CaptionFont(), caption_ + u"    "_s);
    if (!IsWindow()) return;
    const QRect rect = GetRectInParent();
    if (textSize_.width() >= rect.width())
        MoveWindow(QRect(rect.left(), rect.top(), textSize_.width() + 20, rect.height()));
}

void CXPButton::DrawItem(QPainter& dc, const ui::DrawItemInfo& item) {
    const QString caption = GetWindowText();
    const bool pressed = (item.state & ui::ODS_SELECTED) != 0;
    // Painting changes the state: a press makes the button active. With the latch it stays so
    // until SetActive(false); without it the next unpressed paint ends it.
    if (pressed)
        active_ = true;
    else if (!latch_)
        active_ = false;
    const ui::ColorRef textColor = active_ ? activeText_ : text_;
    const ui::ColorRef fill = active_ ? activeFace_ : face_;
    const QRect& r = item.rect;
    const int left = r.left();
    const int top = r.top();
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();

    dc.fillRect(r, ui::Color_FromRef(face_));
    if (customBorder_) {
        // LineTo leaves out each end point: the right edge runs on x = right, as in Windows.
        dc.setPen(ui::Color_FromRef(borderLeft_));
        dc.drawLine(left, bottom - 1, left, top + 1);
        dc.setPen(ui::Color_FromRef(borderTop_));
        dc.drawLine(left, top, right - 1, top);
        dc.setPen(ui::Color_FromRef(borderRight_));
        dc.drawLine(right, top, right, bottom - 2);
        dc.setPen(ui::Color_FromRef(borderBottom_));
        dc.drawLine(right, bottom - 1, left, bottom - 1);
    } else {
        // The active face colour is used in this branch only; with four edge colours the active
        // state shows in the text colour alone.
        dc.setPen(QPen(ui::Color_FromRef(border_), 1));
        dc.setBrush(ui::Color_FromRef(fill));
        dc.drawRect(QRect(left, top, r.width() - 1, r.height() - 1));
    }

    const EdgeRect inner = ShrunkByEdges(r);
    dc.setFont(CaptionFont());
    const QFontMetrics metrics(dc.font());
    const int shift = pressed ? 1 : 0;
    const int w = metrics.horizontalAdvance(caption);
    const int h = ui::Gdi_TextCell(dc.font()).height;
    const QPoint at((inner.left + inner.right) / 2 - w / 2 + shift,
                    (inner.top + inner.bottom) / 2 - h / 2 + shift);
    DrawCaption(dc, at, caption, ui::Color_FromRef(textColor), (item.state & ui::ODS_DISABLED) != 0);
}
