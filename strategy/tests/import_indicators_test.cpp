/*
 * Checks that import text splits into descriptions and that an imported series answers by field
 * name and offset. To get a value, AddIndicator creates entries in the kImportViewKey view,
 * ModifyIndicator binds them to a code, a queued pass supplies the bars, and Pm_UpdatePolicy takes
 * them in. Policy ids keep equal reference names of different formulas apart. A read that finds no
 * value gives NaN.
 */
#include <cmath>

#include "strategy/import_indicators.h"
#include "strategy/tests/engine_fixture.h"

using namespace engine_test;

namespace {

// Records split at @ and fields at |. Missing fields stay empty, a period that is missing or not a
// number becomes 0, and the @@ in the last case yields a blank record between its neighbours.
TEST(ImportSplitTest, RecordsAndFieldsKeepTheirOrderAndEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<ImportIndicatorDesc> records;
    };
    const Case cases[] = {
        {"MA5|86400|ma|5@K线|3600|k|", {{"MA5", 86400, "ma", "5"}, {"K线", 3600, "k", ""}}},
        {"MACD|300|m|12,26,9", {{"MACD", 300, "m", "12,26,9"}}},
        {"MA5", {{"MA5", 0, "", ""}}},
        {"MA5|x|ma@@K线|60", {{"MA5", 0, "ma", ""}, {"", 0, "", ""}, {"K线", 60, "", ""}}},
    };
    for (const Case& c : cases) {
        // Starts with an old record to show that the call replaces the list instead of adding to
        // it.
        std::vector<ImportIndicatorDesc> out{{"stale", 1, "s", "1"}};
        RunImportClass::SplitImportIndicator(c.text, out);
        ASSERT_EQ(out.size(), c.records.size()) << c.text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].name, c.records[i].name) << c.text;
            EXPECT_EQ(out[i].period, c.records[i].period) << c.text;
            EXPECT_EQ(out[i].referenceName, c.records[i].referenceName) << c.text;
            EXPECT_EQ(out[i].parameters, c.records[i].parameters) << c.text;
        }
    }
}

class ImportTest : public EngineTest {
protected:
    // Adds a bars import under `reference` for the policy id, bound to `code` at an hour, and
    // feeds it completed bars with these closes (open = close - 1, high + 2, low - 2).
    void AddBars(const std::string& reference, std::int32_t policyId, const std::string& code,
                 const std::vector<double>& closes) {
        const std::vector<ImportIndicatorDesc> imports{{kKlineEntry, 3600, reference, ""}};
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(Pm_ImportManager().AddIndicator(imports, 2, policyId));
        Pm_ImportManager().ModifyIndicator(imports, code, policyId);
        std::vector<BarRecord> bars;
        for (std::size_t i = 0; i < closes.size(); ++i) {
            BarRecord bar = Bar(code, 3600.0 * static_cast<double>(i + 1), closes[i]);
            bar.open = closes[i] - 1;
            bar.high = closes[i] + 2;
            bar.low = closes[i] - 2;
            bars.push_back(bar);
        }
        // This must equal the key that FakeKlineStore::AddKLine builds from code, period and view;
        // under another key the pass would not be found. All bars go in as one completed pass.
        store_->Queue(code + "_3600_" + std::to_string(kImportViewKey), bars, true);
        ASSERT_TRUE(Pm_UpdatePolicy(kImportViewKey, bars.back()));
    }
};

