// Draws the suite's pictures and generates its order sounds into a resource folder:
//   gallery_resources <install-tree/resource>
// The results are kept in the repository; run it again after changing a drawing here.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ui/font.h"

using namespace Qt::StringLiterals;

namespace {

// Synthesize turns note lengths into sample counts with this rate and WriteWav puts the same
// number into the file header, so pitch and length hold only while both use it.
constexpr int kSampleRate = 16000;

// The contract picker's picture (bitmap 4601): a magnifier over the lines of a contract list.
QImage ContractSearchMark() {
    QImage image(55, 47, QImage::Format_ARGB32);
    // A new QImage of a given size holds uninitialized pixels, so it is filled before painting;
    // what no shape covers stays transparent.
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(Qt::NoPen);
    dc.setBrush(QColor(236, 242, 250));
    dc.drawRoundedRect(QRectF(2, 4, 36, 40), 3, 3);
    dc.setPen(QPen(QColor(120, 150, 190), 2, Qt::SolidLine, Qt::RoundCap));
    // Gives four lines, at y 13, 21, 29 and 37. The right ends of the upper three reach under the
    // lens, whose white is only partly opaque, so they show through it.
    for (int y = 13; y <= 37; y += 8)
        dc.drawLine(QPointF(8, y), QPointF(30, y));
    const QColor ink(28, 78, 138);
    dc.setPen(QPen(ink, 4));
    dc.setBrush(QColor(255, 255, 255, 150));
    dc.drawEllipse(QPointF(33, 19), 11, 11);
    dc.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 11.3 from the lens centre at (33, 19), on the ring of radius 11, so
    // the two strokes join.
    dc.drawLine(QPointF(41, 27), QPointF(51, 40));
    return image;
}

// The mark of a checked menu item: a filled black square on a transparent ground.
QImage CheckedMark() {
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so nothing is painting on the
    // image when it is returned. The 9-pixel square leaves 2 pixels free on each side.
    QPainter(&image).fillRect(QRect(2, 2, 9, 9), Qt::black);
    return image;
}

// The bow and arrow of the logo, in a 36-pixel square at the painter's origin.
void DrawBow(QPainter& dc, const QColor& ink) {
    dc.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 90 and turning by 180 gives the left half, from (15, 3) to (15, 33); the string
    // below stands at the same x of 15.
    dc.drawArc(QRectF(4, 3, 22, 30), 90 * 16, 180 * 16);
    dc.setPen(QPen(ink.lighter(160), 1));
    dc.drawLine(QPointF(15, 4), QPointF(15, 32));
    // This pen stays on the painter after the return, so a caller that goes on drawing must choose
    // its own, as Logo does before the name.
    dc.setPen(QPen(QColor(196, 54, 40), 2, Qt::SolidLine, Qt::RoundCap));
    dc.drawLine(QPointF(6, 18), QPointF(32, 18));
    QPainterPath head;
    head.moveTo(36, 18);
    head.lineTo(30, 14);
    head.lineTo(30, 22);
    head.closeSubpath();
    dc.fillPath(head, QColor(196, 54, 40));
}

// The product logo: a drawn bow with its arrow and the name.
QImage Logo() {
    QImage image(120, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    const QColor ink(28, 78, 138);
    DrawBow(dc, ink);
    dc.setPen(ink);
    dc.setFont(ui::Font_Point(160, u"黑体"_s));
    dc.drawText(QRect(40, 0, 80, 36), Qt::AlignVCenter | Qt::AlignLeft, u"雀弓"_s);
    return image;
}

// The emblem of the about page (bitmap 330): the bow and arrow of the logo on a round tile.
QImage AboutEmblem() {
    QImage image(70, 70, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    const QColor ink(28, 78, 138);
    dc.setPen(QPen(ink.lighter(170), 2));
    dc.setBrush(QColor(236, 242, 250));
    dc.drawEllipse(QRectF(3, 3, 64, 64));
    // The offset comes before the scale, so it is not multiplied itself. The 36-pixel square
    // becomes 54 pixels and ends at (63, 62), inside the image. Line widths scale too: the bow's
    // stroke of 3 becomes 4.5.
    dc.translate(9, 8);
    dc.scale(1.5, 1.5);
    DrawBow(dc, ink);
    return image;
}

// A picture button's face: a rounded tile with a glyph drawn by `glyph` in the ink colour.
template <class Glyph> QImage ButtonFace(int size, const QColor& tile, Glyph glyph) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(tile.darker(130), 1));
    dc.setBrush(tile);
    dc.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 4, 4);
    // The glyph gets the middle 56 percent of the face: for size 30, a square of 16.8 starting at
    // 6.6. The painter still carries the tile's pen and brush, so a glyph must set what it needs.
    // The call ends before this function returns, which is why callers can capture their locals by
    // reference.
    glyph(dc, QRectF(size * 0.22, size * 0.22, size * 0.56, size * 0.56));
    return image;
}

