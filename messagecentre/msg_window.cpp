/*
 * Draws and drives the frameless message popup. Render composes the frame, caption, buttons and
 * texts into back_, and OnPaint just copies that image. The mouse handlers track hovered_ and
 * pressed_ and redraw when these change. A completed click, the close request and the destruction
 * are each posted as a message, so the window is not torn down inside the handler that asked for
 * it; OnDestroy then clears the state and tells the owner through onGone_.
 */
#include "messagecentre/msg_window.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/metrics.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 250;
constexpr int kHeight = 180;
constexpr int kFrameWidth = 80;
constexpr int kFrameHeight = 60;
const QColor kMagenta(255, 0, 255);
const QColor kTextColour(12, 78, 124);
const QColor kHoverColour(22, 122, 235);

struct AreaSpec {
    int x, y, width, height;
};
// Create copies entry i into area i, so the order must match kClose, kLink, kTitle and kBody.
constexpr AreaSpec kAreas[4] = {{210, 1, 40, 18}, {195, 155, 50, 20}, {8, 26, 234, 20}, {8, 51, 234, 94}};
// The y in the bitmap where the images of kClose and kLink start: the 18-pixel close images fill
// rows 60 to 77, the 20-pixel link images rows 80 to 99.
constexpr int kButtonRow[2] = {60, 80};

inline constexpr ui::Message<0x806A> kMsgWindowClick; // wParam: the clicked area
inline constexpr ui::Message<ui::WM_USER + 0x6B> kMsgWindowDestroy;

// A piece of the frame, copied with magenta as the transparent colour.
QImage Keyed(const QImage& piece) {
    QImage out = piece.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The mask leaves alpha out of the comparison; 0 is a fully transparent pixel, which the
        // ARGB32 format above can hold.
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (kMagenta.rgb() & 0xFFFFFF)) line[x] = 0;
    }
    return out;
}

// Nine pieces of the frame with the split lines x 35 and 45, y 25 and 30: corners as they are,
// edges and centre stretched.
void DrawFrame(QPainter& dc, const QImage& bitmap, const QRect& client) {
    const int xs[4] = {0, 35, 45, kFrameWidth};
    const int ys[4] = {0, 25, 30, kFrameHeight};
    // The outer pieces keep their size and the middle takes the rest. At 250 x 180 the splits fall
    // at x 35 and 250 - 35 = 215, y 25 and 180 - 30 = 150, so the 10 x 5 centre grows to 180 x
    // 125.
    const int dx[4] = {0, 35, client.width() - (kFrameWidth - 45), client.width()};
    const int dy[4] = {0, 25, client.height() - (kFrameHeight - 30), client.height()};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRect source(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
            const QRect target(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            const bool corner = row != 1 && col != 1;
            dc.drawImage(target, corner ? Keyed(bitmap.copy(source)) : bitmap.copy(source));
        }
}

// Word-wrapped text in `rect`, each "\n" starting a new line; a text too long for it ends with an
// ellipsis at a word boundary.
void DrawWrapped(QPainter& dc, const QRect& rect, const QString& text) {
    const QFontMetrics metrics(dc.font());
    // At least one line, even in a rectangle lower than the font; a 94-pixel body with 16-pixel
    // lines holds 5.
    const int maxLines = std::max(1, rect.height() / metrics.height());
    QStringList lines;
    bool cut = false;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, dc.font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Setting the width is what lays the line out, so its text range can be read only
            // afterwards.
            line.setLineWidth(rect.width());
            lines << paragraph.mid(line.textStart(), line.textLength());
            any = true;
        }
        layout.endLayout();
        // An empty paragraph still takes up a line, which keeps the spacing made by consecutive
        // newlines.
        if (!any) lines << QString();
    }
    if (lines.size() > maxLines) {
        cut = true;
        lines = lines.mid(0, maxLines);
    }
    if (cut) {
        QString last = lines.back().trimmed() + u"..."_s;
        // Each pass cuts before the dots, back to the previous blank or by one character when
        // there is none: "abc def..." becomes "abc...", then "ab...". The text shrinks every time,
        // and the size check ends the loop once just the dots are left.
        while (metrics.horizontalAdvance(last) > rect.width() && last.size() > 3) {
            const qsizetype blank = last.lastIndexOf(u' ', last.size() - 4);
            last = (blank > 0 ? last.left(blank) : last.left(last.size() - 4)) + u"..."_s;
        }
        lines.back() = last;
    }
    for (int i = 0; i < lines.size(); ++i)
        dc.drawText(QRect(rect.left(), rect.top() + i * metrics.height(), rect.width(), metrics.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
}

} // namespace

