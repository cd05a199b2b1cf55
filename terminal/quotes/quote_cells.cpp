/*
 * Turns one list row and its latest tick into the 22 texts and colours that the quotes list shows.
 * The header texts, the widths and the cells built in Quote_FormatRow are matched by position
 * alone, so adding or moving a column means changing all three in step. Nothing is kept between
 * calls except the two constant tables.
 */
#include "terminal/quotes/quote_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/time_helpers.h"
#include "ui/text.h"

namespace {

// The limit is inclusive and counts QString units: a text of 20 stays whole, one of 21 drops to
// 15.
constexpr int kLongCellText = 20;
constexpr int kShortenedCellText = 15;

QString Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return QString::fromLatin1(text);
}

QString Price(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof(text), "%0.*f", decimals, value);
    return QString::fromLatin1(text);
}

QString Shortened(const QString& text) {
    return text.size() > kLongCellText ? text.left(kShortenedCellText) : text;
}

} // namespace

const std::array<const char16_t*, kQuoteColumnCount>& Quote_HeaderTexts() {
    static const std::array<const char16_t*, kQuoteColumnCount> texts = {
        u"",       u"合约名称", u"合约代码", u"最新",   u"买量",   u"买价",    u"卖价", u"卖量",
        u"成交量", u"涨跌",     u"涨跌%",    u"持仓量", u"日增仓", u"最高",    u"最低", u"开盘",
        u"前收",   u"报价单位", u"交易单位", u"摘牌日", u"交易所", u"更新时间"};
    return texts;
}

const std::array<int, kQuoteColumnCount>& Quote_ColumnWidths() {
    static const std::array<int, kQuoteColumnCount> widths = {25, 135, 70, 70, 70, 70, 70,  70,  70, 70, 70,
                                                              70, 70,  70, 70, 70, 70, 125, 130, 85, 65, 75};
    return widths;
}

QuoteCells Quote_FormatRow(const QuoteListRow& row, const TickRecord& tick, const QuotationColours& colours) {
    const double last = tick.last;
    const double pre = tick.preSettlement;
    // printf treats a negative precision given through `*` as omitted and would print six
    // decimals, hence the floor of 0.
    const int decimals = std::max(0, row.nDecimal);
    // An unchanged price counts as up. The third colour is reached only when both comparisons
    // fail, as they do with NaN.
    const ui::ColorRef price = last >= pre ? colours.m_up : last < pre ? colours.m_dowm : colours.m_text2;
    const ui::ColorRef text1 = colours.m_text1;
    char changePercent[64] = "--";
    // "--" stays when the base is practically zero, which avoids dividing by it. With last 102 and
    // pre 100 the text is "2.00%".
    if (std::fabs(pre) >= 0.0001)
        std::snprintf(changePercent, sizeof(changePercent), "%0.2f%%", (last - pre) / pre * 100);
    char dayAdded[32];
    // Both counts lose their fraction before the subtraction; 1500 now against 1620 before gives
    // "-120".
    std::snprintf(dayAdded, sizeof(dayAdded), "%d",
                  static_cast<int>(tick.openInterest) - static_cast<int>(tick.preOpenInterest));
    const double time = tick.time;
    // Same order as Quote_HeaderTexts. The arrow is derived from the chosen colour, not from the
    // prices again.
    QuoteCells cells = {{
        {QString::fromUtf16(price == colours.m_up ? u"↑" : u"↓"), price},
        {ui::Text_FromGbk(row.ZnCode), text1},
        {row.codeText, text1},
        {Price(last, decimals), price},
        {Format("%.0f", tick.bidVolume[0]), text1},
        {Price(tick.bidPrice[0], decimals), price},
        {Price(tick.askPrice[0], decimals), price},
        {Format("%.0f", tick.askVolume[0]), text1},
        {Format("%.0f", tick.volume), text1},
        {Price(last - pre, decimals), price},
        {QString::fromLatin1(changePercent), price},
        {Format("%.0f", tick.openInterest), text1},
        {QString::fromLatin1(dayAdded), text1},
        {Price(tick.high, decimals), price},
        {Price(tick.low, decimals), price},
        {Price(tick.open, decimals), price},
        {Price(tick.preClose, decimals), colours.m_text2},
        {row.priceUnit, text1},
        {row.tradeUnit, text1},
        {row.delistingDate, text1},
        {ui::Text_FromGbk(TickRecord_Text(tick.exchange)), text1},
        {QString::fromStdString(Fun_TimeToString(static_cast<std::int64_t>(std::trunc(time)), kTimeClock)),
         text1},
    }};
    for (QuoteCell& cell : cells)
        cell.text = Shortened(cell.text);
    return cells;
}