// Fills the rectangle with an arrowhead whose tip is at half height. The flag only swaps the sides
// of tip and base, so callers place and size the arrow through the rectangle alone.
QPainterPath Triangle(const QRectF& r, bool right) {
    QPainterPath path;
    const double tip = right ? r.right() : r.left();
    const double base = right ? r.left() : r.right();
    path.moveTo(base, r.top());
    path.lineTo(tip, r.center().y());
    path.lineTo(base, r.bottom());
    path.closeSubpath();
    return path;
}

// Draws one tooth eight times, turning the painter by 45 degrees after each, about the rectangle's
// centre. The ring's stroke covers 0.19 to 0.33 of the width from the centre, so it overlaps the
// teeth, which begin at 0.30, and leaves no gap. Save and restore keep the moved origin from the
// caller.
void Gear(QPainter& dc, const QRectF& r, const QColor& ink) {
    dc.save();
    dc.translate(r.center());
    dc.setPen(QPen(ink, r.width() * 0.16, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 8; ++i) {
        dc.drawLine(QPointF(0, r.height() * 0.30), QPointF(0, r.height() * 0.50));
        dc.rotate(45);
    }
    dc.setPen(QPen(ink, r.width() * 0.14));
    dc.setBrush(Qt::NoBrush);
    dc.drawEllipse(QPointF(0, 0), r.width() * 0.26, r.width() * 0.26);
    dc.restore();
}

// A picture with the number that becomes its file name: main saves id 4328 as image/4328.png. The
// numbers share one folder, so a repeated one would overwrite an earlier picture.
struct Face {
    int id;
    QImage image;
};

// The market playback panel's picture buttons (restart, pause, step back, start, fastest, stop,
// manual and automatic orders, settings) and the two floating panels' entries 4001-4008.
std::vector<Face> ButtonFaces() {
    const QColor ink(28, 78, 138);
    const QColor red(196, 54, 40);
    const QColor tile(246, 244, 236);
    const auto fill = [](QPainter& dc, const QPainterPath& path, const QColor& c) { dc.fillPath(path, c); };
    const auto pen = [](QPainter& dc, const QColor& c, double w) {
        dc.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        dc.setBrush(Qt::NoBrush);
    };
    std::vector<Face> faces;
    const int s = 30;
    faces.push_back({4328, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 重放
                         pen(dc, ink, 2.4);
                         // Runs from 60 degrees through 300 more, back to three o'clock. The open
                         // sixth at the upper right is where the arrowhead goes.
                         dc.drawArc(r.adjusted(1, 1, -1, -1), 60 * 16, 300 * 16);
                         QPainterPath head;
                         head.moveTo(r.right() - 1, r.top() - 1);
                         head.lineTo(r.right() + 1, r.top() + 7);
                         head.lineTo(r.right() - 7, r.top() + 5);
                         head.closeSubpath();
                         fill(dc, head, ink);
                     })});
    faces.push_back({4327, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 暂停
                         // Each bar is 0.28 of 16.8, about 4.7 wide, and stands 2 in from its
                         // side, which leaves a gap of about 3.4 between them.
                         dc.fillRect(QRectF(r.left() + 2, r.top(), r.width() * 0.28, r.height()), ink);
                         dc.fillRect(
                             QRectF(r.right() - 2 - r.width() * 0.28, r.top(), r.width() * 0.28, r.height()),
                             ink);
                     })});
    faces.push_back({4326, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 回放: one bar back
                         // The bar is 3 wide and the triangle starts 4 from the left edge, so one
                         // unit of tile stays visible between them.
                         dc.fillRect(QRectF(r.left(), r.top(), 3, r.height()), ink);
                         fill(dc, Triangle(r.adjusted(4, 0, 0, 0), false), ink);
                     })});
    faces.push_back({4329, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 启动
                         fill(dc, Triangle(r.adjusted(2, 0, 0, 0), true), QColor(30, 140, 60));
                     })});
    faces.push_back({4330, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 飞速
                         const double half = r.width() / 2;
                         fill(dc, Triangle(QRectF(r.left(), r.top(), half, r.height()), true), ink);
                         fill(dc, Triangle(QRectF(r.left() + half, r.top(), half, r.height()), true), ink);
                     })});
    faces.push_back({4331, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 停止
                         dc.fillRect(r.adjusted(1, 1, -1, -1), red);
                     })});
    faces.push_back({4336, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { // 手动
                         dc.setPen(ink);
                         dc.setFont(ui::Font_Point(100, u"宋体"_s));
                         // The rectangle is widened by 4 on each side, from 16.8 to 24.8, because
                         // drawText clips the character to it.
                         dc.drawText(r.adjusted(-4, -4, 4, 4), Qt::AlignCenter, u"手"_s);
                     })});
    faces.push_back({4337, ButtonFace(s, QColor(255, 226, 190), [&](QPainter& dc, QRectF r) { // 自动
                         dc.setPen(red);
                         dc.setFont(ui::Font_Point(100, u"宋体"_s));
                         dc.drawText(r.adjusted(-4, -4, 4, 4), Qt::AlignCenter, u"自"_s);
                     })});
    faces.push_back({4339, ButtonFace(s, tile, [&](QPainter& dc, QRectF r) { Gear(dc, r, ink); })}); // 设置

    // Floating panels: 4001-4004 the main window's four layouts (chart alone, both panels, the
    // account panel only, the list panel only); 4005-4008 the seconds cycles 5, 10, 15 and 30.
    const int p = 38;
    const QColor panel(150, 176, 210);
    const auto layout = [&](bool account, bool list) {
        // This glyph ignores the rectangle it is handed and uses fixed coordinates, so they fit
        // only a face of p = 38 pixels. The panels are cut from the frame first and the candles
        // then fill what remains.
        return ButtonFace(p, tile, [&, account, list](QPainter& dc, QRectF) {
            const QRectF frame(6.5, 7.5, 25, 23);
            dc.fillRect(frame, QColor(24, 24, 24));
            dc.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 4), ink); // top bar and toolbar
            // The account strip takes 6 of the 7 units removed at the left and the list strip 6 of
            // the 7 at the bottom, so a dark line separates each from the charts. With both on,
            // the list starts at this left edge and the account strip keeps the full height.
            const double left = account ? frame.left() + 7 : frame.left();
            const double bottom = list ? frame.bottom() - 7 : frame.bottom();
            if (account) dc.fillRect(QRectF(frame.left(), frame.top() + 4, 6, frame.height() - 4), panel);
            if (list) dc.fillRect(QRectF(left, bottom + 1, frame.right() - left, 6), panel);
            // A few candles in what is left for the charts.
            const double w = 2;
            // Stops while a candle still ends short of the frame's right edge. Without the account
            // panel left is 6.5 and k runs from 0 to 4; with it left is 13.5 and the last k is 3.
            for (int k = 0; left + 2 + k * 4 + w < frame.right() - 1; ++k) {
                const double x = left + 2 + k * 4;
                // The remainder gives the steps 0, 5, 3, 1, 6 for k from 0 to 4, an uneven row
                // that comes out the same on each run. The step size follows the chart's height,
                // so the candles move closer together vertically when the list panel takes its
                // share.
                const double top = frame.top() + 6 + ((k * 5) % 7) * (bottom - frame.top() - 10) / 8;
                const double height = (bottom - frame.top() - 8) / 3;
                dc.fillRect(QRectF(x, top, w, std::min(height, bottom - 1 - top)),
                            k % 2 == 0 ? red : QColor(0, 200, 200));
            }
            dc.setPen(QPen(ink, 1));
            dc.setBrush(Qt::NoBrush);
            dc.drawRect(frame);
        });
    };
    faces.push_back({4001, layout(false, false)});
    faces.push_back({4002, layout(true, true)});
    faces.push_back({4003, layout(true, false)});
    faces.push_back({4004, layout(false, true)});
    const int seconds[] = {5, 10, 15, 30};
    for (int k = 0; k < 4; ++k) {
        const int count = seconds[k];
        // Number and id go by the same index: 4005 shows 5 and 4008 shows 30. The two text rows
        // are fixed for a 38-pixel face, the number above and the unit below.
        faces.push_back({4005 + k, ButtonFace(p, tile, [&, count](QPainter& dc, QRectF) {
                             dc.setPen(red);
                             dc.setFont(ui::Font_Point(110, u"黑体"_s));
                             dc.drawText(QRectF(2, 4, p - 4, 17), Qt::AlignCenter, QString::number(count));
                             dc.setPen(ink);
                             dc.setFont(ui::Font_Point(90, u"黑体"_s));
                             dc.drawText(QRectF(2, 20, p - 4, 14), Qt::AlignCenter, u"秒"_s);
                         })});
    }
    return faces;
}

