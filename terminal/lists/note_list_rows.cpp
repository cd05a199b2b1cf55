/*
 * Turns the records of the trading core and the strategy engine into rows of GBK texts for six
 * lists, and works out how wide and in what colours those texts are shown. One static table gives
 * each tab its label and captions, and the label lookups and the caption rows read from it. The
 * row builders give their texts in the order of that table's captions, so the two must change
 * together. The cell function then reads a stored row by column index and maps grid rows to stored
 * rows, newest first.
 */
#include "terminal/lists/note_list_rows.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "ui/text.h"

namespace {

struct TabInfo {
    NoteTab tab;
    const char16_t* label;
    std::vector<const char16_t*> captions;
};

// Built at the first call and shared afterwards. NoteTab::None has no entry, so searches for it
// run through to their fallback.
const std::array<TabInfo, 6>& Tabs() {
    static const std::array<TabInfo, 6> tabs = {{
        {NoteTab::Strategies,
         u"策略运行",
         {u"序号", u"策略名", u"合约", u"名称", u"开仓手数", u"周期", u"状况", u"最大持仓", u"理论多头",
          u"理多均价", u"理论空头", u"理空均价", u"实际多头", u"实多均价", u"实际空头", u"实空均价",
          u"实际总持仓", u"启动时间"}},
        {NoteTab::Orders,
         u"委托单",
         {u"序号", u"合约", u"名称", u"买卖", u"开平", u"价格", u"手数", u"有效期", u"状况", u"委托号",
          u"委托时间"}},
        {NoteTab::Conditions,
         u"条件单",
         {u"序号", u"合约", u"名称", u"买卖", u"开平", u"价格", u"手数", u"有效期", u"条件", u"状况",
          u"报单时间"}},
        {NoteTab::Closed,
         u"已平合约",
         {u"序号", u"合约", u"名称", u"累计交易总数", u"多仓均价", u"空仓均价", u"商品盈亏", u"累计手续费",
          u"累计成交总额", u"累计基本保证金", u"累计维持保证金"}},
        {NoteTab::Positions,
         u"持仓明细",
         {u"序号", u"合约", u"名称", u"多空", u"手数", u"昨仓", u"今仓", u"可用手数", u"开仓均价",
          u"浮动盈亏", u"浮盈比例", u"持仓均价", u"持仓盈亏", u"基本保证金"}},
        {NoteTab::Fills,
         u"成交记录",
         {u"序号", u"合约", u"名称", u"买卖", u"开平", u"价格", u"手数", u"手续费", u"下单时间", u"报单时间",
          u"成交时间", u"报单号", u"成交号", u"条件"}},
    }};
    return tabs;
}

std::string Int(int value) {
    return Fun_IntToString(value);
}


// The number, a space and the unit chosen by the seconds in emCycleType: nCycle 5 with 60 gives "5
// 分钟". An unlisted unit leaves the number and the space.
std::string CycleText(const trading::AutoTradeModel& m) {
    const char16_t* unit = u"";
    switch (m.emCycleType) {
    case 1:
        unit = u"秒";
        break;
    case 60:
        unit = u"分钟";
        break;
    case 3600:
        unit = u"小时";
        break;
    case 86400:
        unit = u"日";
        break;
    default:
        break;
    }
    return Int(m.nCycle) + " " + ui::Text_ToGbk(QString::fromUtf16(unit));
}

std::string ModeText(std::int32_t mode) {
    const char16_t* text = mode == 1 ? u"全自动" : mode == 2 ? u"半自动" : u"无效";
    return ui::Text_ToGbk(QString::fromUtf16(text));
}

} // namespace

NoteTab NoteList_TabOf(const QString& label) {
    for (const TabInfo& info : Tabs())
        if (label == QString::fromUtf16(info.label)) return info.tab;
    return NoteTab::None;
}

QString NoteList_Label(NoteTab tab) {
    for (const TabInfo& info : Tabs())
        if (info.tab == tab) return QString::fromUtf16(info.label);
    return {};
}

// Converted to GBK once and indexed by the enum value. The array has seven places for six tabs, so
// None, the last value, finds an empty row. A new NoteTab value needs a larger array.
const NoteRow& NoteList_Captions(NoteTab tab) {
    static const auto captions = [] {
        std::array<NoteRow, 7> all;
        for (const TabInfo& info : Tabs())
            for (const char16_t* caption : info.captions)
                all[static_cast<int>(info.tab)].push_back(ui::Text_ToGbk(QString::fromUtf16(caption)));
        return all;
    }();
    return captions[static_cast<int>(tab)];
}

