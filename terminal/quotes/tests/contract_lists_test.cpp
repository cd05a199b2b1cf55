/*
 * Checks the contract lists behind the pickers, the two per-user files and the quotation colours
 * against a fixture catalogue and program folder. The list tests fill a ContractSelection first
 * and take the goods map for the history from it, except where a test needs more products than the
 * catalogue offers. The history tests save through the public functions and read the file back
 * separately, so they cover the stored order as well as the return values. The user selection and
 * the colours are global state, which those tests set, reload or reset themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "foundation/json_text.h"
#include "foundation/user_settings.h"
#include "platform/program_dir.h"
#include "quotes_fixture.h"
#include "terminal/quotes/contract_selection.h"
#include "terminal/quotes/contract_text.h"
#include "terminal/quotes/quotation_colours.h"
#include "terminal/quotes/selected_contracts.h"
#include "terminal/quotes/user_selection.h"

namespace quotes_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using ContractListsTest = QuotesTest;

TEST_F(ContractListsTest, FillCopiesTheCatalogueIntoTreeRowsTextsAndNames) {
    ContractSelection selection;
    selection.Fill();
    // The rows follow the order of the exchange codes checked below, CFFEX to SHFE, and not that
    // of the displayed names.
    EXPECT_THAT(selection.TreeRows(),
                ElementsAre(ElementsAre("中金所", "沪深300", "十年国债"), ElementsAre("郑州商品", "白糖"),
                            ElementsAre("大连商品", "铁矿石", "豆粕"), ElementsAre("香港交易所", "恒指"),
                            ElementsAre("上海商品", "黄金", "铜", "螺纹钢", "橡胶")));
    EXPECT_THAT(selection.GroupNames(), ElementsAre("CFFEX", "CZCE", "DCE", "HKEX", "SHFE"));
    // Valid contracts, then the continuous one, product by product.
    const auto& all = selection.AllContractTexts();
    const auto ru = std::find(all.begin(), all.end(), "RU2405    ru2405");
    ASSERT_NE(ru, all.end());
    // The four entries from RU2405 on are all of 橡胶, the last product of the last group, which is
    // why the continuous contract is also the final text of the whole list.
    EXPECT_THAT(std::vector<std::string>(ru, ru + 4),
                ElementsAre("RU2405    ru2405", "RU2409    ru2409", "RU2501    ru2501", "RU主连    ruZL"));
    EXPECT_EQ(all.back(), "RU主连    ruZL");
    EXPECT_EQ(selection.NameToCode().at("RU主连"), "ruZL");
    EXPECT_EQ(selection.NameToCode().at("IF2406"), "IF2406");

    const auto before = all;
    // A second Fill has to replace the lists; if it appended, the texts would double and the tree
    // would have ten rows.
    selection.Fill();
    EXPECT_EQ(selection.AllContractTexts(), before);
    EXPECT_EQ(selection.TreeRows().size(), 5u);
}

TEST_F(ContractListsTest, KindMasksPickListsInTheirOrder) {
    ContractSelection selection;
    selection.Fill();
    const std::vector<std::string> valid = {"RU2405    ru2405", "RU2409    ru2409", "RU2501    ru2501"};
    struct Case {
        std::string product;
        int mask;
        std::vector<std::string> expected;
    };
    // Mask 5 is 1 + 4, and each of the two bits yields the valid contracts for this product, so
    // they are expected twice: a query joins its kinds without removing duplicates.
    std::vector<std::string> twice = valid;
    twice.insert(twice.end(), valid.begin(), valid.end());
    std::vector<std::string> tree = valid;
    tree.push_back("RU主连    ruZL");
    // The masks are sums of bits: 68 is 64 + 4, the valid contracts followed by the continuous
    // one, and 64 | 2 gives the main contract before the continuous one. The order comes from the
    // query, not from how the mask is written.
    const Case cases[] = {
        {"橡胶", 1, valid},
        {"橡胶", 2, {"RU2409    ru2409"}},
        {"橡胶", 5, twice},
        {"橡胶", 68, tree},
        {"橡胶", 64 | 2, {"RU2409    ru2409", "RU主连    ruZL"}},
        {"橡胶", 8 | 16 | 128, {}},
        {"螺纹钢", 32, {"RB2404    rb2404"}},
        {"铁矿石", 1, {}},   // no valid contracts
        {"十年国债", 2, {}}, // no main contract
        {"不存在", 0xFF, {}},
    };
    for (const Case& c : cases) {
        // The leftover entry shows that the query clears its output, even when the product is
        // unknown or has nothing of that kind.
        std::vector<std::string> out = {"left over"};
        selection.QueryProductKinds(c.product, out, c.mask);
        EXPECT_EQ(out, c.expected) << Fun_GbkToUtf8(c.product) << " mask " << c.mask;
    }
    std::vector<std::string> group;
    // A group query goes through its products in tree order, so the main contract of 铁矿石 comes
    // before that of 豆粕.
    selection.QueryGroupKinds("大连商品", group, 2);
    EXPECT_THAT(group, ElementsAre("I2405    i2405", "M2405    m2405"));
}

TEST_F(ContractListsTest, CodeSearchFindsTheProductInAnyLetterCase) {
    ContractSelection selection;
    selection.Fill();
    struct Case {
        const char* typed;
        const char* group;
        const char* product;
    };
    // Both a bare product code ("sr") and a full contract code ("if2405") lead to the product. An
    // unknown code and an empty text must find nothing.
    const Case cases[] = {{"ru", "上海商品", "橡胶"},
                          {"RU", "上海商品", "橡胶"},
                          {"Ru", "上海商品", "橡胶"},
                          {"if2405", "中金所", "沪深300"},
                          {"sr", "郑州商品", "白糖"},
                          {"hsi", "香港交易所", "恒指"},
                          {"zz", "", ""},
                          {"", "", ""}};
    for (const Case& c : cases) {
        // Starting from "x" proves that a failed search empties both outputs. The expected return
        // value is derived from the table: true where a product is given.
        std::string group = "x", product = "x";
        EXPECT_EQ(selection.FindProductByCode(c.typed, group, product), *c.product != 0) << c.typed;
        EXPECT_EQ(group, c.group) << c.typed;
        EXPECT_EQ(product, c.product) << c.typed;
    }
}

// A plain search as the second opinion on the quick search.
bool PlainContains(std::string text, std::string pattern) {
    // Folds only the ASCII letters, 'a' (97) becoming 'A' (65). The strings are parameters taken
    // by value, so the caller's texts do not change.
    auto upper = [](std::string& s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    };
    upper(text);
    upper(pattern);
    return text.find(pattern) != std::string::npos;
}

TEST(ContractTextTest, ContainsNoCaseAgreesWithAPlainSearch) {
    // All 72 pairs are compared. "aab" in "aaab" and "abd" in "abcabd" match only after a partial
    // match has failed, which catches a search that skips too far. "abcabdx" is longer than the
    // text it resembles, and an empty pattern is found in every text, the empty one included.
    const char* texts[] = {"RU2409    ru2409", "RB主连    rbZL", "aaab", "abcabd", "", "x"};
    const char* patterns[] = {"ru24", "RU2409", "09", "zl",      "主连", "aab",
                              "abd",  "cab",    "",   "abcabdx", "x",    "d"};
    for (const char* text : texts)
        for (const char* pattern : patterns)
            EXPECT_EQ(ContainsNoCase(text, pattern), PlainContains(text, pattern))
                << text << " / " << pattern;
}

TEST(ContractTextTest, NameIsTheFirstPieceAndCodeTheLast) {
    EXPECT_EQ(ContractText_Name("RU2409    ru2409"), "RU2409");
    EXPECT_EQ(ContractText_Code("RU2409    ru2409"), "ru2409");
    // A text of a single piece serves as both name and code.
    EXPECT_EQ(ContractText_Name("ru2409"), "ru2409");
    EXPECT_EQ(ContractText_Code("ru2409"), "ru2409");
}

// ---- SelectedContract.json ----

std::string SelectedFile() {
    // Returns the raw bytes, so that a test can tell that a refused save left the file exactly as
    // it was.
    return platform::ReadFile(refdata_test::ProgramTree().File("user/u1/SelectedContract.json"));
}

SelectedContractList ReadSelected() {
    CSelectedContractFileToJson file;
    SelectedContractList record;
    file.Load(record);
    return record;
}

TEST_F(ContractListsTest, ChosenContractGoesInFrontOnceAndUnknownCodesAreNotSaved) {
    ContractSelection selection;
    selection.Fill();
    const GoodsMap& goods = selection.Goods();
    // An unknown code is refused before anything is written, so the record read next is still
    // empty.
    EXPECT_FALSE(SelectedContracts_SaveText(SelectedContracts_UserFile(), "ZZ9999    zz9999", goods));
    EXPECT_EQ(ReadSelected().strCode, "");

    EXPECT_TRUE(SelectedContracts_SaveText(SelectedContracts_UserFile(), "RU2409    ru2409", goods));
    EXPECT_TRUE(SelectedContracts_SaveText(SelectedContracts_UserFile(), "RB2405    rb2405", goods));
    // The later save comes first in both lists, which are kept in step here because each contract
    // has its own product.
    EXPECT_EQ(ReadSelected().strName, "螺纹钢/橡胶");
    EXPECT_EQ(ReadSelected().strCode, "RB2405    rb2405/RU2409    ru2409");
    const std::string before = SelectedFile();
    // The contract is already at the front, so the call reports false and the bytes must not
    // change.
    EXPECT_FALSE(SelectedContracts_SaveText(SelectedContracts_UserFile(), "RB2405    rb2405", goods));
    EXPECT_EQ(SelectedFile(), before);
    // Choosing an older one again makes it the most recent.
    EXPECT_TRUE(SelectedContracts_SaveText(SelectedContracts_UserFile(), "RU2409    ru2409", goods));
    EXPECT_EQ(ReadSelected().strName, "橡胶/螺纹钢");
    EXPECT_EQ(ReadSelected().strCode, "RU2409    ru2409/RB2405    rb2405");

    const SavedContracts saved = SelectedContracts_Load(SelectedContracts_UserFile(), goods);
    EXPECT_THAT(saved.names, ElementsAre("橡胶", "螺纹钢"));
    EXPECT_THAT(saved.byProduct.at("橡胶"), ElementsAre("RU2409    ru2409"));
}

TEST_F(ContractListsTest, TheTwentyFirstProductTrimsTheOldestAndKeepsRecencyOrder) {
    GoodsMap goods;
    // Makes 21 products, p100 to p120, one more than the limit, each with a single contract, so
    // that cutting one name must also remove exactly one text.
    for (int i = 0; i <= 20; ++i) {
        const std::string n = std::to_string(100 + i);
        goods["c" + n] = GoodsEntry{"g", "G", "p" + n, "C" + n};
    }
    for (int i = 0; i <= 20; ++i) {
        const std::string n = std::to_string(100 + i);
        ASSERT_TRUE(SelectedContracts_SaveText(SelectedContracts_UserFile(), "C" + n + "    c" + n, goods));
    }
    std::string names, codes;
    // Counts down from 20 to 1 because the most recent product comes first; number 0, saved first,
    // is the one trimmed.
    for (int i = 20; i >= 1; --i) {
        const std::string n = std::to_string(100 + i);
        names.append(names.empty() ? "" : "/").append("p" + n);
        codes.append(codes.empty() ? "" : "/").append("C" + n + "    c" + n);
    }
    EXPECT_EQ(ReadSelected().strName, names);
    EXPECT_EQ(ReadSelected().strCode, codes);
}

TEST_F(ContractListsTest, PickerChoiceIsSavedPairByPairAndAlwaysWritten) {
    ContractSelection selection;
    selection.Fill();
    // The middle pair has an unknown code and is skipped. RB主连 is saved after RU2409 and therefore
    // stands in front of it, and its product 螺纹钢 likewise leads the names.
    SelectedContracts_SaveChosen({{"RU2409", "ru2409"}, {"X", "zz01"}, {"RB主连", "rbZL"}},
                                 selection.Goods());
    EXPECT_EQ(ReadSelected().strName, "螺纹钢/橡胶");
    EXPECT_EQ(ReadSelected().strCode, "RB主连    rbZL/RU2409    ru2409");
    // With the file gone, saving an empty choice must still create it, which shows that this path
    // writes even when nothing changes.
    std::filesystem::remove(refdata_test::ProgramTree().File("user/u1/SelectedContract.json"));
    SelectedContracts_SaveChosen({}, selection.Goods());
    EXPECT_TRUE(std::filesystem::exists(refdata_test::ProgramTree().File("user/u1/SelectedContract.json")));
}

// ---- userSel.json ----

TEST_F(ContractListsTest, UserSelectionRoundTripsThroughItsFile) {
    g_userSelCodes = {"rb2405", "ruZL"};
    // Removes the whole account folder, so the save has to create the folder as well as the file.
    std::filesystem::remove_all(File("user/u1"));
    ASSERT_TRUE(UI_SaveUserSel());
    const std::string text = platform::ReadFile(File("user/u1/userSel.json"));
    Json::Value written, expected;
    ASSERT_TRUE(Json_Parse(text, written));
    ASSERT_TRUE(Json_Parse(R"({"version_number": 1, "userSel": [{"EnCode": "rb2405"}, {"EnCode": "ruZL"}]})",
                           expected));
    EXPECT_EQ(written, expected);
    EXPECT_NE(text.find("\n   \"version_number\" : 1"), std::string::npos) << text; // styled
    // Emptied first, so that the codes checked next can only have come from the file.
    g_userSelCodes.clear();
    UI_LoadUserSel();
    EXPECT_THAT(g_userSelCodes, ElementsAre("rb2405", "ruZL"));

    // The code is already in the list, so adding it gives rb2405, ruZL, rb2405. Deleting it then
    // takes out only the first, leaving ruZL, rb2405.
    UI_AddUserSel("rb2405");
    UI_DelUserSel("rb2405");
    EXPECT_THAT(g_userSelCodes, ElementsAre("ruZL", "rb2405"));

    // A file that does not parse leaves the codes in memory alone, whereas a valid one without
    // "userSel" empties them.
    platform::WriteFile(File("user/u1/userSel.json"), "{broken");
    UI_LoadUserSel();
    EXPECT_THAT(g_userSelCodes, ElementsAre("ruZL", "rb2405"));
    platform::WriteFile(File("user/u1/userSel.json"), R"({"version_number":1})");
    UI_LoadUserSel();
    EXPECT_THAT(g_userSelCodes, IsEmpty());
}

// ---- colour schemes ----

TEST(QuotationColoursTest, InstalledSchemesAndBrokenOnesAreRead) {
    // The generation is a running count that other tests may have raised, so only the difference
    // is checked: one step for each of the two loads.
    const std::uint64_t before = Quote_ColourGeneration();
    UI_LoadQuotationColours(std::string(SUITE_OUT_DIR) + "/config/colorScheme1.ini");
    // `c` is a reference to the live colours, so each later load shows through it without fetching
    // it again.
    const QuotationColours& c = Quote_Colours();
    EXPECT_TRUE(c.loaded);
    EXPECT_EQ(c.m_bk, ui::Rgb(0, 0, 0));
    EXPECT_EQ(c.m_up, ui::Rgb(255, 70, 70));
    EXPECT_EQ(c.m_dowm, ui::Rgb(0, 210, 0));
    EXPECT_EQ(c.m_header, ui::Rgb(0, 220, 220));
    UI_LoadQuotationColours(std::string(SUITE_OUT_DIR) + "/config/colorScheme2.ini");
    EXPECT_EQ(c.m_bk, ui::Rgb(255, 255, 255));
    EXPECT_EQ(c.m_selRow, ui::Rgb(204, 226, 255));
    EXPECT_EQ(Quote_ColourGeneration(), before + 2);

    const platform::TempDir dir;
    // The file has a value for m_bk but in another section, so the colours must fall to 0 and not
    // keep those of the scheme loaded before.
    platform::WriteFile(dir.File("a.ini"), "[Other]\r\nm_bk=255\r\n");
    UI_LoadQuotationColours(dir.File("a.ini"));
    EXPECT_EQ(c.m_bk, 0u);
    EXPECT_EQ(c.m_text1, 0u);
    // The decimal 255 is pure red, since red is the lowest byte of the colour. The hexadecimal
    // form is not understood and reads as 0.
    platform::WriteFile(dir.File("b.ini"), "[Quotation]\r\nm_bk=255\r\nm_up=0xFF\r\n");
    UI_LoadQuotationColours(dir.File("b.ini"));
    EXPECT_EQ(c.m_bk, ui::Rgb(255, 0, 0));
    EXPECT_EQ(c.m_up, 0u);
    // The colours are shared by the whole test program, so they are reset for the tests that
    // follow.
    Quote_ResetColoursForTesting();
}

} // namespace
} // namespace quotes_test
