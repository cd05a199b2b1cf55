// The parameter table read into a grid: signed ranges, the empty step, and the refusals that
// name their row.

#include "optimiser/app/param_table.h"

#include <gtest/gtest.h>

#include "optimiser/optimise_grid.h"

using namespace Tunesmith;
using namespace Qt::StringLiterals;

namespace {

// Goes on through Optimise_RowLists, so the values expected are those a run would use, not just
// the stored start, end and step.
TEST(ParamTable, RangesOfSignedIntegers) {
    struct Case {
        QString start, end, step;
        std::vector<std::int32_t> values; // of the row's list
    };
    // From 5 by 10 the list holds 5 and 15, then closes with the end value 20 because 25 would
    // overshoot. From 7 to 7 there is one value, whatever the step.
    const Case cases[] = {
        {u"5"_s, u"20"_s, u"10"_s, {5, 15, 20}},
        {u"1"_s, u"3"_s, u""_s, {1, 2, 3}}, // an empty step is 1
        {u"-5"_s, u"5"_s, u"5"_s, {-5, 0, 5}},
        {u"0"_s, u"2"_s, u"1"_s, {0, 1, 2}},
        {u"7"_s, u"7"_s, u"3"_s, {7}},
    };
    for (const Case& c : cases) {
        // N2 has neither start nor end, so it gets no range and its list is just its current
        // value, 20.
        const ParamTableGrid grid =
            ParamTable_Read({{u"N1"_s, u"9"_s, c.start, c.end, c.step}, {u"N2"_s, u"20"_s, {}, {}, {}}});
        ASSERT_TRUE(grid.error.isEmpty()) << grid.error.toStdString();
        EXPECT_EQ(grid.current, (std::vector<std::int32_t>{9, 20}));
        ASSERT_EQ(grid.ranges.size(), 1u);
        const auto lists = Optimise_RowLists(grid.current, grid.ranges);
        EXPECT_EQ(lists[0], c.values) << c.start.toStdString();
        EXPECT_EQ(lists[1], std::vector<std::int32_t>{20});
    }
}

TEST(ParamTable, RefusalsNameTheRow) {
    struct Case {
        QString start, end, step, message;
    };
    const Case cases[] = {
        {u"2.5"_s, u"9"_s, u"1"_s, u"参数 N2: 起始值\u201c2.5\u201d不是整数"_s},
        {u"x"_s, u"9"_s, u"1"_s, u"参数 N2: 起始值\u201cx\u201d不是整数"_s},
        {u"1"_s, u""_s, u"1"_s, u"参数 N2: 结束值\u201c\u201d不是整数"_s},
        {u"1"_s, u"9"_s, u"a"_s, u"参数 N2: 步长\u201ca\u201d不是整数"_s},
        {u"10"_s, u"5"_s, u"1"_s, u"参数 N2: 起始值不能大于结束值"_s},
        {u"1"_s, u"5"_s, u"0"_s, u"参数 N2: 步长必须大于0"_s},
        {u"1"_s, u"5"_s, u"-1"_s, u"参数 N2: 步长必须大于0"_s},
    };
    for (const Case& c : cases) {
        const ParamTableGrid grid =
            ParamTable_Read({{u"N1"_s, u"5"_s, u"1"_s, u"2"_s, {}}, {u"N2"_s, u"20"_s, c.start, c.end, c.step}});
        EXPECT_EQ(grid.error, c.message) << c.start.toStdString();
        // N1 is valid and its range was stored before N2 failed, so an empty map shows that the
        // refusal discarded it.
        EXPECT_TRUE(grid.ranges.empty());
    }
    // A step alone does not set a row, so this table ends in the same refusal as one without rows.
    EXPECT_EQ(ParamTable_Read({{u"N1"_s, u"5"_s, {}, {}, u"3"_s}}).error, u"没有设置优化的参数,请设置"_s);
    EXPECT_EQ(ParamTable_Read({}).error, u"没有设置优化的参数,请设置"_s);
}

TEST(ParamTable, CapitalMustBeAboveZero) {
    std::int32_t capital = 0;
    EXPECT_TRUE(ParamTable_CapitalError(u"100000"_s, capital).isEmpty());
    EXPECT_EQ(capital, 100000);
    // The first two parse and then fail for not being above 0; the empty text, the exponent and
    // the number beyond 32 bits do not parse.
    for (const QString& text : {u"0"_s, u"-1"_s, u""_s, u"1e5"_s, u"99999999999"_s})
        EXPECT_FALSE(ParamTable_CapitalError(text, capital).isEmpty()) << text.toStdString();
}

TEST(ParamTable, StrParamJoinsTheValuesWithSlashes) {
    EXPECT_EQ(ParamTable_StrParam("12,26"), "12/26");
    EXPECT_EQ(ParamTable_StrParam("5,20,3"), "5/20/3");
    // Signs and zeros pass through as text; only the separator changes.
    EXPECT_EQ(ParamTable_StrParam("-5,0"), "-5/0");
    EXPECT_EQ(ParamTable_StrParam("7"), "7");
}

} // namespace
