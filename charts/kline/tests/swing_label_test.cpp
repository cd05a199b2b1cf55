#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <vector>

#include "charts/kline/graph_paint.h"
#include "charts/kline/series_geometry.h"
#include "charts/kline/stock_graph.h"
#include "charts/kline/tests/chart_fixture.h"
#include "charts/kline/tests/installed_chart_test.h"
#include "ui/font.h"
#include "ui/gdi.h"

using namespace Qt::StringLiterals;

namespace {

// A paint device that keeps every text drawn on it with its baseline's start; all else is
// dropped.
class TextRecorder : public QPaintDevice {
public:
    struct Drawn {
        QString text;
        QPointF baseline;
    };

    TextRecorder(int width, int height) : width_(width), height_(height), engine_(this) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<Drawn> texts;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmWidthMM:
            return width_ * 254 / 960;
        case PdmHeightMM:
            return height_ * 254 / 960;
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            owner_->texts.push_back({item.text(), p});
        }

    private:
        TextRecorder* owner_;
    };

    int width_;
    int height_;
    mutable Engine engine_;
};

struct Label {
    QString text;
    int left = 0;
    int top = 0;
    bool operator==(const Label&) const = default;
};

void PrintTo(const Label& l, std::ostream* os) {
    *os << l.text.toStdString() << " at (" << l.left << ", " << l.top << ")";
}

class SwingLabelsDrawn : public InstalledChartTest {
protected:
    // Mid prices rise by 2 a bar to a flat top at bars 10-11, fall to a flat bottom at bars
    // 22-23, rise to a single peak at bar 33 and fall to the last bar, 39; every bar spans the
    // mid price -3 to +3. At a bar width of 12 the window is 8 bars, so the swings are the highs
    // of 10, 11 (3523.0) and 33 (3521.0) and the lows of 0 (3497.0), 22, 23 (3495.0) and of the
    // last bar (3503.0).
    static std::vector<BarRecord> Bars() {
        std::vector<BarRecord> bars(40);
        for (int i = 0; i < 40; ++i) {
            double mid = 0;
            if (i <= 11)
                mid = 3500 + 2 * std::min(i, 10);
            else if (i <= 23)
                mid = 3520 - 2 * (std::min(i, 22) - 11);
            else if (i <= 33)
                mid = 3498 + 2 * (i - 23);
            else
                mid = 3518 - 2 * (i - 33);
            BarRecord& b = bars[i];
            BarRecord_SetCode(b, "IF2403");
            b.time = chart_fixture::MorningOf20240301() + 60.0 * i;
            b.open = mid - 1;
            b.close = mid + 1;
            b.high = mid + 3;
            b.low = mid - 3;
            b.volume = 100;
            b.openInterest = 50000;
        }
        return bars;
    }

    void SetUp() override {
        bars = Bars();
        Pm_SetText(kline.name, kKlineEntry);
        IndicatorOutput out = chart_fixture::Output(kKlineEntry, kStyleKline, -1);
        out.kline = &bars;
        kline.AddOutput(out);
    }

    // The price texts drawn inside the main area, with their cells' top left corners.
    static std::vector<Label> DrawnLabels(CStockGraph& g, int width, int height) {
        TextRecorder recorder(width, height);
        {
            QPainter dc(&recorder);
            StockGraph_Paint(g, dc, {0, 0, width, height});
        }
        const int ascent = ui::Gdi_TextCell(ui::Font_Point(100, u"宋体"_s)).ascent;
        const QRegularExpression price(u"^\\d+\\.\\d$"_s);
        std::vector<Label> labels;
        for (const TextRecorder::Drawn& d : recorder.texts) {
            const Label l{d.text, qRound(d.baseline.x()), qRound(d.baseline.y()) - ascent};
            if (price.match(l.text).hasMatch() && l.left > g.mainArea.left && l.left < g.mainArea.right &&
                l.top > g.mainArea.top && l.top < g.mainArea.bottom)
                labels.push_back(l);
        }
        return labels;
    }

    std::vector<BarRecord> bars;
    IndicatorInfo kline;
};

TEST_F(SwingLabelsDrawn, EqualNeighboursShareOneLabel) {
    const int width = 700;
    const int height = 400;
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted axis" : "upright axis");
        CStockGraph g;
        g.barWidth = 12;
        g.invertedAxis = inverted;
        g.klineIndicators = {&kline};
        QImage image(width, height, QImage::Format_RGB32);
        {
            QPainter dc(&image);
            StockGraph_Paint(g, dc, {0, 0, width, height});
        }
        ASSERT_TRUE(image.save(QString::fromUtf8(SUITE_OUT_DIR) +
                               (inverted ? u"/swing_labels_inverted.png"_s : u"/swing_labels.png"_s)));
        ASSERT_LE(g.firstVisible, 0);
        ASSERT_EQ(g.lastVisible, 39);

        // Both bars of an equal pair are swings for whatever reads them.
        const std::vector<SwingLabel> swings = {{0, false},  {10, true}, {11, true}, {22, false},
                                                {23, false}, {33, true}, {39, false}};
        EXPECT_EQ(Series_SwingLabels(g, g.seriesCache.Bars(bars, BarField::High),
                                     g.seriesCache.Bars(bars, BarField::Low), 0, 39, 8),
                  swings);

        // The later bar of each equal pair gives up its label; the rest keep theirs, centred on
        // their bars, a high's text ending on the high and a low's starting on the low (the other
        // way round on the inverted axis). One that would reach into the title line at the top
        // stands beside its bar, at its price, below that line.
        const QFontMetrics metrics(ui::Font_Point(100, u"宋体"_s));
        auto label = [&](int bar, bool high, double price, const QString& text) {
            const int y = g.ValueToY(0, price);
            const int top = high != inverted ? y - 14 : y;
            const int cell = ui::Gdi_TextCell(ui::Font_Point(100, u"宋体"_s)).height;
            const int titleBottom = g.mainArea.top + cell + 2;
            if (top < titleBottom)
                return Label{text, Series_Column(g, bar) + static_cast<int>(g.barWidth / 2) + 2,
                             std::max(titleBottom, y - cell / 2)};
            return Label{text, Series_Column(g, bar) - metrics.horizontalAdvance(text) / 2, top};
        };
        const std::vector<Label> expected = {
            label(0, false, 3497, u"3497.0"_s), label(10, true, 3523, u"3523.0"_s),
            label(22, false, 3495, u"3495.0"_s), label(33, true, 3521, u"3521.0"_s),
            label(39, false, 3503, u"3503.0"_s)};
        EXPECT_EQ(DrawnLabels(g, width, height), expected);
    }
}

} // namespace
