#include "ui/font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

const QStringList kSerifCjk = {u"Noto Serif CJK SC"_s, u"AR PL UMing CN"_s, u"Noto Sans CJK SC"_s,
                               u"WenQuanYi Micro Hei"_s};
const QStringList kSansCjk = {u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s, u"WenQuanYi Zen Hei"_s};
const QStringList kLatinSans = {u"DejaVu Sans"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s};
const QStringList kMono = {u"DejaVu Sans Mono"_s, u"Noto Sans Mono CJK SC"_s, u"WenQuanYi Micro Hei Mono"_s};

// Windows faces of the Parts and the families that stand in for them, best first.
const std::pair<QString, const QStringList*> kFaceTable[] = {
    {u"宋体"_s, &kSerifCjk},           {u"新宋体"_s, &kSerifCjk},
    {u"SimSun"_s, &kSerifCjk},         {u"NSimSun"_s, &kSerifCjk},
    {u"仿宋"_s, &kSerifCjk},           {u"仿宋体"_s, &kSerifCjk},
    {u"FangSong"_s, &kSerifCjk},       {u"黑体"_s, &kSansCjk},
    {u"SimHei"_s, &kSansCjk},          {u"微软雅黑"_s, &kSansCjk},
    {u"Microsoft YaHei"_s, &kSansCjk}, {u"Microsoft Sans Serif"_s, &kLatinSans},
    {u"MS Shell Dlg"_s, &kLatinSans},  {u"MS Shell Dlg 2"_s, &kLatinSans},
    {u"Tahoma"_s, &kLatinSans},        {u"Arial"_s, &kLatinSans},
    {u"Verdana"_s, &kLatinSans},       {u"Fixedsys"_s, &kMono},
    {u"Courier New"_s, &kMono},
};

const QStringList* CandidatesOf(const QString& face) {
    for (const auto& [name, candidates] : kFaceTable) {
        if (name.compare(face, Qt::CaseInsensitive) == 0) return candidates;
    }
    return nullptr;
}

} // namespace

QString Font_MapFace(const QString& face) {
    const QStringList* candidates = CandidatesOf(face);
    if (candidates == nullptr) return face;
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : *candidates) {
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return candidates->front();
}

void Font_InstallTable() {
    for (const auto& [name, candidates] : kFaceTable)
        QFont::insertSubstitutions(name, *candidates);
}

int Font_PointToPixels(int tenthsOfPoint) {
    return static_cast<int>(std::lround(tenthsOfPoint * 96.0 / 720.0));
}

QFont Font_FromLogFont(const LogFont& lf) {
    QFont font(Font_MapFace(lf.faceName.isEmpty() ? u"宋体"_s : lf.faceName));
    font.setPixelSize(lf.height == 0 ? 12 : std::abs(lf.height));
    font.setWeight(lf.weight >= 600 ? QFont::Bold : QFont::Normal);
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
    lf.faceName = font.family();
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

LogFont Font_DefaultGui() {
    return Font_LogFont(-12, u"宋体"_s);
}

QSize Font_TextExtent(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace ui
