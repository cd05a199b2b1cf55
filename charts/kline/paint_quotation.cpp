/*
 * Draws the quotation panel at the right of the client area from the recent ticks.
 * Quotation_Layout decides from the height which sections fit, and they are drawn from top to
 * bottom: title, ask and bid rows, the table of fields, then the tick list. Values are differences
 * or colours taken against the previous tick or the previous settlement, so fewer than two ticks
 * leave only frames and labels. Sections meet at fixed heights, so a change to one row height or
 * frame affects the sections below it.
 */
#include <cmath>
#include <cstdio>
#include <ctime>

#include "charts/kline/paint_context.h"
#include "charts/kline/quotation.h"
#include "ui/font.h"
#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace {

// The height of a table row and of a tick row; the fixed numbers 162, 255 and 256 below follow
// from seven such rows.
constexpr int kRow = 23;

QString Number(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

// Treats amounts under 0.0001 as zero; the table uses it to show "--" and to avoid dividing by a
// zero settlement.
bool IsZero(double value) {
    return std::fabs(value) < 0.0001;
}

} // namespace

void GraphPainter::DrawQuotation(const ChartRect& client) {
    const int width = g.panelWidth;
    const int x0 = client.right - width;
    const int half = width / 2;
    const QuotationLayout layout = Quotation_Layout(client.top, client.bottom);
    // A local vector, so newest and previous can point into it until the function ends, whatever
    // ticks arrive meanwhile.
    const std::vector<TickRecord> ticks = g.recentTicks.Snapshot();
    // Two ticks are the minimum because the current volume is the newest tick's total less the one
    // before.
    const bool quoted = ticks.size() >= 2;
    const TickRecord* newest = quoted ? &ticks.back() : nullptr;
    const TickRecord* previous = quoted ? &ticks[ticks.size() - 2] : nullptr;
    const QFont title = ui::Font_Point(180, u"宋体"_s);
    const QFont large = ui::Font_Point(160, u"宋体"_s);
    const QFont small = ui::Font_Point(110, u"宋体"_s);
    // Values are right-aligned: their text ends 4 pixels left of the edge named.
    auto rightAligned = [&](int edge, int y, const QString& text, ui::ColorRef color) {
        // The width is that of the current font, so the caller sets the font first.
        Text(edge - 4 - TextWidth(text), y, text, color);
    };
    auto priceColor = [&](double price, double reference) { return price >= reference ? c.m_up : c.m_dowm; };

    Fill({x0, client.top, client.right, client.bottom}, c.m_bk);
    SetPen(c.m_gridRect);
    Line(x0, client.top, x0, client.bottom - 1);
    if (layout.title) {
        SetFont(title);
        // Only the part of the name before the first space is shown, as the code begins at the
        // middle of the panel.
        const QString name = ui::Text_FromGbk(g.contractName).section(u' ', 0, 0);
        Text(x0 + 2, 5, name, c.m_text1);
        Text(x0 + half + 2, 5, ui::Text_FromGbk(g.contractCode), c.m_text1);
    }
    auto bookRow = [&](int top, const QString& label, double price, double volume) {
        // A frame of 31 pixels from 35 has its last row at 65, where the bid frame begins, so the
        // two share one border line.
        Frame({x0, top, x0 + width, top + 31}, c.m_gridRect);
        SetFont(small);
        Text(x0 + 1, top + 8, label, c.m_text2);
        // Also protects newest, which is null without two ticks.
        if (!quoted) return;
        SetFont(large);
        Text(x0 + 50, top + 3, PriceText(price), priceColor(price, newest->preSettlement));
        Text(x0 + 155, top + 3, Number("%0.0f", volume), c.m_text1);
    };
    // The zeros only fill the arguments; without quotes bookRow returns before it uses them.
    if (layout.askRow)
        bookRow(35, u"卖出"_s, quoted ? newest->askPrice[0] : 0, quoted ? newest->askVolume[0] : 0);
    if (layout.bidRow)
        bookRow(65, u"买入"_s, quoted ? newest->bidPrice[0] : 0, quoted ? newest->bidVolume[0] : 0);
    if (layout.fieldRows <= 0) return;

    const int rows = layout.fieldRows;
    // Seven rows give 7 * 23 + 1 = 162 pixels, so the frame's last line lies at 256, where the
    // tick list's frame starts. Five rows without a list give 116.
    Frame({x0, 95, x0 + width, 95 + (layout.tickList ? 162 : rows * kRow + 1)}, c.m_gridRect);
    SetPen(c.m_gridRect);
    Line(x0 + half, 95, x0 + half, layout.tickList ? 255 : 95 + rows * kRow - 1);
    SetFont(small);
    static const char16_t* const leftLabels[] = {u"最新", u"涨跌", u"涨幅", u"总手",
                                                 u"现手", u"持仓", u"日增"};
    static const char16_t* const rightLabels[] = {u"昨收", u"昨结", u"开盘", u"最高",
                                                  u"最低", u"涨停", u"跌停"};
    // The label tables and the cells below have seven entries, so fieldRows must not exceed 7.
    for (int r = 0; r < rows; ++r) {
        const int y = 100 + kRow * r;
        Text(x0 + 1, y, QString::fromUtf16(leftLabels[r]), c.m_text2);
        Text(x0 + half + 2, y, QString::fromUtf16(rightLabels[r]), c.m_text2);
    }
    if (!quoted) return;
    const TickRecord& t = *newest;
    const double settle = t.preSettlement;
    const bool noSettle = IsZero(settle);
    const ui::ColorRef lastColor = priceColor(t.last, settle);
    const QString none = u"--"_s;
    struct Cell {
        QString left;
        ui::ColorRef leftColor;
        QString right;
        ui::ColorRef rightColor;
    };
    // All seven rows are built, then as many as fit are drawn. With a settlement of 3000, a last
    // price of 3060 shows 60 and 2.00%; 2940 shows -60 and also 2.00%, since the percentage has no
    // sign and the colour tells the direction. Without a settlement "--" replaces the change, the
    // percentage and the settlement itself.
    const Cell cells[7] = {
        {PriceText(t.last), lastColor, IsZero(t.preClose) ? none : PriceText(t.preClose), lastColor},
        {noSettle ? none : PriceText(t.last - settle), lastColor, noSettle ? none : PriceText(settle),
         lastColor},
        {noSettle ? none : Number("%0.2f%%", std::fabs(t.last - settle) * 100 / settle), lastColor,
         noSettle ? none : PriceText(t.openPrice), priceColor(t.openPrice, settle)},
        {Number("%0.0f", t.volume), c.m_text1, noSettle ? none : PriceText(t.high),
         priceColor(t.high, settle)},
        {Number("%0.0f", t.volume - previous->volume), c.m_text1, noSettle ? none : PriceText(t.low),
         priceColor(t.high, settle)},
        {Number("%0.0f", t.openInterest), c.m_text1, noSettle ? none : PriceText(t.upperLimit), c.m_up},
        {noSettle ? none : Number("%0.0f", t.openInterest - t.preOpenInterest), c.m_text1,
         noSettle ? none : PriceText(t.lowerLimit), c.m_up},
    };
    for (int r = 0; r < rows; ++r) {
        const int y = 100 + kRow * r;
        rightAligned(x0 + half, y, cells[r].left, cells[r].leftColor);
        rightAligned(x0 + width, y, cells[r].right, cells[r].rightColor);
    }

    if (!layout.tickList || layout.tickListRows <= 0) return;
    Frame({x0, 256, x0 + width, 256 + layout.tickListRows * kRow + 1}, c.m_gridRect);
    // The compact list drops the column of open interest changes and moves the price and volume
    // edges 20 pixels right into the room it leaves.
    const bool compact = Quotation_CompactList();
    const int changeEdge = x0 + 193;
    const int priceEdge = x0 + (compact ? 138 : 118);
    const int volumeEdge = x0 + (compact ? 178 : 158);
    const int kindEdge = x0 + 228;
    auto header = [&](int edge, const QString& text) { Text(edge - TextWidth(text), 261, text, c.m_text3); };
    Text(x0 + 2, 261, u"时间"_s, c.m_text3);
    header(priceEdge, u"价位"_s);
    header(volumeEdge, u"现手"_s);
    if (!compact) header(changeEdge, u"增仓"_s);
    header(kindEdge, u"开平"_s);
    int y = 284;
    // Ticks run from the oldest shown at the top to the newest at the bottom. Each row reads the
    // tick before it, so the first index must be at least 1.
    for (int k = Quotation_FirstShownTick(static_cast<int>(ticks.size()), layout.tickListRows);
         k < static_cast<int>(ticks.size()); ++k, y += kRow) {
        const TickRecord& tick = ticks[k];
        const TickRecord& before = ticks[k - 1];
        std::tm tm{};
        const std::time_t time = static_cast<std::time_t>(tick.time);
        QString clock;
        // A time that cannot be converted leaves the clock column blank; the rest of the row is
        // still drawn.
        if (localtime_r(&time, &tm) != nullptr) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
            clock = QString::fromLatin1(buffer);
        }
        Text(x0 + 2, y, clock, c.m_text3);
        const QString price = PriceText(tick.last);
        // The price is coloured against the settlement carried by its own tick, the volume against
        // the previous tick's price, so the two colours in a row can differ.
        Text(priceEdge - TextWidth(price), y, price, priceColor(tick.last, tick.preSettlement));
        // The tick's volume is a running total: 1488 followed by 1500 shows 12.
        const double dV = tick.volume - before.volume;
        const ui::ColorRef volumeColor = tick.last >= before.last ? c.m_up : c.m_dowm;
        const QString volume = Number("%0.0f", dV);
        Text(volumeEdge - TextWidth(volume), y, volume, volumeColor);
        const int dOI = static_cast<int>(tick.openInterest - before.openInterest);
        if (!compact) {
            const QString change = Number("%0.0f", tick.openInterest - before.openInterest);
            Text(changeEdge - TextWidth(change), y, change, c.m_text1);
        }
        // The open/close text is derived from the changes in open interest, volume and price
        // together; the compact list gives it the volume's colour.
        const QString kind =
            ui::Text_FromGbk(Quotation_OpenCloseText(dOI, static_cast<int>(dV), tick.last - before.last));
        Text(kindEdge - TextWidth(kind), y, kind, compact ? volumeColor : c.m_text1);
    }
}