// One note of a tone: frequency at its start and end (a sweep when they differ), and length.
struct Note {
    // Zero here makes the note a rest: Synthesize tests only this field and then writes silence
    // for the whole length, whatever endHz holds.
    double startHz;
    double endHz;
    int ms;
};

// Renders the notes one after another into a single run of samples at kSampleRate. Each note
// starts with phase 0 and volume 0, so notes can follow each other without a jump in the wave; an
// empty list gives no samples.
std::vector<std::int16_t> Synthesize(const std::vector<Note>& notes) {
    std::vector<std::int16_t> samples;
    for (const Note& note : notes) {
        // A note of 120 ms gives 1920 samples. The fade at each end is 80 samples, or 5 ms, but at
        // most a quarter of the note, so that in notes under 20 ms the two fades do not meet.
        const int count = kSampleRate * note.ms / 1000;
        const int fade = std::min(count / 4, kSampleRate / 200);
        double phase = 0;
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / count;
            const double hz = note.startHz + (note.endHz - note.startHz) * t;
            // The phase is summed sample by sample so that a sweep has the intended pitch at each
            // moment. Multiplying the current pitch by the elapsed time instead would overshoot: a
            // sweep from 600 to 900 Hz would end at 1200.
            phase += 2 * M_PI * hz / kSampleRate;
            // Volume rises from 0 over the first fade samples, holds at 1 and falls again at the
            // end, which avoids clicks. The lower bound of 1 prevents a division by zero for a
            // note of fewer than four samples, where fade is 0.
            const double envelope =
                std::min({1.0, double(i) / std::max(1, fade), double(count - i) / std::max(1, fade)});
            // The tone is a sine with a quarter of its octave added, so the sum stays within 1.25.
            // Dividing by 1.25 below limits a sample to 0.45 of 32767, about 14745, and the cast
            // to 16 bits cannot overflow.
            const double value =
                note.startHz > 0 ? 0.45 * envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase)) : 0;
            samples.push_back(static_cast<std::int16_t>(value * 32767 / 1.25));
        }
    }
    return samples;
}

