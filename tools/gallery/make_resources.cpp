// Draws the suite's pictures and generates its order sounds into a resource folder:
//   gallery_resources <install-tree/resource>
// The results are kept in the repository; run it again after changing a drawing here.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ui/font.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kSampleRate = 16000;

// The contract picker's picture (bitmap 4601): a magnifier over the lines of a contract list.
QImage ContractSearchMark() {
    QImage image(55, 47, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(Qt::NoPen);
    dc.setBrush(QColor(236, 242, 250));
    dc.drawRoundedRect(QRectF(2, 4, 36, 40), 3, 3);
    dc.setPen(QPen(QColor(120, 150, 190), 2, Qt::SolidLine, Qt::RoundCap));
    for (int y = 13; y <= 37; y += 8)
        dc.drawLine(QPointF(8, y), QPointF(30, y));
    const QColor ink(28, 78, 138);
    dc.setPen(QPen(ink, 4));
    dc.setBrush(QColor(255, 255, 255, 150));
    dc.drawEllipse(QPointF(33, 19), 11, 11);
    dc.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
    dc.drawLine(QPointF(41, 27), QPointF(51, 40));
    return image;
}

// The mark of a checked menu item: a filled black square on a transparent ground.
QImage CheckedMark() {
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(QRect(2, 2, 9, 9), Qt::black);
    return image;
}

// The product logo: a drawn bow with its arrow and the name.
QImage Logo() {
    QImage image(120, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter dc(&image);
    dc.setRenderHint(QPainter::Antialiasing);
    const QColor ink(28, 78, 138);
    dc.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    dc.drawArc(QRectF(4, 3, 22, 30), 90 * 16, 180 * 16);
    dc.setPen(QPen(ink.lighter(160), 1));
    dc.drawLine(QPointF(15, 4), QPointF(15, 32));
    dc.setPen(QPen(QColor(196, 54, 40), 2, Qt::SolidLine, Qt::RoundCap));
    dc.drawLine(QPointF(6, 18), QPointF(32, 18));
    QPainterPath head;
    head.moveTo(36, 18);
    head.lineTo(30, 14);
    head.lineTo(30, 22);
    head.closeSubpath();
    dc.fillPath(head, QColor(196, 54, 40));
    dc.setPen(ink);
    dc.setFont(ui::Font_Point(160, u"黑体"_s));
    dc.drawText(QRect(40, 0, 80, 36), Qt::AlignVCenter | Qt::AlignLeft, u"雀弓"_s);
    return image;
}

// One note of a tone: frequency at its start and end (a sweep when they differ), and length.
struct Note {
    double startHz;
    double endHz;
    int ms;
};

std::vector<std::int16_t> Synthesize(const std::vector<Note>& notes) {
    std::vector<std::int16_t> samples;
    for (const Note& note : notes) {
        const int count = kSampleRate * note.ms / 1000;
        const int fade = std::min(count / 4, kSampleRate / 200);
        double phase = 0;
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / count;
            const double hz = note.startHz + (note.endHz - note.startHz) * t;
            phase += 2 * M_PI * hz / kSampleRate;
            const double envelope =
                std::min({1.0, double(i) / std::max(1, fade), double(count - i) / std::max(1, fade)});
            const double value =
                note.startHz > 0 ? 0.45 * envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase)) : 0;
            samples.push_back(static_cast<std::int16_t>(value * 32767 / 1.25));
        }
    }
    return samples;
}

void PutLittle(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM WAV file.
bool WriteWav(const QString& path, const std::vector<std::int16_t>& samples) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray out;
    out.append("RIFF");
    PutLittle(out, 36 + dataBytes, 4);
    out.append("WAVEfmt ");
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2); // PCM
    PutLittle(out, 1, 2); // mono
    PutLittle(out, kSampleRate, 4);
    PutLittle(out, kSampleRate * 2, 4);
    PutLittle(out, 2, 2);
    PutLittle(out, 16, 2);
    out.append("data");
    PutLittle(out, dataBytes, 4);
    for (const std::int16_t s : samples)
        PutLittle(out, static_cast<std::uint16_t>(s), 2);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

struct Sound {
    const char16_t* file;
    std::vector<Note> notes;
};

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ui::Font_InstallTable();
    if (argc != 2) {
        std::fprintf(stderr, "usage: gallery_resources <resource folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(root + u"/image"_s) || !QDir().mkpath(root + u"/sound"_s)) return 1;
    bool ok = CheckedMark().save(root + u"/image/309.png"_s) && Logo().save(root + u"/image/162.png"_s) &&
              ContractSearchMark().save(root + u"/image/4601.png"_s);
    for (const Sound& sound : Sounds())
        ok = WriteWav(root + u"/sound/"_s + QString::fromUtf16(sound.file), Synthesize(sound.notes)) && ok;
    return ok ? 0 : 1;
}