// Eighteen texts, one for each caption of the strategy tab. A start time of 0 means no start and
// shows 无 instead of a date.
NoteRow NoteList_StrategyRow(int number, const trading::AutoTradeModel& m, int decimals) {
    const auto Price = [decimals](double value) { return Fun_DoubleToString(decimals, value); };
    return {Int(number),
            m.strPolicyModel,
            m.strCode,
            m.strCodeName,
            Int(m.nBuyNum),
            CycleText(m),
            ModeText(m.emTradeMode),
            Int(m.nMaxPosition),
            Int(m.nLogicLongPosition),
            Price(m.dLogicLongPositionAvgPrice),
            Int(m.nLogicShortPosition),
            Price(m.dLogicShortPositionAvgPrice),
            Int(m.nModalLongPosition),
            Price(m.ModalLongPositionAvgPrice),
            Int(m.nModalShortPosition),
            Price(m.ModalShortPositionAvgPrice),
            Int(m.ModalTotalPosition),
            m.startTime == 0 ? ui::Text_ToGbk(QString::fromUtf16(u"无"))
                             : Fun_TimeToString(m.startTime, kTimeDateTime)};
}

// strReportNo must stay at index 9 and orderRef at index 11, because kOrderNumberColumn and
// kOrderRefText name these places.
NoteRow NoteList_OrderRow(int number, const EntrustRecord& o) {
    return {Int(number), o.strCode,     o.strName,   o.strBuySell,  o.strKaiPing,     o.strPrice,
            o.strVol,    o.strValidity, o.strStatus, o.strReportNo, o.strEntrustTime, Int(o.orderRef)};
}

// strMemo comes before strStatus here, since this tab has its 条件 caption ahead of 状况.
NoteRow NoteList_ConditionRow(int number, const OptionRowRecord& o) {
    return {Int(number), o.strCode,     o.strName, o.strBuySell, o.strKaiPing,   o.strPrice,
            o.strVol,    o.strValidity, o.strMemo, o.strStatus,  o.strCreateTime};
}

// The first text stays empty: NoteList_PositionCell numbers the rows by their place in the grid.
NoteRow NoteList_ClosedRow(const ContractRowRecord& c) {
    return {"",          c.strCode,       c.strName,     c.strCloseVol, c.strLongAverage, c.strShortAverage,
            c.strProfit, c.strCommission, c.strTurnover, c.strMargin,   c.strZepMargin};
}

// The two profits must stay at indexes 9 and 12, which NoteList_PositionCell colours by sign.
NoteRow NoteList_PositionRow(const PositionRowRecord& p) {
    return {"",
            p.strCode,
            p.strName,
            p.strSide,
            p.strVol,
            p.strYesterdayVol,
            p.strTodayVol,
            p.strCanUseVol,
            p.strOpenAveragePrice,
            p.strProfitByOpen,
            p.strReturnRateByOpen,
            p.strAveragePrice,
            p.strProfit,
            p.strMargin};
}

NoteRow NoteList_FillRow(const TradeRecord& f) {
    return {"",           f.strCode,      f.strCodeName,  f.strBuySell,     f.strKaiPing,   f.strPrice,
            f.strVol,     f.strCommision, f.strOrderTime, f.strEntrustTime, f.strTradeTime, f.strReportNo,
            f.strTradeNo, f.strMemo};
}

// With a char width of 7, "rb2405" needs 7 x 6 + 30 = 72. Rows too short for the column are
// skipped, and the result is 0 if none reaches it.
int NoteList_ColumnWidth(const std::vector<NoteRow>& rows, int col, int charWidth) {
    int width = 0;
    for (const NoteRow& row : rows)
        if (col < static_cast<int>(row.size()))
            width = std::max(width, charWidth * static_cast<int>(row[col].size()) + 30);
    return width;
}

bool NoteList_PositionCell(const std::vector<NoteRow>& rows, NoteTab tab, int r, int c, NoteCell& cell) {
    // Resets text and colours, so a cell object used again keeps nothing from its last use.
    cell = NoteCell{};
    const NoteRow& captions = NoteList_Captions(tab);
    const int count = static_cast<int>(rows.size());
    // Outside the grid the answer is true with a blank white cell. None has no captions and so
    // ends here too.
    if (r < 0 || c < 0 || r >= count || c >= static_cast<int>(captions.size())) return true;
    if (r == 0) {
        cell.text = ui::Text_FromGbk(captions[c]);
        cell.bk = kNoteBeige;
        return true;
    }
    // rows[0] is the caption row. With four rows, grid row 1 reads rows[3] and grid row 3 reads
    // rows[1].
    const NoteRow& row = rows[count - r];
    if (c >= static_cast<int>(row.size())) return false;
    if (c == 0) {
        cell.text = QString::number(r);
        cell.bk = kNoteBeige;
        return true;
    }
    cell.text = ui::Text_FromGbk(row[c]);
    if (cell.text == QString::fromUtf16(u"买")) cell.fg = kNoteRed;
    if (cell.text == QString::fromUtf16(u"卖")) cell.fg = kNoteBlue;
    if (tab == NoteTab::Positions && (c == 9 || c == 12)) {
        // atof gives 0 for text that is no number, which stays black, as does a value within 1e-5
        // of zero.
        const double value = std::atof(row[c].c_str());
        cell.fg = value > 1e-5 ? kNoteBlue : value < -1e-5 ? kNoteRed : ui::Rgb(0, 0, 0);
    }
    return true;
}