CMsgWindow::CMsgWindow(std::function<void()> onGone) : onGone_(std::move(onGone)) {
    font_ = ui::Font_FromLogFont(ui::Font_DefaultGui());
    bold_ = font_;
    bold_.setBold(true);
    MapMessage(kMsgWindowClick, [this](std::intptr_t area) { OnClick(static_cast<int>(area)); });
    MapMessage(kMsgWindowDestroy, [this](std::intptr_t) { DestroyWindow(); });
}

CMsgWindow::~CMsgWindow() {
    // Done here because OnDestroy is virtual: during the base class's destructor a call would no
    // longer reach this class's version.
    DestroyWindow();
}

bool CMsgWindow::Create(ui::Wnd* owner) {
    if (IsWindow()) return false;
    if (!Wnd::Create(u"雀弓信息中心"_s, ui::WS_POPUP, QRect(0, 0, kWidth, kHeight), nullptr)) return false;
    QWidget* widget = GetWidget();
    // Above every other window, full-screen ones too, no task-bar entry, never activated: kept
    // out of the window manager's hands, which would hide it with a minimised owner or under
    // an active full-screen window. It is dragged by its own mouse handling.
    (void)owner;
    widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setWindowTitle(u"雀弓信息中心"_s);
    widget->setFixedSize(kWidth, kHeight);
    // Without tracking, Qt reports moves only while a button is held, and hovering would go
    // unnoticed.
    widget->setMouseTracking(true);
    for (int i = 0; i < 4; ++i) {
        // The entry is replaced whole, text included, so SetTitle and SetBody must come after
        // Create.
        areas_[i] = MsgWindowArea{{}, i, QRect(kAreas[i].x, kAreas[i].y, kAreas[i].width, kAreas[i].height)};
    }
    areaCount_ = 4;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kWidth + 1, kHeight + 1), 2.5, 2.5);
    SetWindowRgn(QRegion(rounded.toFillPolygon().toPolygon()));
    closing_ = 0;
    return true;
}

void CMsgWindow::ShowAtCorner() {
    if (!IsWindow()) return;
    const QRect work = ui::WorkArea();
    // QRect::right() is the last pixel inside, hence the + 1: a work area 1920 wide from 0 gives
    // 1919 + 1 - 250 = 1670.
    GetWidget()->move(work.right() + 1 - kWidth, work.bottom() + 1 - kHeight);
    Render(); // with the texts set since the background came
    ShowWindow(ui::SW_SHOWNOACTIVATE);
    UpdateWindow();
}

int CMsgWindow::SetBackground(const QImage& bitmap) {
    bitmap_ = bitmap;
    Redraw();
    return 1;
}

bool CMsgWindow::Redraw() {
    if (!IsWindow() || !Render()) return false;
    if (IsWindowVisible()) Invalidate();
    return true;
}

bool CMsgWindow::Render() {
    if (bitmap_.isNull()) return false;
    const QRect client(0, 0, kWidth, kHeight);
    if (back_.isNull()) back_ = QImage(client.size(), QImage::Format_RGB32);
    // Wipes the previous drawing, as back_ is reused, and shows through where the frame's corners
    // are transparent.
    back_.fill(QApplication::palette().window().color());
    QPainter dc(&back_);
    DrawFrame(dc, bitmap_, client);

    // Caption: the program's icon and the window title.
    const QIcon icon = GetWidget() != nullptr ? GetWidget()->windowIcon() : QIcon();
    // With an icon the caption starts at 33 and is 250 - 50 - 33 = 167 wide, so it ends at 200,
    // short of the close button at 210.
    const int textLeft = icon.isNull() ? 8 : 33;
    if (!icon.isNull()) icon.paint(&dc, QRect(8, 5, 16, 16));
    dc.setFont(font_);
    dc.setPen(Qt::black);
    const QString caption = QFontMetrics(font_).elidedText(GetWindowText(), Qt::ElideRight, kWidth - 50 - textLeft);
    dc.drawText(QRect(textLeft, 5, kWidth - 50 - textLeft, 16), Qt::AlignLeft | Qt::AlignVCenter, caption);

    for (int i : {kClose, kLink}) {
        const QRect& r = areas_[i].rect;
        // Pressed wins over hovered. The state picks the image by its width: a hovered link
        // button, 50 wide, is copied from x 50, a pressed one from x 100.
        const int state = pressed_ == i ? 2 : hovered_ == i ? 1 : 0;
        dc.drawImage(r, bitmap_.copy(state * r.width(), kButtonRow[i], r.width(), r.height()));
    }
    for (int i : {kTitle, kBody}) {
        if (areas_[i].text.isEmpty()) continue;
        dc.setPen(hovered_ == i ? kHoverColour : kTextColour);
        dc.setFont(i == kTitle ? bold_ : font_);
        const QRect& r = areas_[i].rect;
        if (i == kTitle)
            dc.drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
                        QFontMetrics(bold_).elidedText(areas_[i].text, Qt::ElideRight, r.width()));
        else
            DrawWrapped(dc, r, areas_[i].text);
    }
    return true;
}

