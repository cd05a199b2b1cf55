/*
 * Turns one followed fill and a quote into an order, working only from its arguments.
 * Copy_MakeCommand filters first, then sets kind, volume and price; the kind must come before the
 * price, since it decides between buying and selling prices. An empty result means the fill is not
 * copied.
 */
#include "copytrade/copy_rule.h"

#include <vector>

#include "foundation/text_helpers.h"

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsBuy(std::int32_t kind) {
    return kind == CMD_OPEN_LONG || kind == CMD_CLOSE_SHORT;
}

} // namespace

bool Copy_FollowsContract(const std::string& codeList, const std::string& code) {
    if (codeList.empty()) return true;
    std::vector<std::string> items;
    Fun_SplitString(codeList, "|", items);
    // Whole items are compared, case included, so a code never matches a longer one containing it;
    // a list of only bars and blanks matches nothing.
    for (const std::string& item : items) {
        const std::string trimmed = Trimmed(item);
        if (!trimmed.empty() && trimmed == code) return true;
    }
    return false;
}

std::int32_t Copy_CommandKind(std::int32_t fillDirection, std::int32_t emOperate) {
    // Reversal flips the side but keeps open or close: a closed long becomes a close short.
    const bool opposite = emOperate == kDtaryOppositeSide;
    switch (fillDirection) {
    case DIR_OPEN_LONG:
        return opposite ? CMD_OPEN_SHORT : CMD_OPEN_LONG;
    case DIR_CLOSE_LONG:
        return opposite ? CMD_CLOSE_SHORT : CMD_CLOSE_LONG;
    case DIR_OPEN_SHORT:
        return opposite ? CMD_OPEN_LONG : CMD_OPEN_SHORT;
    case DIR_CLOSE_SHORT:
        return opposite ? CMD_CLOSE_LONG : CMD_CLOSE_SHORT;
    default:
        return CMD_NONE;
    }
}

std::int32_t Copy_FillVolume(const RspMsg& fill) {
    return fill.dealVolume > 0 ? fill.dealVolume : fill.tradedVolume;
}

std::optional<TradeCommand> Copy_MakeCommand(const RspMsg& fill, const DtaryUserInfo& s,
                                             const CopyQuote& quote, double minChange) {
    if (!Copy_FollowsContract(s.strCodeList, fill.strCode)) return std::nullopt;
    const bool close = fill.direction == DIR_CLOSE_LONG || fill.direction == DIR_CLOSE_SHORT;
    if (s.emDirection == kDtaryOpenOnly && close) return std::nullopt;
    if (s.emDirection == kDtaryCloseOnly && !close) return std::nullopt;
    TradeCommand command;
    command.commandType = Copy_CommandKind(fill.direction, s.emOperate);
    if (command.commandType == CMD_NONE) return std::nullopt;
    command.strCode = fill.strCode;
    command.strExchangeId = fill.strExchangeId;
    // The fixed volume applies per fill; otherwise a multiplier of 2 on a fill of 3 gives 6.
    command.volume = s.emType == kDtaryFixedVolume ? s.nHandnum : s.nTimesHandnum * Copy_FillVolume(fill);
    command.bCloseToday = 1;
    const bool buy = IsBuy(command.commandType);
    if (s.emDtaryPrice == kDtaryLimitPrice) {
        const double limit = buy ? quote.upperLimit : quote.lowerLimit;
        // A zero limit means no usable price, so pricing falls through to the opponent price.
        if (limit != 0) {
            command.price = limit;
            return command;
        }
    }
    double price = buy ? quote.ask : quote.bid;
    if (price == 0) price = fill.tradePrice;
    // The jump moves the price towards a quicker trade: with nJump 2 and minChange 0.5, a buy at
    // ask 100 becomes 101, a sell at bid 99 becomes 98.
    command.price = price + (buy ? 1 : -1) * s.nJump * minChange;
    return command;
}
