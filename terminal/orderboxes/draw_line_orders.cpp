/*
 * Turns lines drawn on a chart into conditional orders and keeps the stored chart lines in step
 * with them. A chart's verb enters at OnGraphMsgOrderLine, which settles open questions with the
 * trader, derives label and direction from the line kind and then places, pauses, changes or
 * deletes the order. An accepted new order is pushed as a draw-line record, and
 * DrawLine_ApplyRecord turns such records into changes of the line store. Both do this work under
 * g_drawLineLock.
 */
#include "terminal/orderboxes/draw_line_orders.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "charts/kline/line_order_store.h"
#include "charts/kline/stock_graph_ctrl.h"
#include "foundation/log_writer.h"
#include "foundation/text_helpers.h"
#include "platform/clock.h"
#include "records/bar_record.h"
#include "records/position_class.h"
#include "trading/books/last_quote.h"
#include "trading/books/trading_core.h"
#include "trading/orders/trade_env.h"
#include "ui/seam.h"
#include "ui/text.h"

std::mutex g_drawLineLock;

namespace {

constexpr const char* kWriter = "CZephdeskDlg::OnGraphMsgOrderLine";
// Serves two tests: a tick this small counts as no price grid, and a last price this small counts
// as no quote.
constexpr double kTickEpsilon = 0.00001;
// Kinds 10 and 13 are drawn before their side is known. ResolveLineOrderSide swaps them for a
// sided kind, so DrawLine_SideOf has no case for them.
constexpr std::uint32_t kCloseLine = 10;
constexpr std::uint32_t kReverseLine = 13;

int Ask(const char16_t* text, unsigned type) {
    return ui::MessageBox(QString::fromUtf16(text), QString::fromUtf16(ui::kMessageCaption), type);
}

} // namespace

DrawLineSide DrawLine_SideOf(std::uint32_t kind) {
    switch (kind) {
    case 2:
        return {DIR_OPEN_LONG, "开多"};
    case 3:
        return {DIR_OPEN_SHORT, "开空"};
    case 4:
    case 5:
    case 11:
        return {DIR_CLOSE_LONG, "平多"};
    case 6:
    case 7:
    case 12:
        return {DIR_CLOSE_SHORT, "平空"};
    case 8:
        return {DIR_CANCEL, "警告"};
    // A reverse line is described by the position it leaves: 14 chooses close long, which
    // DrawLine_PlacedDirection turns into open short, the side its label names.
    case 14:
        return {DIR_CLOSE_LONG, "反空"};
    case 15:
        return {DIR_CLOSE_SHORT, "反多"};
    default:
        return {};
    }
}

// Kinds 4 and 14 choose close long (4) and are placed as open short (1), while kind 2 chooses open
// long (3) and passes through unchanged.
std::int32_t DrawLine_PlacedDirection(std::int32_t chosen) {
    if (chosen == DIR_CLOSE_LONG) return DIR_OPEN_SHORT;
    if (chosen == DIR_CLOSE_SHORT) return DIR_OPEN_LONG;
    return chosen;
}

double DrawLine_RoundToTick(double price, double tick) {
    if (std::fabs(tick) < kTickEpsilon) return price;
    // With price 3501.3 and tick 0.5 the quotient is 7002.6, which rounds to 7003 steps and gives
    // 3501.5.
    return static_cast<double>(std::llround(price / tick)) * tick;
}

