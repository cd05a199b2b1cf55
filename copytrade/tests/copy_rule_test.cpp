/*
 * Runs the copy rule on its own, with no server, engine or database. Fill builds a reported trade
 * and Rule builds an account's settings; Copy_MakeCommand combines them with a quote into an
 * optional command, empty when the fill is not to be copied. The three tests cover which fills are
 * copied and at what price, how the volume is derived, and how an account's contract list narrows
 * the choice. They share no state, so they can run in any order.
 */
#include "copytrade/copy_rule.h"

#include <gtest/gtest.h>

namespace {

// The default price 3501 differs from the bid, the ask and both limits used below, so a price
// taken from the fill can't be mistaken for one taken from the quote.
RspMsg Fill(std::int32_t direction, std::int32_t volume = 2, double price = 3501,
            const char* code = "rb1801") {
    RspMsg fill;
    fill.rspMsgType = MSG_TRADER;
    fill.strCode = code;
    fill.direction = direction;
    fill.dealVolume = volume;
    fill.tradePrice = price;
    return fill;
}

// Leaves the volume type and the contract list at their defaults; tests that depend on either set
// it afterwards.
DtaryUserInfo Rule(std::int32_t emDirection, std::int32_t emOperate, std::int32_t emPrice,
                   std::int32_t nJump) {
    DtaryUserInfo s;
    s.emDirection = emDirection;
    s.emOperate = emOperate;
    s.emDtaryPrice = emPrice;
    s.nJump = nJump;
    return s;
}

TEST(CopyRule, KindPriceAndVolumeOfEachFill) {
    const CopyQuote quote{/*ask*/ 3500, /*bid*/ 3499, /*upper*/ 3700, /*lower*/ 3300};
    const CopyQuote noQuote{};
    // Serves two fallbacks: a buy finds no ask and starts from the fill, 3501 + 2 = 3503, while a
    // limit-price sell finds no lower limit and starts from the bid, 3499 - 1 = 3498.
    const CopyQuote zeroAsk{0, 3499, 0, 0};
    struct Case {
        const char* what;
        RspMsg fill;
        DtaryUserInfo s;
        CopyQuote quote;
        // With 0 the result must be empty, and the price of that row is not compared.
        std::int32_t kind; // 0: not copied
        double price;
    };
    // Ticks are added when the copy buys and subtracted when it sells. The side that counts is the
    // copy's, not the fill's: an open long copied opposite becomes a sell, so it is priced from
    // the bid 3499.
    const Case cases[] = {
        {"open long, buying at ask + 2 ticks", Fill(DIR_OPEN_LONG), Rule(18, 10, 12, 2), quote, CMD_OPEN_LONG,
         3502},
        {"open short, selling at bid - 2 ticks", Fill(DIR_OPEN_SHORT), Rule(18, 10, 12, 2), quote,
         CMD_OPEN_SHORT, 3497},
        {"close long sells", Fill(DIR_CLOSE_LONG), Rule(18, 10, 13, 1), quote, CMD_CLOSE_LONG, 3498},
        {"close short buys", Fill(DIR_CLOSE_SHORT), Rule(18, 10, 13, 0), quote, CMD_CLOSE_SHORT, 3500},
        {"a 0 ask: the fill's price + ticks", Fill(DIR_OPEN_LONG), Rule(18, 10, 12, 2), zeroAsk,
         CMD_OPEN_LONG, 3503},
        {"no quote: the fill's price - ticks", Fill(DIR_OPEN_SHORT), Rule(18, 10, 12, 2), noQuote,
         CMD_OPEN_SHORT, 3499},
        {"opposite: open long becomes open short", Fill(DIR_OPEN_LONG), Rule(18, 11, 12, 0), quote,
         CMD_OPEN_SHORT, 3499},
        {"opposite: close short becomes close long", Fill(DIR_CLOSE_SHORT), Rule(18, 11, 12, 0), quote,
         CMD_CLOSE_LONG, 3499},
        {"opposite: close long becomes close short", Fill(DIR_CLOSE_LONG), Rule(18, 11, 12, 0), quote,
         CMD_CLOSE_SHORT, 3500},
        {"limit price buying: the upper limit, no ticks", Fill(DIR_OPEN_LONG), Rule(18, 10, 14, 5), quote,
         CMD_OPEN_LONG, 3700},
        {"limit price selling: the lower limit", Fill(DIR_OPEN_SHORT), Rule(18, 10, 14, 5), quote,
         CMD_OPEN_SHORT, 3300},
        {"limit price without limits: the opponent rule", Fill(DIR_OPEN_SHORT), Rule(18, 10, 14, 1), zeroAsk,
         CMD_OPEN_SHORT, 3498},
        {"only opens: a close long is dropped", Fill(DIR_CLOSE_LONG), Rule(16, 10, 12, 0), quote, 0, 0},
        {"only opens: a close short is dropped", Fill(DIR_CLOSE_SHORT), Rule(16, 10, 12, 0), quote, 0, 0},
        {"only closes: an open long is dropped", Fill(DIR_OPEN_LONG), Rule(17, 10, 12, 0), quote, 0, 0},
        {"only closes: an open short is dropped", Fill(DIR_OPEN_SHORT), Rule(17, 10, 12, 0), quote, 0, 0},
        {"only closes: a close is copied", Fill(DIR_CLOSE_LONG), Rule(17, 10, 12, 0), quote, CMD_CLOSE_LONG,
         3499},
        {"any other choice copies opens", Fill(DIR_OPEN_LONG), Rule(0, 10, 12, 0), quote, CMD_OPEN_LONG,
         3500},
        {"an unknown fill direction", Fill(0), Rule(18, 10, 12, 0), quote, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto command = Copy_MakeCommand(c.fill, c.s, c.quote, 1);
        // Has to be an ASSERT: the checks below dereference the command. A mismatch ends the whole
        // test, so later rows do not run.
        ASSERT_EQ(command.has_value(), c.kind != 0);
        if (!command) continue;
        EXPECT_EQ(command->commandType, c.kind);
        EXPECT_DOUBLE_EQ(command->price, c.price);
        EXPECT_EQ(command->strCode, "rb1801");
        EXPECT_EQ(command->bCloseToday, 1);
    }
}

TEST(CopyRule, VolumeIsFixedOrAMultipleOfTheFill) {
    DtaryUserInfo s = Rule(18, 10, 12, 0);
    s.emType = kDtaryTimesVolume;
    s.nTimesHandnum = 3;
    EXPECT_EQ(Copy_MakeCommand(Fill(DIR_OPEN_LONG, 2), s, {}, 1)->volume, 6);
    s.emType = kDtaryFixedVolume;
    s.nHandnum = 1;
    // A fixed volume ignores the size of the fill: 7 traded still gives 1.
    EXPECT_EQ(Copy_MakeCommand(Fill(DIR_OPEN_LONG, 7), s, {}, 1)->volume, 1);
    // Without this trade's own volume, the order's traded volume.
    RspMsg fill = Fill(DIR_OPEN_LONG, 0);
    // The fill's own volume is 0 here, so the multiple applies to this one: 3 * 4 = 12.
    fill.tradedVolume = 4;
    s.emType = kDtaryTimesVolume;
    EXPECT_EQ(Copy_MakeCommand(fill, s, {}, 1)->volume, 12);
}

TEST(CopyRule, TheContractListMatchesWholeTrimmedItems) {
    struct Case {
        const char* list;
        const char* code;
        bool copied;
    };
    // An empty list follows every contract, but a list holding only blank items follows none, not
    // even an empty code. Neither a longer nor a shorter code may match an item.
    for (const Case& c :
         {Case{"", "m1801", true}, Case{"rb1801", "rb1801", true}, Case{"rm1801", "m1801", false},
          Case{"rb1801  |m1801  ", "m1801", true}, Case{"rb1801|  ", "rb180", false},
          Case{"rb1801", "rb18011", false}, Case{"|", "", false}}) {
        EXPECT_EQ(Copy_FollowsContract(c.list, c.code), c.copied) << c.list << " / " << c.code;
        DtaryUserInfo s = Rule(18, 10, 12, 0);
        s.strCodeList = c.list;
        // The same list must also decide whether a command is made, so both functions have to
        // agree on each row.
        EXPECT_EQ(Copy_MakeCommand(Fill(DIR_OPEN_LONG, 1, 3500, c.code), s, {}, 1).has_value(), c.copied);
    }
}

} // namespace