// Appends the lowest bytes of the value, least significant first, whatever the byte order of the
// machine: 16000 in four bytes becomes 80 3E 00 00 in hexadecimal. The count must not exceed 4,
// the width of the value.
void PutLittle(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM WAV file.
bool WriteWav(const QString& path, const std::vector<std::int16_t>& samples) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray out;
    out.append("RIFF");
    // The RIFF size leaves out its own field and the tag before it. The 36 is 4 bytes for WAVE, 24
    // for the format chunk with its header and 8 for the data header. With 1920 samples, dataBytes
    // is 3840 and this field 3876.
    PutLittle(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    // Length of the format fields that follow, up to the data tag; adding a field there would
    // change both this number and the 36 above.
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2); // PCM
    PutLittle(out, 1, 2); // mono
    PutLittle(out, kSampleRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. With one channel of 16
    // bits a frame is 2 bytes, so these three must change together with the sample type.
    PutLittle(out, kSampleRate * 2, 4);
    PutLittle(out, 2, 2);
    PutLittle(out, 16, 2);
    out.append("data");
    PutLittle(out, dataBytes, 4);
    // Negative samples go out in two's complement: -2 is written as FE FF.
    for (const std::int16_t s : samples)
        PutLittle(out, static_cast<std::uint16_t>(s), 2);
    QFile file(path);
    // Returns false when the file cannot be opened or the write reports fewer bytes than were
    // built; an existing file is replaced.
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// A file name, extension included, relative to the sound folder, and the notes that Synthesize
// joins in this order.
struct Sound {
    const char16_t* file;
    std::vector<Note> notes;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Entries that start with 0 Hz are pauses: the warning sound is three beeps of 80 ms
// and two pauses of 60, in all 360 ms or 5760 samples.
const std::vector<Sound>& Sounds() {
    static const std::vector<Sound> sounds = {
        {u"下单.wav", {{880, 880, 120}}},
        {u"下单错误.wav", {{220, 220, 160}, {0, 0, 60}, {196, 196, 220}}},
        {u"挂单声音.wav", {{660, 660, 90}, {0, 0, 40}, {880, 880, 90}}},
        {u"成交声音.wav", {{1047, 1047, 110}, {1319, 1319, 220}}},
        {u"止损.wav", {{660, 660, 120}, {440, 440, 200}}},
        {u"止盈.wav", {{523, 523, 120}, {784, 784, 200}}},
        {u"开多.wav", {{600, 900, 180}}},
        {u"开空.wav", {{500, 330, 180}}},
        {u"平多.wav", {{698, 698, 80}, {0, 0, 50}, {698, 698, 80}}},
        {u"平空.wav", {{349, 349, 80}, {0, 0, 50}, {349, 349, 80}}},
        {u"反手男.wav", {{440, 440, 90}, {554, 554, 90}, {659, 659, 140}}},
        {u"反手.wav", {{659, 659, 90}, {554, 554, 90}, {440, 440, 140}}},
        {u"警告.wav", {{1000, 1000, 80}, {0, 0, 60}, {1000, 1000, 80}, {0, 0, 60}, {1000, 1000, 80}}},
        {u"做多.wav", {{700, 1100, 220}}},
        {u"做空.wav", {{440, 260, 220}}},
    };
    return sounds;
}

// ---- The order boxes ----

// A box's background (6035, 6033, 6032): the grey face with a blue top band that carries the
// name, a thin frame, and the corners in pure red, which the box cuts away.
QImage OrderBoxBackground(int width, int height) {
    // This format has no alpha, so the cut corners have to be marked by a colour. The band, its
    // light line and the frame are painted without antialiasing, which keeps their edges on whole
    // pixels.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(193, 193, 193));
    QPainter dc(&image);
    QLinearGradient band(0, 0, 0, 30);
    band.setColorAt(0, QColor(58, 104, 160));
    band.setColorAt(1, QColor(28, 70, 124));
    dc.fillRect(QRect(0, 0, width, 30), band);
    dc.fillRect(QRect(0, 30, width, 1), QColor(235, 235, 235));
    dc.setPen(QColor(110, 110, 110));
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so width - 1 and height -
    // 1 put the right and bottom lines on the last column and row.
    dc.drawRect(QRect(0, 0, width - 1, height - 1));
    dc.setPen(Qt::white);
    QFont title = ui::Font_Point(100, u"宋体"_s);
    title.setBold(true);
    dc.setFont(title);
    dc.drawText(QRect(10, 0, 200, 30), Qt::AlignVCenter | Qt::AlignLeft, u"ZEP期货交易"_s);
    // Painting ends before pixels are set directly, and the corners come last so that neither the
    // band nor the frame covers the red.
    dc.end();
    // Rounded corners of radius 5: what lies outside them is cut away.
    constexpr int kRadius = 5;
    for (int y = 0; y < kRadius; ++y)
        for (int x = 0; x < kRadius; ++x) {
            const double dx = kRadius - x - 0.5;
            const double dy = kRadius - y - 0.5;
            // Measures from the pixel's centre to the centre of the rounding. Pixel (2, 0) gives
            // 2.5² + 4.5² = 26.5, above 25, and is cut; (3, 0) gives 22.5 and stays. Five pixels
            // go at each corner, mirrored from this one 5 by 5 square.
            if (dx * dx + dy * dy <= kRadius * kRadius) continue;
            for (const QPoint p : {QPoint(x, y), QPoint(width - 1 - x, y), QPoint(x, height - 1 - y),
                                   QPoint(width - 1 - x, height - 1 - y)})
                image.setPixelColor(p, QColor(255, 0, 0));
        }
    return image;
}

// A 16-pixel picture of a box's buttons drawn by `draw`.
template <class Draw> QImage BoxPicture(Draw draw) {
    // Hands the callable a painter with antialiasing on and the origin at the top left, so its
    // coordinates run from 0 to 16. Pen and brush are left at their defaults for it to set.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    draw(dc);
    return image;
}

// A padlock, shut or open, in the ink's colour.
QImage Padlock(bool shut, const QColor& ink) {
    return BoxPicture([&](QPainter& dc) {
        dc.setPen(QPen(ink.darker(130), 1.8));
        dc.setBrush(Qt::NoBrush);
        // Half a turn from three o'clock draws the upper half of the oval. For the shut lock it
        // ends at x 4 and 12 at height 6.5, where the legs below begin; the body, painted later
        // from 7.5 down, hides their lower ends.
        if (shut)
            dc.drawArc(QRectF(4, 1.5, 8, 10), 0, 180 * 16);
        else
            dc.drawArc(QRectF(7.5, 0.5, 8, 10), 0, 180 * 16);
        dc.drawLine(QPointF(4, 6.5), QPointF(4, 8));
        dc.drawLine(QPointF(shut ? 12 : 15.5, 6.5), QPointF(shut ? 12 : 15.5, shut ? 8 : 7));
        dc.setPen(QPen(ink.darker(150), 1));
        dc.setBrush(ink);
        dc.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
        dc.setPen(Qt::NoPen);
        dc.setBrush(ink.darker(200));
        dc.drawEllipse(QPointF(8, 10.8), 1.3, 1.3);
    });
}

// Collects the small pictures and the three backgrounds under their numbers. They land in the same
// folder as those of ButtonFaces, so a new number must be free in both lists.
std::vector<Face> OrderBoxPictures() {
    const QColor ink(40, 40, 40);
    const auto pen = [&](QPainter& dc, double w) {
        dc.setPen(QPen(ink, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        dc.setBrush(Qt::NoBrush);
    };
    std::vector<Face> faces;
    faces.push_back({6004, BoxPicture([&](QPainter& dc) { // minimize
                         pen(dc, 2);
                         dc.drawLine(QPointF(3.5, 12), QPointF(12.5, 12));
                     })});
    faces.push_back({6005, BoxPicture([&](QPainter& dc) { // a window outline
                         pen(dc, 1.4);
                         dc.drawRect(QRectF(3.5, 3.5, 9, 9));
                         dc.drawLine(QPointF(3.5, 5.5), QPointF(12.5, 5.5));
                     })});
    faces.push_back({6002, BoxPicture([&](QPainter& dc) { // close
                         dc.setPen(QPen(QColor(176, 32, 24), 2, Qt::SolidLine, Qt::RoundCap));
                         dc.drawLine(QPointF(4, 4), QPointF(12, 12));
                         dc.drawLine(QPointF(12, 4), QPointF(4, 12));
                     })});
    faces.push_back({6003, Padlock(true, QColor(214, 160, 40))});
    faces.push_back({6006, Padlock(false, QColor(90, 160, 80))});
    faces.push_back({316, Padlock(false, QColor(160, 160, 160))});
    faces.push_back({6007, BoxPicture([&](QPainter& dc) { // chosen
                         pen(dc, 1.2);
                         // The white fill has to follow the call of pen, which clears the brush.
                         // 6008 below draws the same ring, so the circle does not shift when one
                         // picture replaces the other.
                         dc.setBrush(Qt::white);
                         dc.drawEllipse(QPointF(8, 8), 6, 6);
                         dc.setPen(Qt::NoPen);
                         dc.setBrush(QColor(28, 78, 138));
                         dc.drawEllipse(QPointF(8, 8), 3.2, 3.2);
                     })});
    faces.push_back({6008, BoxPicture([&](QPainter& dc) { // not chosen
                         pen(dc, 1.2);
                         dc.setBrush(Qt::white);
                         dc.drawEllipse(QPointF(8, 8), 6, 6);
                     })});
    // The three backgrounds share the width of 378 and differ only in height; the band, title and
    // corners keep their size.
    faces.push_back({6035, OrderBoxBackground(378, 234)});
    faces.push_back({6033, OrderBoxBackground(378, 268)});
    faces.push_back({6032, OrderBoxBackground(378, 329)});
    return faces;
}

} // namespace

// The pictures of the script editor (resource/image/Scribwell/).
namespace editor_pictures {

// Size of one cell in both strips: the toolbar is 19 cells or 304 pixels wide, the class view 7
// cells or 112. Pictures are drawn from the cell's own origin.
constexpr int kW = 16;
constexpr int kH = 15;
const QColor kInk(60, 60, 70);

// A white sheet whose upper right corner is cut by 3 units, so the rectangle must be at least that
// high and wide. The fill is opaque: a later page hides what it overlaps, as in the copy picture.
// Its pen and brush stay set afterwards.
void Page(QPainter& dc, const QRectF& r) {
    dc.setPen(QPen(kInk, 1));
    dc.setBrush(Qt::white);
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    dc.drawPath(path);
}

// Centres bold text in the cell at the painter's current origin. The size is in pixels, so it does
// not depend on the screen's resolution; the font and pen stay set for whatever is drawn next.
void Glyph(QPainter& dc, const QString& text, const QColor& colour, int pixels) {
    QFont font(u"DejaVu Sans Mono"_s);
    font.setPixelSize(pixels);
    font.setBold(true);
    dc.setFont(font);
    dc.setPen(colour);
    dc.drawText(QRect(0, 0, kW, kH), Qt::AlignCenter, text);
}

// One button of toolbar 129, by its place in the bar.
void ToolButton(QPainter& dc, int index) {
    // Cases may change the pen, brush, font or this hint freely, because ToolBar restores the
    // painter after each button. An index without a case of its own falls to the import picture;
    // for the bar that is 18.
    dc.setRenderHint(QPainter::Antialiasing, true);
    switch (index) {
    case 0: // new
        Page(dc, QRectF(3.5, 1.5, 9, 12));
        break;
    case 1: // open
        dc.setPen(QPen(QColor(150, 110, 20), 1));
        dc.setBrush(QColor(240, 200, 80));
        dc.drawRect(QRectF(1.5, 4.5, 12, 8));
        dc.setBrush(QColor(252, 222, 120));
        dc.drawPolygon(
            QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 12.5), QPointF(1.5, 12.5)}));
        break;
    case 2: // save
        dc.setPen(QPen(QColor(30, 60, 120), 1));
        dc.setBrush(QColor(60, 110, 190));
        dc.drawRect(QRectF(1.5, 1.5, 12, 12));
        dc.setBrush(Qt::white);
        dc.drawRect(QRectF(4.5, 1.5, 6, 4));
        dc.setBrush(QColor(220, 220, 220));
        dc.drawRect(QRectF(3.5, 8.5, 8, 5));
        break;
    case 3: // compile
        dc.setPen(Qt::NoPen);
        dc.setBrush(QColor(40, 150, 60));
        dc.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(13, 7.5), QPointF(3, 13)}));
        break;
    case 4: // password
        dc.setPen(QPen(QColor(120, 100, 40), 1.6));
        dc.setBrush(Qt::NoBrush);
        dc.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        dc.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7));
        dc.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7));
        dc.setPen(QPen(QColor(150, 110, 20), 1));
        dc.setBrush(QColor(240, 190, 60));
        // Drawn after the legs, which reach down to 7, so that the body's top edge at 6.5 covers
        // their ends.
        dc.drawRect(QRectF(2.5, 6.5, 11, 7));
        break;
    case 5: // cut
        dc.setPen(QPen(kInk, 1.3));
        dc.setBrush(Qt::NoBrush);
        dc.drawLine(QPointF(4, 1), QPointF(10, 10));
        dc.drawLine(QPointF(12, 1), QPointF(6, 10));
        dc.drawEllipse(QRectF(2, 9.5, 4, 4));
        dc.drawEllipse(QRectF(10, 9.5, 4, 4));
        break;
    case 6: // copy
        Page(dc, QRectF(1.5, 1.5, 8, 9));
        Page(dc, QRectF(6.5, 4.5, 8, 9));
        break;
    case 7: // paste
        dc.setPen(QPen(QColor(110, 70, 30), 1));
        dc.setBrush(QColor(190, 140, 80));
        dc.drawRect(QRectF(1.5, 2.5, 10, 11));
        dc.setBrush(QColor(200, 200, 200));
        dc.drawRect(QRectF(4.5, 1.5, 4, 2));
        Page(dc, QRectF(7.5, 5.5, 7, 8));
        break;
    case 8: // print
        // The order makes the stack: the sheet at the back ends where the printer's body begins,
        // and the front sheet is painted over the body's lower edge. That one is only 3 high, so
        // its cut corner takes up the whole right side.
        Page(dc, QRectF(4.5, 1.5, 7, 5));
        dc.setPen(QPen(kInk, 1));
        dc.setBrush(QColor(170, 170, 180));
        dc.drawRect(QRectF(1.5, 6.5, 13, 5));
        Page(dc, QRectF(4.5, 10.5, 7, 3));
        break;
    case 9: { // preview: candles
        dc.setRenderHint(QPainter::Antialiasing, false);
        const int heights[] = {5, 8, 4, 9};
        for (int i = 0; i < 4; ++i) {
            const QColor c = i % 2 == 0 ? QColor(210, 40, 40) : QColor(30, 150, 60);
            dc.setPen(c);
            // The wick goes two pixels beyond the body at both ends. For the first candle, of
            // height 5, it covers rows 6 to 13 and the body rows 8 to 11. The bodies are 3 wide at
            // a step of 4, so the last one ends at column 15.
            dc.drawLine(2 + i * 4, 13 - heights[i] - 2, 2 + i * 4, 13);
            dc.fillRect(QRect(1 + i * 4, 13 - heights[i], 3, heights[i] - 1), c);
        }
        break;
    }
    case 10: // symbol picker
        dc.setPen(QPen(QColor(160, 120, 0), 1));
        dc.setBrush(QColor(255, 210, 40));
        dc.drawEllipse(QRectF(1.5, 1, 13, 13));
        dc.setBrush(kInk);
        dc.setPen(Qt::NoPen);
        dc.drawEllipse(QRectF(5, 4.5, 2, 2.5));
        dc.drawEllipse(QRectF(9, 4.5, 2, 2.5));
        dc.setPen(QPen(kInk, 1.2));
        dc.setBrush(Qt::NoBrush);
        // From 200 degrees through 140 more to 340, which is the bottom of the oval and gives a
        // smile.
        dc.drawArc(QRectF(4.5, 5, 7, 6), 200 * 16, 140 * 16);
        break;
    case 11:
        Glyph(dc, u"//"_s, QColor(0, 150, 0), 12);
        break;
    case 12:
        Glyph(dc, u"/*"_s, QColor(0, 150, 0), 12);
        break;
    case 13:
        Glyph(dc, u"/*"_s, QColor(0, 150, 0), 12);
        // The stroke comes after the text so that it crosses out the same sign that button 12
        // shows.
        dc.setPen(QPen(QColor(210, 40, 40), 1.6));
        dc.drawLine(QPointF(2, 13), QPointF(14, 2));
        break;
    case 14: // script list
        dc.setRenderHint(QPainter::Antialiasing, false);
        // Rows start at y 2, 5, 8 and 11, each 2 high with one empty row between; without
        // antialiasing they stay sharp.
        for (int row = 0; row < 4; ++row) {
            dc.fillRect(QRect(2, 2 + row * 3, 2, 2), QColor(28, 78, 138));
            dc.fillRect(QRect(5, 2 + row * 3, 9, 2), kInk);
        }
        break;
    case 15:
        Glyph(dc, u"{}"_s, QColor(28, 78, 138), 13);
        break;
    case 16: // about
        dc.setPen(Qt::NoPen);
        dc.setBrush(QColor(28, 110, 200));
        dc.drawEllipse(QRectF(1.5, 1, 13, 13));
        Glyph(dc, u"?"_s, Qt::white, 11);
        break;
    case 17: // optimise
        dc.setPen(QPen(QColor(30, 150, 60), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        dc.setBrush(Qt::NoBrush);
        dc.drawPolyline(QPolygonF({QPointF(1.5, 12), QPointF(5.5, 8), QPointF(8.5, 10), QPointF(13.5, 3.5)}));
        dc.setPen(Qt::NoPen);
        dc.setBrush(QColor(30, 150, 60));
        dc.drawPolygon(QPolygonF({QPointF(15, 1.5), QPointF(10, 2.5), QPointF(14, 6.5)}));
        break;
    default: // import
        dc.setPen(QPen(kInk, 1));
        dc.setBrush(QColor(210, 220, 235));
        dc.drawRect(QRectF(1.5, 8.5, 13, 5));
        dc.setPen(Qt::NoPen);
        dc.setBrush(QColor(28, 110, 200));
        dc.drawRect(QRectF(6.5, 1, 3, 6));
        // The arrowhead is painted over the tray and its tip reaches y 11, below the tray's upper
        // edge at 8.5, so it seems to drop in.
        dc.drawPolygon(QPolygonF({QPointF(3.5, 6), QPointF(12.5, 6), QPointF(8, 11)}));
        break;
    }
}

