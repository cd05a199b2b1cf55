#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace ui {

// The fields of a Windows LOGFONT that the suite's windows use.
struct LogFont {
    int height = 0;   // lfHeight in pixels: > 0 cell height, < 0 character height, 0 the default
    int weight = 400; // FW_NORMAL 400, FW_BOLD 700
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 1; // DEFAULT_CHARSET
    QString faceName;
};

inline constexpr int kFontWeightNormal = 400;
inline constexpr int kFontWeightBold = 700;

// A LOGFONT of a height and face, the other fields at their defaults (DEFAULT_CHARSET).
LogFont Font_LogFont(int height, const QString& face);

// The installed family that stands in for a Windows face at a pixel size: up to 18 px the bitmap
// face WenQuanYi Zen Hei Sharp (drawn without antialiasing), above it Noto Sans CJK SC; the face
// itself when it is no Windows face.
QString Font_MapFace(const QString& face, int pixelSize = 12);

// Registers the outline stand-ins with QFont so that fonts named by Windows faces resolve
// anywhere; fonts made with Font_FromLogFont or Font_Point also get the crisp small sizes.
// The application object calls it once.
void Font_InstallTable();

// The font a LOGFONT describes. The Parts' layouts assume SimSun, whose cell height equals its
// em size, so |height| is taken as the pixel size whatever its sign. Up to 16 px a regular font of
// the bitmap face draws its Latin from a crisp outline face, whose line height is not the cell:
// lay out by Gdi_TextCell.
QFont Font_FromLogFont(const LogFont& lf);
LogFont Font_ToLogFont(const QFont& font);

// CreatePointFont: a size in tenths of a point at the fixed 96 dots per inch of the Parts.
QFont Font_Point(int tenthsOfPoint, const QString& face);
int Font_PointToPixels(int tenthsOfPoint);
// A font for times and prices that nothing lays out by its cell (a clock, a button's caption):
// where the bitmap strikes put ':' and '.' against the next digit (10 and 13-15 px, and bold)
// the outline face instead, at the same pixel size and weight; any other font as it is.
QFont Font_Clear(QFont font);

// DEFAULT_GUI_FONT of a Chinese Windows: "宋体", 12 pixels.
LogFont Font_DefaultGui();

} // namespace ui
