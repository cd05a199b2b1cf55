#include "ui/font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Measured at 12-14 px (the Parts' 9-10.5 point texts): the bitmap strikes of WenQuanYi Zen Hei
// Sharp give one-pixel black strokes like SimSun on Windows, where every outline face (Noto
// Sans/Serif CJK, WenQuanYi Micro Hei, AR PL UMing) comes out grey and soft. The strikes end at
// 18 px; above that the smoothed outlines of Noto Sans CJK read best.
const QString kBitmapFace = u"WenQuanYi Zen Hei Sharp"_s;
constexpr int kLargestBitmapPixels = 18;
// Measured: these strikes draw "10:00:00" as "10 :00 :00" and "3.5" as "3 .5".
constexpr int kGluedPunctuationPixels[] = {10, 13, 14, 15};
const QStringList kTextSmall = {kBitmapFace, u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s};
const QStringList kTextLarge = {u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s, u"WenQuanYi Zen Hei"_s};
const QStringList kMono = {u"DejaVu Sans Mono"_s, u"Noto Sans Mono CJK SC"_s, u"WenQuanYi Zen Hei Mono"_s};

// Measured from the ink columns of "3000.00" and "10:00:00": the strikes' Latin glyphs are off, and no
// hinting preference mends them (full hinting reshapes the Chinese too). At 12-16 px a digit leaves 2
// blank columns on its right and '.' and ':' sit at the right of their advance, so 3 or 4 blank columns
// come before them and 1 or none after ("3000 .00", "10 :00"); at 9-11 px the digits touch. DejaVu
// Sans Condensed in front (it has no CJK, so every Chinese glyph stays the strikes') puts them at the
// digits' own spacing at 9-14 px and at most a column looser at 15-16, its digits no wider than the
// strikes'. At 17-18 px the strikes are sound or nearly so; bold keeps them, as every bold Latin face
// draws wider than their emboldened digits.
const QString kLatinFace = u"DejaVu Sans Condensed"_s;
constexpr int kLargestLatinPixels = 16;

// Windows faces of the Parts. A Chinese Windows shows the Latin dialog faces with SimSun's
// Chinese too, so they share its stand-ins.
const QString kTextFaces[] = {
    u"宋体"_s,         u"新宋体"_s,         u"SimSun"_s,          u"NSimSun"_s,
    u"仿宋"_s,         u"仿宋体"_s,         u"FangSong"_s,        u"黑体"_s,
    u"SimHei"_s,       u"微软雅黑"_s,       u"Microsoft YaHei"_s, u"Microsoft Sans Serif"_s,
    u"MS Shell Dlg"_s, u"MS Shell Dlg 2"_s, u"Tahoma"_s,          u"Arial"_s,
    u"Verdana"_s};
const QString kMonoFaces[] = {u"Fixedsys"_s, u"Courier New"_s};

const QStringList* CandidatesOf(const QString& face, int pixelSize) {
    for (const QString& name : kTextFaces) {
        if (name.compare(face, Qt::CaseInsensitive) == 0)
            return pixelSize <= kLargestBitmapPixels ? &kTextSmall : &kTextLarge;
    }
    for (const QString& name : kMonoFaces) {
        if (name.compare(face, Qt::CaseInsensitive) == 0) return &kMono;
    }
    return nullptr;
}

} // namespace

QString Font_MapFace(const QString& face, int pixelSize) {
    const QStringList* candidates = CandidatesOf(face, pixelSize);
    if (candidates == nullptr) return face;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : *candidates) {
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return candidates->front();
}

void Font_InstallTable() {
    for (const QString& name : kTextFaces)
        QFont::insertSubstitutions(name, kTextLarge);
    for (const QString& name : kMonoFaces)
        QFont::insertSubstitutions(name, kMono);
}

int Font_PointToPixels(int tenthsOfPoint) {
    return static_cast<int>(std::lround(tenthsOfPoint * 96.0 / 720.0));
}

QFont Font_FromLogFont(const LogFont& lf) {
    const int pixels = lf.height == 0 ? 12 : std::abs(lf.height);
    QFont font(Font_MapFace(lf.faceName.isEmpty() ? u"宋体"_s : lf.faceName, pixels));
    font.setPixelSize(pixels);
    font.setWeight(lf.weight >= 600 ? QFont::Bold : QFont::Normal);
    if (font.family() == kBitmapFace) {
        // The bitmap strikes are used only without antialiasing.
        font.setStyleStrategy(QFont::NoAntialias);
        if (!font.bold() && pixels <= kLargestLatinPixels &&
            QFontDatabase::families().contains(kLatinFace, Qt::CaseInsensitive))
            font.setFamilies({kLatinFace, kBitmapFace});
    }
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    return font;
}

LogFont Font_ToLogFont(const QFont& font) {
    LogFont lf;
    lf.height = font.pixelSize() > 0 ? -font.pixelSize()
                                     : -Font_PointToPixels(static_cast<int>(font.pointSizeF() * 10));
    lf.weight = font.bold() ? kFontWeightBold : kFontWeightNormal;
    lf.italic = font.italic();
    lf.underline = font.underline();
    lf.strikeOut = font.strikeOut();
    // The Latin stand-in in front of the strikes is this table's own choice, not the face.
    lf.faceName = font.families().contains(kBitmapFace) ? kBitmapFace : font.family();
    return lf;
}

LogFont Font_LogFont(int height, const QString& face) {
    LogFont lf;
    lf.height = height;
    lf.faceName = face;
    return lf;
}

QFont Font_Point(int tenthsOfPoint, const QString& face) {
    return Font_FromLogFont(Font_LogFont(-Font_PointToPixels(tenthsOfPoint), face));
}

QFont Font_Clear(QFont font) {
    const int pixels = font.pixelSize();
    // A bold strike is the regular one drawn again a pixel to the right: it glues them at any size.
    const bool glued =
        font.bold() || std::find(std::begin(kGluedPunctuationPixels), std::end(kGluedPunctuationPixels),
                                 pixels) != std::end(kGluedPunctuationPixels);
    if (font.family() != kBitmapFace || !glued) return font;
    font.setFamily(Font_MapFace(u"宋体"_s, kLargestBitmapPixels + 1));
    font.setPixelSize(pixels);
    font.setStyleStrategy(QFont::PreferDefault);
    return font;
}

LogFont Font_DefaultGui() {
    return Font_LogFont(-12, u"宋体"_s);
}

} // namespace ui
