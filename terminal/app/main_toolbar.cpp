/*
 * Draws the strip of picture buttons and turns a click on one into a command posted to the owner
 * window. ButtonRect is the single source of geometry: painting, hit testing and PressButton all
 * go through it, so a picture and its click area stay together. Pictures come from the bitmap
 * resources where these load and are otherwise painted here, as a shape or as a short label. The
 * mouse handlers share hot_ and pressed_, in which 0 means no button, and ask for a repaint after
 * changing them.
 */
#include "terminal/app/main_toolbar.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/color.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/message.h"
#include "ui/resource.h"

namespace {

constexpr ui::ColorRef kPanelColour = ui::Rgb(236, 233, 217);
constexpr int kToolbarBitmap = 254;
constexpr int kFirstUserBitmap = 7900;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The short label a command's picture shows where no drawn shape stands for it.
const std::map<int, const char16_t*>& GlyphLabels() {
    // DrawShape looks here only for ids its switch does not return from, so a label added for an
    // id that has a shape would never show. 3028 and 3029 are in neither place because OnPaint
    // draws them from the user images.
    static const std::map<int, const char16_t*> labels = {
        {3002, u"实"}, {3006, u"单"}, {3011, u"秒"}, {3012, u"1m"}, {3013, u"3m"}, {3014, u"5m"},
        {3015, u"10"}, {3016, u"15"}, {3017, u"30"}, {3018, u"1H"}, {3019, u"2H"}, {3020, u"3H"},
        {3021, u"日"}, {3022, u"周"}, {3023, u"月"}, {3024, u"季"}, {3025, u"年"}, {3026, u"自"},
        {3030, u"带"}, {3031, u"跟"}, {3033, u"商"}, {3034, u"策"}, {3035, u"监"}, {3037, u"评"},
        {3038, u"组"}, {3039, u"编"}, {3040, u"测"}, {3041, u"史"}, {3042, u"设"},
    };
    return labels;
}

const QColor kInk(54, 73, 105);
const QColor kRed(200, 40, 40);
const QColor kGreen(20, 140, 60);

void DrawLabel(QPainter& dc, const QRect& r, const QString& text, const QColor& colour) {
    dc.setPen(colour);
    // A label of several characters that starts in ASCII, such as "1m" or "15", gets size 13, as
    // its characters share the width that a single one has to itself; "B" and the Chinese labels
    // get 16.
    ui::LogFont font = ui::Font_LogFont(text.size() > 1 && text[0].unicode() < 128 ? 13 : 16, U(u"黑体"));
    font.weight = ui::kFontWeightBold;
    dc.setFont(ui::Font_FromLogFont(font));
    ui::Gdi_DrawText(dc, r, text, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
}

void DrawCandles(QPainter& dc) {
    // openY is the upper edge of the body and closeY the lower one for both colours, which keeps
    // the height positive. The first bar has its wick at x 8 from 5 to 21, in the middle of a body
    // 5 wide that starts at y 9 and is 8 high.
    const struct {
        int x, top, bottom, openY, closeY;
        bool up;
    } bars[] = {{6, 5, 21, 9, 17, true}, {13, 8, 23, 12, 20, false}, {20, 3, 18, 6, 14, true}};
    for (const auto& b : bars) {
        const QColor c = b.up ? kRed : kGreen;
        dc.setPen(c);
        dc.drawLine(b.x + 2, b.top, b.x + 2, b.bottom);
        dc.fillRect(QRect(b.x, b.openY, 5, b.closeY - b.openY), c);
    }
}

// The shapes use fixed coordinates made for an image of 28 by 26; r serves only to place labels.
// Each case with a shape returns, and the remaining ids go on to the label lookup at the end.
void DrawShape(QPainter& dc, int id, const QRect& r) {
    dc.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(kInk, 2);
    dc.setPen(pen);
    switch (id) {
    case 3001: { // back: an arrow to the left
        QPainterPath path;
        path.moveTo(6, 13);
        path.lineTo(13, 6);
        path.moveTo(6, 13);
        path.lineTo(13, 20);
        path.moveTo(6, 13);
        path.lineTo(22, 13);
        dc.drawPath(path);
        return;
    }
    case 3003: // window styles: four panes
        dc.drawRect(QRect(5, 4, 18, 18));
        dc.drawLine(14, 4, 14, 22);
        dc.drawLine(5, 13, 23, 13);
        return;
    case 3004: // pages
        dc.drawRect(QRect(9, 4, 13, 15));
        // The white fill hides the part of the back page that lies behind the front one, so it has
        // to come between the two outlines.
        dc.fillRect(QRect(6, 8, 13, 15), QColor(255, 255, 255));
        dc.drawRect(QRect(6, 8, 13, 15));
        return;
    case 3005: // save: a disk
        dc.drawRoundedRect(QRect(5, 4, 18, 18), 2, 2);
        dc.fillRect(QRect(9, 5, 10, 6), kInk);
        dc.drawRect(QRect(9, 15, 10, 6));
        return;
    case 3007: // refresh: a circling arrow
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 60 to 340 degrees and leaves a gap of 80 at the upper right, where the
        // two lines form the arrow head.
        dc.drawArc(QRect(6, 5, 16, 16), 60 * 16, 280 * 16);
        dc.drawLine(19, 4, 20, 9);
        dc.drawLine(20, 9, 15, 9);
        return;
    case 3008: // flash chart: a zigzag
        dc.setPen(QPen(kRed, 2));
        dc.drawPolyline(
            QPolygon({QPoint(4, 18), QPoint(9, 10), QPoint(13, 16), QPoint(18, 6), QPoint(24, 13)}));
        return;
    case 3009: { // time sharing: a price line over its average
        dc.setPen(QPen(QColor(40, 90, 200), 2));
        QPainterPath path;
        path.moveTo(4, 17);
        path.cubicTo(9, 5, 13, 22, 17, 11);
        path.cubicTo(19, 7, 22, 9, 24, 8);
        dc.drawPath(path);
        dc.setPen(QPen(QColor(230, 160, 0), 1));
        dc.drawLine(4, 15, 24, 11);
        return;
    }
    case 3010:
        // Turned off so that the upright wicks, one pixel wide, stay sharp.
        dc.setRenderHint(QPainter::Antialiasing, false);
        DrawCandles(dc);
        return;
    case 3027: // drawing tools: a pencil
        dc.setPen(QPen(kInk, 3));
        dc.drawLine(7, 20, 20, 7);
        dc.setPen(QPen(kRed, 2));
        dc.drawLine(5, 22, 7, 20);
        return;
    case 3032: // line order: a price line with a buy mark
        dc.setPen(QPen(kRed, 2, Qt::DashLine));
        dc.drawLine(3, 15, 25, 15);
        // The mark is centred in the top 13 rows, above the dashed line at y 15.
        DrawLabel(dc, QRect(0, 0, r.width(), 13), "B", kRed);
        return;
    case 3036: // playback: a play triangle
        dc.setBrush(kInk);
        dc.drawPolygon(QPolygon({QPoint(9, 5), QPoint(21, 13), QPoint(9, 21)}));
        return;
    default:
        break;
    }
    const auto label = GlyphLabels().find(id);
    // An id with neither shape nor label leaves the image as it was, which is fully transparent
    // when it comes from CommandImage.
    if (label != GlyphLabels().end()) DrawLabel(dc, r, U(label->second), id == 3002 ? kRed : kInk);
}

QImage BlankImage() {
    QImage image(CMyMFCToolBar::kImageWidth, CMyMFCToolBar::kImageHeight, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be filled before painting. Transparency lets
    // the hover and press colours of the button show round the shape.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// GetButtonToolTip finds the captions that carry a key by comparing their text, so a change to one
// of those four here has to be made there as well.
const std::map<int, std::u16string>& UI_GetCommandCaptionMap() {
    static const std::map<int, std::u16string> captions = {
        {3001, u"返回"},         {3002, u"实盘登录"},
        {3003, u"窗口风格"},     {3004, u"页面管理"},
        {3005, u"保存"},         {3006, u"下单窗口"},
        {3007, u"刷新"},         {3008, u"闪电图"},
        {3009, u"分时图"},       {3010, u"蜡烛图"},
        {3011, u"秒周图"},       {3012, u"1分钟"},
        {3013, u"3分钟"},        {3014, u"5分钟"},
        {3015, u"10分钟"},       {3016, u"15分钟"},
        {3017, u"30分钟"},       {3018, u"1小时"},
        {3019, u"2小时"},        {3020, u"3小时"},
        {3021, u"日线"},         {3022, u"周线"},
        {3023, u"月线"},         {3024, u"季线"},
        {3025, u"年线"},         {3026, u"自定义周期"},
        {3027, u"画线工具"},     {3028, u"信号"},
        {3029, u"声音"},         {3030, u"带单设置"},
        {3031, u"跟单设置"},     {3032, u"画线下单"},
        {3033, u"模型商城"},     {3034, u"策略管理"},
        {3035, u"行情监测系统"}, {3036, u"行情回放"},
        {3037, u"回测评估"},     {3038, u"雀弓快捷组合策略生成器"},
        {3039, u"策略编辑"},     {3040, u"评测记录"},
        {3041, u"历史记录"},     {3042, u"系统设置"},
    };
    return captions;
}

CMyMFCToolBar::CMyMFCToolBar() {
    SetOwnerPaint(true);
}

bool CMyMFCToolBar::GetButtonToolTip(int id, QString& text) {
    const auto& captions = UI_GetCommandCaptionMap();
    const auto found = captions.find(id);
    // An id without a caption gives an empty text, which matches none of the comparisons below.
    text = found == captions.end() ? QString() : QString::fromStdU16String(found->second);
    if (text == U(u"实盘登录"))
        text += "(F2)";
    else if (text == U(u"分时图"))
        text += "(F5)";
    else if (text == U(u"下单窗口"))
        text += "(F12)";
    else if (text == U(u"保存"))
        text += "(Ctrl+S)";
    return true;
}

// The number is only stored here; the picture is fetched by UserImage at the next paint. Other ids
// change no image.
void CMyMFCToolBar::SetUserImage(int id, int image) {
    if (id == kSignalCommand) signalImage_ = image;
    if (id == kSoundCommand) soundImage_ = image;
    Invalidate();
}

int CMyMFCToolBar::GetUserImage(int id) const {
    return id == kSignalCommand ? signalImage_ : id == kSoundCommand ? soundImage_ : -1;
}

QRect CMyMFCToolBar::ButtonRect(int id) const {
    // The null rectangle contains no point, so an id outside the range can never be hit.
    if (id < kFirstCommand || id > kLastCommand) return {};
    const int height = GetClientRect().height();
    // Buttons stand 35 apart but are 34 wide: 3003 starts at 4 + 2 * 35 = 74. A bar 40 high gives
    // a height of 37, while one of 20 still gives 26, so that a picture always fits.
    return QRect(4 + (id - kFirstCommand) * kButtonWidth, 1, kButtonWidth - 1,
                 std::max(height - 3, kImageHeight));
}

int CMyMFCToolBar::ButtonAt(const QPoint& point) const {
    // The column between two buttons belongs to neither, and a point there gives 0.
    for (int id = kFirstCommand; id <= kLastCommand; ++id)
        if (ButtonRect(id).contains(point)) return id;
    return 0;
}

void CMyMFCToolBar::PressButton(int id) {
    // An id such as 5000 has a null rectangle, ButtonAt answers 0 for its centre and nothing is
    // posted. Posting lets the mouse handler return before the command runs.
    if (owner_ != nullptr && ButtonAt(ButtonRect(id).center()) == id)
        ui::PostMessage(owner_->GetSafeHwnd(), ui::kWmCommand, ui::MakeWParam(id, 0));
}

QImage CMyMFCToolBar::CommandImage(int id) {
    const QImage strip = ui::Resource_Image(kToolbarBitmap);
    // The strip holds the pictures side by side in the order of the ids, so the picture of 3003 is
    // cut out from x = 2 * 28 = 56. Reordering the ids would need a new strip.
    if (!strip.isNull()) return strip.copy((id - kFirstCommand) * kImageWidth, 0, kImageWidth, kImageHeight);
    QImage image = BlankImage();
    QPainter dc(&image);
    DrawShape(dc, id, image.rect());
    return image;
}

QImage CMyMFCToolBar::UserImage(int image) {
    const QImage stored = ui::Resource_Image(kFirstUserBitmap + image);
    if (!stored.isNull()) return stored;
    QImage drawn = BlankImage();
    QPainter dc(&drawn);
    dc.setRenderHint(QPainter::Antialiasing, true);
    // The lowest bit is the state and the rest the kind: 0 and 1 are the signals off and on, 2 and
    // 3 the sound off and on.
    const bool on = image % 2 == 1;
    const QColor colour = on ? kRed : QColor(150, 150, 150);
    if (image < 2) { // signals: an up and a down arrow
        dc.setPen(Qt::NoPen);
        dc.setBrush(colour);
        dc.drawPolygon(QPolygon({QPoint(8, 4), QPoint(13, 11), QPoint(3, 11)}));
        dc.setBrush(on ? kGreen : colour);
        dc.drawPolygon(QPolygon({QPoint(20, 22), QPoint(25, 15), QPoint(15, 15)}));
    } else { // sound: a speaker with its waves
        dc.setPen(Qt::NoPen);
        dc.setBrush(on ? kInk : colour);
        dc.drawPolygon(QPolygon(
            {QPoint(4, 10), QPoint(9, 10), QPoint(15, 5), QPoint(15, 21), QPoint(9, 16), QPoint(4, 16)}));
        dc.setBrush(Qt::NoBrush);
        dc.setPen(QPen(on ? kInk : colour, 2));
        if (on) {
            // Both arcs run from -50 to 50 degrees and so bulge to the right, away from the
            // speaker; the off state has a cross in their place.
            dc.drawArc(QRect(12, 8, 8, 10), -50 * 16, 100 * 16);
            dc.drawArc(QRect(12, 4, 13, 18), -50 * 16, 100 * 16);
        } else {
            dc.drawLine(18, 9, 25, 17);
            dc.drawLine(25, 9, 18, 17);
        }
    }
    return drawn;
}

void CMyMFCToolBar::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kPanelColour));
    for (int id = kFirstCommand; id <= kLastCommand; ++id) {
        const QRect r = ButtonRect(id);
        if (id == hot_ || id == pressed_) {
            // The pressed colour wins when a button is both hot and pressed.
            dc.fillRect(r, id == pressed_ ? QColor(255, 204, 153) : QColor(255, 238, 194));
            dc.setPen(QColor(229, 195, 101));
            // With a pen one pixel wide, drawRect reaches one pixel beyond the rectangle's width
            // and height; the adjustment keeps the frame within the button.
            dc.drawRect(r.adjusted(0, 0, -1, -1));
        }
        const QImage image = id == kSignalCommand  ? UserImage(signalImage_)
                             : id == kSoundCommand ? UserImage(soundImage_)
                                                   : CommandImage(id);
        dc.drawImage(r.x() + (r.width() - kImageWidth) / 2, r.y() + (r.height() - kImageHeight) / 2, image);
    }
}

bool CMyMFCToolBar::OnMouseMove(const ui::MouseEvent& e) {
    const int id = ButtonAt(e.point);
    // Moves within one button change nothing and cost no repaint. On a gap the id is 0 and the tip
    // is cleared.
    if (id != hot_) {
        hot_ = id;
        QString tip;
        if (id != 0) GetButtonToolTip(id, tip);
        SetToolTip(tip);
        TrackMouseHover(400);
        Invalidate();
    }
    return true;
}

bool CMyMFCToolBar::OnLButtonDown(const ui::MouseEvent& e) {
    pressed_ = ButtonAt(e.point);
    Invalidate();
    return true;
}

bool CMyMFCToolBar::OnLButtonUp(const ui::MouseEvent& e) {
    const int id = pressed_;
    pressed_ = 0;
    Invalidate();
    // The release must fall on the button that was pressed, so sliding off it cancels the click.
    // The test for 0 is needed because a press and a release that both miss the buttons would
    // compare equal.
    if (id != 0 && ButtonAt(e.point) == id) PressButton(id);
    return true;
}

void CMyMFCToolBar::OnMouseLeave() {
    hot_ = 0;
    // Drops a press under way as well: a release that comes after this finds 0 and sends nothing.
    pressed_ = 0;
    Invalidate();
}