// Toolbar 129: its nineteen buttons side by side.
QImage ToolBar() {
    // Must equal the cases of ToolButton, 0 to 17 and the default; the place in the strip is the
    // index passed there.
    constexpr int kButtons = 19;
    QImage image(kW * kButtons, kH, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    for (int i = 0; i < kButtons; ++i) {
        // Without save and restore the offsets would add up: button 3 belongs at x 48, but would
        // land at 0 + 16 + 32 + 48 = 96.
        dc.save();
        dc.translate(i * kW, 0);
        ToolButton(dc, i);
        dc.restore();
    }
    return image;
}

// The class view's seven images (bitmap 323) on the mask colour, pure red.
QImage ClassViewImages() {
    QImage image(kW * 7, kH, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing, false);
    const QColor colours[] = {QColor(28, 78, 138),  QColor(90, 90, 160),  QColor(140, 60, 150),
                              QColor(120, 40, 160), QColor(40, 130, 140), QColor(70, 120, 60),
                              QColor(150, 110, 20)};
    for (int i = 0; i < 7; ++i) {
        // Restoring undoes both the shift to the cell and the antialiasing that the diamond turns
        // on for itself.
        dc.save();
        dc.translate(i * kW, 0);
        if (i == 0) { // a category or group: a closed book
            dc.fillRect(QRect(3, 2, 10, 11), colours[0]);
            dc.fillRect(QRect(5, 3, 7, 9), QColor(235, 240, 250));
            dc.fillRect(QRect(3, 2, 2, 11), colours[0].darker(130));
        } else if (i == 3) { // a keyword: a diamond
            dc.setRenderHint(QPainter::Antialiasing, true);
            dc.setPen(QPen(colours[3].darker(140), 1));
            dc.setBrush(colours[3]);
            dc.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(13.5, 7.5), QPointF(8, 13), QPointF(2.5, 7.5)}));
        } else {
            // The remaining five kinds share one block of 8 by 7 and are told apart by colour
            // alone.
            dc.fillRect(QRect(4, 4, 8, 7), colours[i]);
        }
        dc.restore();
    }
    return image;
}

