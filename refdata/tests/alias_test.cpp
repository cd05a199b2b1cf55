/*
 * Checks the mapping between real contracts, their "ZL" aliases and the two spellings of foreign
 * codes. MakeTick builds a record with no zero bytes to hide a faulty copy, and the tests compare
 * the alias ticks with it. The expected main contracts come from the reference data that the
 * fixture loads, so changing that data means changing these tables too.
 */
#include <cstring>

#include "refdata_fixture.h"

namespace refdata_test {
namespace {

TickRecord MakeTick(const char* code, const char* exchange) {
    TickRecord tick;
    std::memset(&tick, 0x5A, sizeof(tick)); // every byte set, so a copy that loses one shows
    TickRecord_SetText(tick.code, code);
    TickRecord_SetText(tick.exchange, exchange);
    tick.last = 3521;
    return tick;
}

TEST_F(RefdataTest, AnRb2405TickBecomesOneRbZLCopy) {
    LoadReferenceData();
    const TickRecord tick = MakeTick("rb2405", "SHFE");
    // The second pass must give the same single copy, so the first may leave nothing behind that
    // alters the result.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<TickRecord> copies;
        ASSERT_TRUE(CFuturesInstrumentInfo::MakeAliasTicks(tick, copies)) << pass;
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(TickRecord_Text(copies[0].code), "rbZL");
        // Every byte but the code field is the tick's own.
        TickRecord expected = tick;
        // "rbZL" is shorter than "rb2405", so the comparison also covers how the bytes after the
        // text are left.
        TickRecord_SetText(expected.code, "rbZL");
        EXPECT_EQ(std::memcmp(&copies[0], &expected, sizeof(TickRecord)), 0);
    }
}

TEST_F(RefdataTest, TicksWithoutAMainAliasGetNoCopy) {
    LoadReferenceData();
    struct Case {
        const char* code;
        const char* exchange;
    };
    // In turn: a contract that is not the main one, a code that is already an alias, two exchanges
    // that do not match the contract, another month that is not the main one, and an empty code.
    for (const Case& c : {Case{"rb2410", "SHFE"}, Case{"rbZL", "SHFE"}, Case{"rb2405", "DCE"},
                          Case{"rb2405", "X"}, Case{"IF2405", "CFFEX"}, Case{"", "SHFE"}}) {
        std::vector<TickRecord> copies(1);
        EXPECT_FALSE(CFuturesInstrumentInfo::MakeAliasTicks(MakeTick(c.code, c.exchange), copies)) << c.code;
    }
    // A short exchange code leaves the output as it was.
    std::vector<TickRecord> kept(2);
    // Two elements go in and two must remain, which shows that the output is not even cleared.
    CFuturesInstrumentInfo::MakeAliasTicks(MakeTick("rb2405", "S"), kept);
    EXPECT_EQ(kept.size(), 2u);

    std::vector<TickRecord> copies;
    EXPECT_TRUE(CFuturesInstrumentInfo::MakeAliasTicks(MakeTick("IF2404", "CFFEX"), copies));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(TickRecord_Text(copies[0].code), "IFZL");
}

TEST_F(RefdataTest, AliasesResolveToRealContracts) {
    LoadGoodsText(Fixture("goods.json"));
    // Goods alone are not enough to resolve an alias. The reset below drops this half-loaded state
    // before the full load.
    EXPECT_EQ(CFuturesInstrumentInfo::GetRealCode("rbZL"), ""); // before the start-up
    CFuturesInstrumentInfo::ResetForTesting();
    LoadReferenceData();
    struct Case {
        const char* code;
        const char* mainReal;
        const char* real;
    };
    // The two lookups differ on an empty code: GetMainRealCode gives "IFZL", GetRealCode gives
    // nothing. An unknown alias gives an empty text from both, while "rbCL" passes through
    // unchanged.
    for (const Case& c : {Case{"rbZL", "rb2405", "rb2405"}, Case{"SRZL", "SR405", "SR405"},
                          Case{"IFZL", "IF2404", "IF2404"}, Case{"rb2405", "rb2405", "rb2405"},
                          Case{"rbCL", "rbCL", "rbCL"}, Case{"zzZL", "", ""}, Case{"", "IFZL", ""}}) {
        EXPECT_EQ(CFuturesInstrumentInfo::GetMainRealCode(c.code), c.mainReal) << c.code;
        EXPECT_EQ(CFuturesInstrumentInfo::GetRealCode(c.code), c.real) << c.code;
    }
    CFuturesInstrumentInfo::ResetForTesting();
    // With no aliases loaded the code comes back as it is, unlike the unknown "zzZL" above, which
    // gives an empty text.
    EXPECT_EQ(CFuturesInstrumentInfo::GetMainRealCode("rbZL"), "rbZL"); // an empty alias map
}

TEST_F(RefdataTest, ForeignCodesConvertBothWays) {
    struct Case {
        int edition;
        const char* now;
        const char* letter;
        const char* dated;
    };
    // The letter form has one year digit, so the decade comes from the clock. In 2028 a 4 means
    // 2024 (four years back) rather than 2034 (six ahead); at the end of 2029 a 0 means 2030; in
    // 2020 a 5 means 2025, not 2015. Z is December and F January. Edition 0 converts nothing.
    for (const Case& c :
         {Case{1, "20240410100000", "CLZ4", "CL_2024-12"}, Case{1, "20280101100000", "CLZ4", "CL_2024-12"},
          Case{1, "20291231100000", "CLZ0", "CL_2030-12"}, Case{1, "20200101100000", "HSIF5", "HSI_2025-01"},
          Case{0, "20240410100000", "CLZ4", "CLZ4"}}) {
        Data_SetMarketEdition(c.edition);
        SetNow(c.now);
        std::string code = c.letter;
        CFuturesInstrumentInfo::LetterCodeToDateCode(code);
        EXPECT_EQ(code, c.dated) << c.letter << " " << c.now;
        // Converts the result of the first step, so each case is a round trip.
        CFuturesInstrumentInfo::DateCodeToLetterCode(code);
        EXPECT_EQ(code, c.letter) << c.dated;
    }
    // Codes without the month-letter or the dated form stay as they are.
    Data_SetMarketEdition(1);
    // A is no month letter, months 00 and 13 are out of range, and the others lack a part or the
    // underscore.
    for (const char* code : {"CLA4", "CL", "CL_2024-1X", "CL_2024-13", "CL_2024-00", "X-12", "CL2024-12"}) {
        std::string letter = code, dated = code;
        CFuturesInstrumentInfo::LetterCodeToDateCode(letter);
        CFuturesInstrumentInfo::DateCodeToLetterCode(dated);
        EXPECT_EQ(letter, code);
        EXPECT_EQ(dated, code);
    }
    Data_SetMarketEdition(0);
    std::string domestic = "CL_2024-12";
    // The table above gives edition 0 only a letter code; this covers a well-formed dated one.
    CFuturesInstrumentInfo::DateCodeToLetterCode(domestic);
    EXPECT_EQ(domestic, "CL_2024-12");
}

} // namespace
} // namespace refdata_test