void CMsgWindow::OnPaint(QPainter& dc) {
    // The first paint may come before anything was rendered; without a bitmap nothing is drawn.
    if (back_.isNull() && !Render()) return;
    dc.drawImage(0, 0, back_);
}

int CMsgWindow::HitTest(const QPoint& point) const {
    for (int i = 0; i < areaCount_; ++i)
        if (areas_[i].rect.contains(point)) return i;
    return -1;
}

bool CMsgWindow::OnMouseMove(const ui::MouseEvent& e) {
    // While dragging, the window follows the pointer and the hover state is left alone.
    if (dragging_) {
        GetWidget()->move(e.screenPoint - dragOffset_);
        return true;
    }
    const int hit = HitTest(e.point);
    if (hit != hovered_) {
        hovered_ = hit;
        Redraw();
    }
    return true;
}

bool CMsgWindow::OnLButtonDown(const ui::MouseEvent& e) {
    const int hit = HitTest(e.point);
    if (hit != pressed_) {
        pressed_ = hit;
        Redraw();
    }
    // Outside every area the popup is dragged by the pointer.
    if (hit == -1 && GetWidget() != nullptr) {
        dragging_ = true;
        // Keeps the grabbed spot under the pointer: window at (100, 100) and pointer at (120, 150)
        // give (20, 50), so a move to (130, 150) puts the window at (110, 100).
        dragOffset_ = e.screenPoint - GetWidget()->pos();
    }
    return true;
}

bool CMsgWindow::OnLButtonUp(const ui::MouseEvent& e) {
    dragging_ = false;
    // A click counts when press and release hit the same area. The area travels in the message, so
    // pressed_ can be reset right away.
    if (pressed_ != -1 && HitTest(e.point) == pressed_) ui::PostMessage(GetSafeHwnd(), kMsgWindowClick, pressed_);
    pressed_ = -1;
    Redraw();
    return true;
}

void CMsgWindow::OnMouseLeave() {
    if (hovered_ == -1 && pressed_ == -1) return;
    // Dropping pressed_ too means that a press which left the window is no longer completed by a
    // later release.
    hovered_ = pressed_ = -1;
    Redraw();
}

void CMsgWindow::OnClick(int area) {
    if (area < 0 || area >= areaCount_) return;
    if (area != kClose) {
        if (!link_.isEmpty()) ui::OpenUrl(link_);
        if (!m_bCloseOnLink) return;
    }
    // Set before the close message is handled, so that in between the owner already sees a closing
    // popup and puts no new texts into it.
    closing_ = 1;
    ui::PostMessage(GetSafeHwnd(), ui::kWmClose);
}

bool CMsgWindow::OnClose() {
    // Repeated here because a close request can arrive without a click on an area.
    closing_ = 1;
    ui::PostMessage(GetSafeHwnd(), kMsgWindowDestroy);
    return true;
}

void CMsgWindow::OnDestroy() {
    // From here HitTest finds nothing and HasAreas is false.
    areaCount_ = 0;
    hovered_ = pressed_ = -1;
    back_ = QImage();
    link_.clear();
    // Last, and the callback must not delete the popup directly, since this method is still
    // running on it.
    if (onGone_) onGone_();
}