// The editor's frame icon (127): a page of script with the bow.
QImage FrameIcon() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(QPen(QColor(28, 78, 138), 2));
    dc.setBrush(Qt::white);
    dc.drawRoundedRect(QRectF(5, 2, 22, 28), 2, 2);
    dc.setPen(QPen(QColor(0, 150, 0), 2, Qt::SolidLine, Qt::RoundCap));
    // Draws three lines, at y 9, 14 and 19; the one at 14 is shorter, to look like text.
    for (int y = 9; y <= 23; y += 5)
        dc.drawLine(QPointF(10, y), QPointF(y == 14 ? 18 : 22, y));
    return image;
}

} // namespace editor_pictures

int main(int argc, char** argv) {
    // Has to precede the application object, which picks its platform when constructed. With the
    // offscreen one the tool runs without a display, while text can still be drawn.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ui::Font_InstallTable();
    // Checked after the application is built because Qt removes the options it recognizes from
    // argc and argv. Wrong usage exits with 2, a failed folder or file with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gallery_resources <resource folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds for a folder that already exists, so the tool can be run again over
    // earlier results.
    if (!QDir().mkpath(root + u"/image"_s) || !QDir().mkpath(root + u"/sound"_s)) return 1;
    // This chain stops at its first failure and skips the pictures after it, but the later groups
    // are still tried.
    bool ok = CheckedMark().save(root + u"/image/309.png"_s) && Logo().save(root + u"/image/162.png"_s) &&
              ContractSearchMark().save(root + u"/image/4601.png"_s) &&
              AboutEmblem().save(root + u"/image/330.png"_s);
    const QString editorImages = root + u"/image/Scribwell/"_s;
    // The earlier result stands last, so a failure above does not keep the editor's pictures from
    // being written, and it is still carried on.
    ok = QDir().mkpath(editorImages) && editor_pictures::ToolBar().save(editorImages + u"129.png"_s) &&
         editor_pictures::ClassViewImages().save(editorImages + u"323.png"_s) &&
         editor_pictures::FrameIcon().save(editorImages + u"127.png"_s) && ok;
    // Saving comes before the test of ok, so one failed file does not stop the others, yet a
    // single failure makes the exit code 1. The loops below work the same way.
    for (const Face& face : OrderBoxPictures())
        ok = face.image.save(root + u"/image/"_s + QString::number(face.id) + u".png"_s) && ok;
    for (const Face& face : ButtonFaces())
        ok = face.image.save(root + u"/image/"_s + QString::number(face.id) + u".png"_s) && ok;
    for (const Sound& sound : Sounds())
        ok = WriteWav(root + u"/sound/"_s + QString::fromUtf16(sound.file), Synthesize(sound.notes)) && ok;
    return ok ? 0 : 1;
}