void FillOrderFromLine(TradeVar& order, const LineOrder& line) {
    order.strCode = line.code;
    const bool reverse = line.kind == 14 || line.kind == 15;
    // The same numbering as the condition list of the order boxes, where 0 is 单向限价开平 and 1 is
    // 单向限价反手.
    order.conditionType = reverse ? 1 : 0;
    const char* label = reverse ? "画线反手" : "画线下单";
    order.createTime = static_cast<double>(platform::NowSeconds());
    order.vol = line.volume;
    InstrumentRecord inst;
    Trade_Core().instruments->GetInstrument(line.code, inst);
    order.strCodeChName = inst.displayName;
    order.dVar1 = DrawLine_RoundToTick(line.price, inst.minChange);
    order.tradeListType = 2;
    order.trade_price_type = 2;
    BarRecord quote;
    const double close = Trade_GetLastQuote(quote, line.code).close;
    // A contract priced below 1 still has a quote: only a missing one takes the line price.
    order.price = std::fabs(close) < kTickEpsilon ? order.dVar1 : close;
    order.addPrice = line.addPriceTicks;
    // The chase distance in price units: 3 ticks of a contract with a minimum change of 0.2 make
    // 0.6.
    order.addPriceValue = line.addPriceTicks * inst.minChange;
    order.strMemo =
        std::string(label) + " 限价=" +
        Fun_DoubleToString(trading::Trade_PriceDecimals(*Trade_Core().instruments, line.code), order.dVar1) +
        " 追价=" + std::to_string(line.addPriceTicks) + "跳 " + order.strMemo;
}

// Only DRAWORDER reads the request, and a null one does nothing there. An unknown verb is ignored.
void DrawLineOrders::OnDrawOrderMsg(const QString& verb, const LineOrder* request) {
    if (verb == u"DRAWORDER") {
        if (request != nullptr) charts_.ArmOrderTool(*request);
    } else if (verb == u"LINE_ORDER_DELETEALL") {
        charts_.DeleteChartLineOrders();
    } else if (verb == u"LINE_ORDER_DELETE") {
        StockGraph_Shared().deleteDrawOrderMode = true;
    }
}

// Only a newly drawn line is questioned; pausing, moving and deleting pass straight through. The
// line is changed in place, so a kind 10 or 13 may come back as 11, 12, 14 or 15, and the caller
// must read line.kind after this call, not before.
bool DrawLineOrders::SettleLine(const QString& verb, LineOrder& line) {
    if (verb != u"LINE_ORDER") return true;
    if (line.kind >= 4 && line.kind <= 7) {
        const char16_t* question =
            line.kind <= 5 ? u"确定建立多单止盈止损条件单吗?" : u"确定建立空单止盈止损条件单吗?";
        return Ask(question, ui::MB_OKCANCEL) == ui::IDOK;
    }
    if (line.kind != kCloseLine && line.kind != kReverseLine) return true;
    // The kind is remembered because an unchanged kind is the resolver's only sign that there was
    // no position to close or reverse.
    const std::uint32_t asked = line.kind;
    charts_.ResolveLineOrderSide(line);
    if (line.kind != asked) return true;
    Ask(asked == kCloseLine ? u"没有持仓单,无法画平仓线,请确认!" : u"没有持仓单,无法画反手线,请确认!",
        ui::MB_OK);
    return false;
}

void DrawLineOrders::OnGraphMsgOrderLine(const QString& verb, const LineOrder& request) {
    // Works on a copy: the settled kind, the order number and the rounded price set below do not
    // reach the caller's request.
    LineOrder line = request;
    const std::string verbText = ui::Text_ToGbk(verb);
    File_Log(kWriter, "画线下单指针 ptr=%lx",
             static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(&request)));
    File_Log(kWriter, "画线下单指针类型 type=%d tdo->ID=%d", static_cast<int>(line.kind), line.orderRef);
    // Questions to the trader come before the lock: the draw-line thread never waits for a person.
    if (!SettleLine(verb, line)) return;

    TradeVar order;
    const DrawLineSide side = DrawLine_SideOf(line.kind);
    // Must be set before FillOrderFromLine, which moves this label to the end of the memo it
    // builds.
    order.strMemo = side.label;
    order.tradeDirection = DrawLine_PlacedDirection(side.direction);
    {
        const std::lock_guard lock(g_drawLineLock);
        if (verb == u"LINE_ORDER") {
            // Carries the line kind through the record, from which DrawLine_ApplyRecord restores
            // it when it adds the line.
            order.drawOrderType = static_cast<std::int32_t>(line.kind);
            FillOrderFromLine(order, line);
            if (TradeOrder(order) == TRADE_OK) {
                line.orderRef = order.orderRef;
                line.price = order.dVar1;
                // FillOrderFromLine left 2 here, which on the draw-line queue means removing a
                // line. The type has to change before the push, or the new line would be taken for
                // a deletion.
                order.tradeListType = DRAW_ADD_ORDER_LINE;
                order.PushDrawLineOrder();
            }
        } else if (verb == u"LINE_ORDER_PASE") {
            Trade_DrawLineEnableOptionVar(line.orderRef);
        } else if (verb == u"LINE_ORDER_PLAY" || verb == u"LINE_ORDER_MODIFY_PLAY") {
            // The order keeps its number while its volume, rounded price, last price and memo are
            // rebuilt from the line.
            order.orderRef = line.orderRef;
            FillOrderFromLine(order, line);
            line.price = order.dVar1;
            Trade_DrawLineModifyOptionVar(order);
        } else if (verb == u"LINE_ORDER_DELETE") {
            Trade_DrawLineDelOptionVar(line.orderRef);
        } else if (verb == u"LINE_ORDER_DELETEALL") {
            Trade_DelCodeOptionLinks(line.code);
        }
    }
    File_Log(kWriter, "type=%d,vol=%d,price=%.2f tradeVar.orderRef=%d  tdo->ID=%d 操作=%s",
             static_cast<int>(line.kind), line.volume, line.price, order.orderRef, line.orderRef,
             verbText.c_str());
}

