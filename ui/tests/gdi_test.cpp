#include <QImage>
#include <QPainter>

#include "ui/font.h"
#include "ui/gdi.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// Rows of `image` holding ink (darker than mid grey), first and last; -1 when none.
std::pair<int, int> InkRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

QImage Blank() {
    QImage image(160, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

class GdiTest : public UiTest {};

TEST_F(GdiTest, TextSitsInTheCellThePartsCountWith) {
    struct Case {
        int tenthsOfPoint; // the Parts' CreatePointFont sizes
        int cell;          // SimSun's cell at 96 dpi
    };
    for (const Case c : {Case{90, 12}, Case{93, 12}, Case{100, 13}, Case{110, 15}}) {
        const QFont font = Font_Point(c.tenthsOfPoint, u"宋体"_s);
        EXPECT_EQ(Gdi_TextCell(font).height, c.cell);
        EXPECT_EQ(Gdi_TextExtent(font, u"开盘"_s).height(), c.cell);

        // A swing-high label: its bottom on y = 40, drawn at y - 14.
        QImage image = Blank();
        {
            QPainter dc(&image);
            dc.setFont(font);
            dc.setPen(Qt::black);
            Gdi_TextOut(dc, 4, 40 - 14, u"最高3521.0"_s);
        }
        const auto [top, bottom] = InkRows(image);
        EXPECT_GE(top, 40 - 14) << c.tenthsOfPoint; // not cut above its cell
        EXPECT_LE(bottom, 40 - 14 + c.cell - 1) << c.tenthsOfPoint; // not below it: clear of y
    }
}

TEST_F(GdiTest, OpaqueTextFillsItsCellAndNothingAroundIt) {
    // A chart label sits on a grid line just below its cell; the background must not cover it.
    const QFont font = Font_Point(100, u"宋体"_s);
    const int cell = Gdi_TextCell(font).height;
    const int width = Gdi_TextExtent(font, u"最高3521.0"_s).width();
    QImage image = Blank();
    {
        QPainter dc(&image);
        dc.setFont(font);
        dc.setPen(Qt::black);
        dc.setBackgroundMode(Qt::OpaqueMode);
        dc.setBackground(QColor(255, 0, 0));
        Gdi_TextOut(dc, 4, 20, u"最高3521.0"_s);
        EXPECT_EQ(dc.backgroundMode(), Qt::OpaqueMode); // given back
    }
    int filled = 0;
    for (int x = 0; x < image.width(); ++x) {
        EXPECT_EQ(image.pixelColor(x, 19), QColor(Qt::white)) << x;
        EXPECT_EQ(image.pixelColor(x, 20 + cell), QColor(Qt::white)) << x;
        filled += image.pixelColor(x, 20) == QColor(255, 0, 0) ? 1 : 0;
    }
    EXPECT_GE(filled, width / 2); // the cell's top row is background where no glyph inks it
    EXPECT_EQ(image.pixelColor(4 + width, 25), QColor(Qt::white));
}

TEST_F(GdiTest, RowsOfTwelvePixelsHoldTheirTextWhole) {
    const QFont font = Font_FromLogFont(Font_DefaultGui());
    QImage image = Blank();
    {
        QPainter dc(&image);
        dc.setFont(font);
        dc.setPen(Qt::black);
        for (int row = 0; row < 3; ++row)
            Gdi_DrawText(dc, QRect(2, 10 + 12 * row, 150, 12), u"交易此合约 加入自选"_s, DT_VCENTER | DT_SINGLELINE);
    }
    // Clipped to their rows, three rows leave ink in every one of them and none outside.
    const auto [top, bottom] = InkRows(image);
    EXPECT_GE(top, 10);
    EXPECT_LE(bottom, 10 + 36 - 1);
    for (int row = 0; row < 3; ++row) {
        const auto [rowTop, rowBottom] = InkRows(image.copy(0, 10 + 12 * row, 160, 12));
        EXPECT_LE(rowTop, 1) << row;      // the glyphs start at the row's top
        EXPECT_GE(rowBottom, 9) << row;   // and fill it, not cut short
    }
}

TEST_F(GdiTest, SmallTextIsDrawnWithBlackPixelsOnly) {
    QImage image = Blank();
    {
        QPainter dc(&image);
        dc.setFont(Font_Point(90, u"宋体"_s));
        dc.setPen(Qt::black);
        Gdi_TextOut(dc, 2, 2, u"画线下单 持仓"_s);
    }
    int ink = 0;
    int grey = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            ink += g < 250 ? 1 : 0;
            grey += g > 10 && g < 245 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 100);
    EXPECT_EQ(grey, 0); // crisp: no smoothing at 12 pixels
}

TEST_F(GdiTest, LinesAndFramesAreWholeSharpPixels) {
    QImage image = Blank();
    {
        QPainter dc(&image);
        dc.setRenderHint(QPainter::Antialiasing, true); // as a curve painter leaves it
        dc.setPen(QColor(0, 0, 0));
        Gdi_Line(dc, 10, 5, 20, 5); // LineTo leaves the end point out
        Gdi_Frame(dc, QRect(30, 10, 145 - 120, 14), QColor(0, 0, 0));
        EXPECT_TRUE(dc.testRenderHint(QPainter::Antialiasing)); // given back
    }
    for (int x = 10; x < 20; ++x)
        EXPECT_EQ(image.pixelColor(x, 5), QColor(0, 0, 0)) << x;
    EXPECT_EQ(image.pixelColor(20, 5), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(10, 4), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(10, 6), QColor(255, 255, 255));
    // The frame: its border inside the rectangle, one pixel, the inside untouched.
    EXPECT_EQ(image.pixelColor(30, 10), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(54, 23), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(55, 23), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(31, 11), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(30, 24), QColor(255, 255, 255));
}

} // namespace