TEST_F(ImportTest, BarsImportAnswersItsFieldsByOffsetAndNaNOtherwise) {
    AddBars("k", 7, "rb2405", {10, 11, 12});
    struct Case {
        const char* key;
        int offset;
        int policyId;
        double value; // NaN: no value
    };
    const double none = kFormulaInvalid;
    // Offsets count back from the newest bar, close 12. High at 1 is 11 + 2 = 13 and Low at 2 is
    // 10 - 2 = 8. The cases without a value have an offset of 3 or -1, a field that is not served
    // or is in lower case, no @, or a reference or id that was not added.
    const Case cases[] = {
        {"k@Close", 0, 7, 12},    {"k@Close", 1, 7, 11},   {"k@Close", 2, 7, 10},   {"k@Open", 0, 7, 11},
        {"k@High", 1, 7, 13},     {"k@Low", 2, 7, 8},      {"k@Close", 3, 7, none}, {"k@Close", -1, 7, none},
        {"k@Volume", 0, 7, none}, {"k@close", 0, 7, none}, {"kClose", 0, 7, none},  {"ma@Close", 0, 7, none},
        {"k@Close", 0, 9, none},  {"@Close", 0, 7, none},
    };
    for (const Case& c : cases) {
        const double value = Pm_GetImportValue(c.key, c.offset, c.policyId);
        // NaN is unequal to itself, so EXPECT_EQ could not check it.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.key << " " << c.offset << " " << c.policyId << " = " << value;
        else
            EXPECT_EQ(value, c.value) << c.key << " " << c.offset << " " << c.policyId;
    }
    // Formulas reach it through the host record they are given.
    EXPECT_EQ(Pm_HostContext()->callbacks->getImportValue("k@Close", 0, 7), 12);
}

TEST_F(ImportTest, EachImportingFormulaGetsEntriesOfItsOwnUntilReleased) {
    AddBars("ma", 7, "rb2405", {10, 11});
    AddBars("ma", 9, "hc2405", {20});
    EXPECT_EQ(Pm_LivePositions(kImportViewKey).size(), 2u);
    EXPECT_EQ(Pm_ReadImportValue("Close", 0, "ma", 7), 11);
    EXPECT_EQ(Pm_ReadImportValue("Close", 0, "ma", 9), 20);

    // Takes out the entry of id 7 alone; the same reference under id 9 goes on answering 20.
    Pm_ReleaseImportPolicy(7);
    EXPECT_EQ(Pm_LivePositions(kImportViewKey).size(), 1u);
    EXPECT_TRUE(std::isnan(Pm_ReadImportValue("Close", 0, "ma", 7)));
    EXPECT_EQ(Pm_ReadImportValue("Close", 0, "ma", 9), 20);

    Pm_ClearImportPolicyData(9);
    EXPECT_TRUE(std::isnan(Pm_ReadImportValue("Close", 0, "ma", 9)));
}

TEST_F(ImportTest, AnImportThatCannotLoadIsLeftOut) {
    const std::vector<ImportIndicatorDesc> imports{{"NoSuchIndicator", 300, "x", ""}};
    EXPECT_FALSE(Pm_ImportManager().AddIndicator(imports, 2, 7));
    // Binding after the failed add must neither create an entry nor give a value.
    Pm_ImportManager().ModifyIndicator(imports, "rb2405", 7);
    EXPECT_TRUE(Pm_LivePositions(kImportViewKey).empty());
    EXPECT_TRUE(std::isnan(Pm_GetImportValue("x@Close", 0, 7)));
}

// An import whose text gives no period runs on the period its formula is bound to.
TEST_F(ImportTest, AnImportWithoutAPeriodTakesTheFormulasOwn) {
    namespace fs = std::filesystem;
    // The tree is shared across the process, so a repeated run finds the file there; without
    // overwrite_existing the copy would throw.
    fs::copy_file(std::string(STRATEGY_TEST_PLUGINS) + "/ProbeImportsOwnPeriod.so",
                  ProgramTree().File("system/formula/test/ProbeImportsOwnPeriod.so"),
                  fs::copy_options::overwrite_existing);
    const int position =
        Pm_CreateIndicator(2, 0x4000, -1, "system/formula/test/ProbeImportsOwnPeriod.so", "");
    ASSERT_EQ(position, 0);
    Pm_ModifyIndicator(0x4000, position, 300, 3, 1e8, "rb2405");
    const std::vector<int> imports = Pm_LivePositions(kImportViewKey);
    ASSERT_EQ(imports.size(), 1u);
    const IndicatorInfo* info = Pm_GetIndicatorInfo(kImportViewKey, imports[0]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->valCycle, 300) << "bound to the formula's period, not to the ticks";
}

} // namespace