void DrawLine_ApplyRecord(const TradeVar& record) {
    constexpr const char* writer = "DrawLineOrderThread";
    const std::lock_guard lock(g_drawLineLock);
    // Read once, so that all steps of one record go to the same store even if the environment
    // changes meanwhile.
    const bool perContract = g_tradeEnv.load() != ENV_HIS_SIM;
    switch (record.tradeListType) {
    case DRAW_REMOVE_ORDER_LINE:
        File_Log(writer, "@@@删除画线 tradeVar.strCode=%s tradeVar.orderRef=%d", record.strCode.c_str(),
                 record.orderRef);
        if (perContract)
            LineOrder_DeleteFromCodeMap(record.strCode, record.orderRef);
        else
            LineOrder_DeleteFromCurrent(record.strCode, record.orderRef);
        break;
    case DRAW_ADD_ORDER_LINE: {
        File_Log(writer, "@@@加入画线 tradeVar.strCode=%s tradeVar.orderRef=%d", record.strCode.c_str(),
                 record.orderRef);
        LineOrder line;
        line.code = record.strCode;
        line.orderRef = record.orderRef;
        line.volume = record.vol;
        line.addPriceTicks = record.addPrice;
        line.price = record.dVar1;
        line.kind = static_cast<std::uint32_t>(record.drawOrderType);
        line.active = record.bIsValid ? 1 : 0;
        if (perContract)
            LineOrder_AddToCodeMap(line);
        else
            LineOrder_AddToCurrent(line);
        break;
    }
    case DRAW_POSITION_LINES: {
        std::vector<PositionClass> records;
        Trade_Core().books.ReadPositionData(records);
        File_Log(writer, "@@@画线下单加入持仓线 positionClassVec.size=%d", static_cast<int>(records.size()));
        // A long and a short record per contract, in that order.
        for (std::size_t i = 0; i + 1 < records.size(); i += 2) {
            // The contract code comes from the long record alone, so both records of a pair must
            // belong to one contract. The loop bound leaves out an odd last record, and an empty
            // list changes no lines.
            const PositionClass& longSide = records[i];
            const PositionClass& shortSide = records[i + 1];
            if (perContract)
                LineOrder_SetCodePositionLines(longSide.strCode, longSide.vol, shortSide.vol,
                                               longSide.positionAveragePrice, shortSide.positionAveragePrice);
            else
                LineOrder_SetCurrentPositionLines(longSide.strCode, longSide.vol, shortSide.vol,
                                                  longSide.positionAveragePrice,
                                                  shortSide.positionAveragePrice);
        }
        break;
    }
    case DRAW_REMOVE_ALL_LINES:
        File_Log(writer, "@@@画线下单删除所有画线");
        if (perContract)
            LineOrder_ClearCodeMap();
        else
            LineOrder_ClearCurrent();
        break;
    default:
        break;
    }
}
