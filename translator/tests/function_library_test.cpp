/*
 * Checks how FormulaDbLibrary looks up functions and named constants, against a real SQLite file
 * built from the committed SQL text. A global environment builds that file in a temporary program
 * folder before the first test and removes it after the last. The tests share the file but make
 * their own library objects, which reach it through the program folder set by the environment.
 * They then compare the returned flags, codes and entry fields with the rows of the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/program_dir.h"
#include "translator/function_library.h"
#include "translator/tests/fixture_library.h"

using namespace translator;
using testing::ElementsAre;
namespace fs = std::filesystem;

namespace {

// A program folder whose system/formula/lib/formula.db is built from the committed SQL text.
class FormulaDbEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Two random numbers in the folder name keep test processes that run at the same time from
        // using, and deleting, the same folder.
        std::random_device random;
        root = fs::temp_directory_path() /
               ("translator-tests-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(root / "system/formula/lib");
        // The tests give no absolute path, so the program folder has to point here before the
        // first of them runs.
        platform::SetProgramDirForTesting(root.string());
        std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/translator/tests/formula_fixture.sql");
        std::ostringstream sql;
        sql << in.rdbuf();
        std::string error;
        // A fatal failure in a global SetUp makes GoogleTest run no tests, so none meets a
        // half-built database.
        ASSERT_TRUE(
            FixtureLibrary_Create((root / "system/formula/lib/formula.db").string(), sql.str(), error))
            << error;
    }
    void TearDown() override {
        // The overload with an error_code does not throw, so a file that cannot be removed does
        // not fail the run.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// GoogleTest owns and deletes the environment; the pointer is kept only to reach root.
// Registration happens during static initialisation, before the tests are started.
FormulaDbEnvironment* const g_formulaDb =
    static_cast<FormulaDbEnvironment*>(testing::AddGlobalTestEnvironment(new FormulaDbEnvironment));

// Flattens each parameter to its type and name, such as "4 offset", so that a whole list fits one
// ElementsAre. A parameter without a name keeps the blank: "6 ".
std::vector<std::string> Params(const FunctionEntry& entry) {
    std::vector<std::string> params;
    for (const ParamInfo& param : entry.m_vecParams)
        params.push_back(std::to_string(param.m_nType) + " " + param.m_strName);
    return params;
}

TEST(TranslatorFunctionLibrary, FindsFunctionsByNameWithoutRegardToCase) {
    FormulaDbLibrary library;
    EXPECT_TRUE(library.isLibraryFunction("average"));
    EXPECT_TRUE(library.isLibraryFunction("AVERAGE"));
    EXPECT_FALSE(library.isLibraryFunction("Avg"));
    EXPECT_FALSE(library.isLibraryFunction("平均值")); // a display name is no function name
}

TEST(TranslatorFunctionLibrary, FillsTheEntryFromTheRow) {
    FormulaDbLibrary library;
    FunctionEntry entry;
    ASSERT_TRUE(library.findLibraryFunction("close", entry));
    EXPECT_EQ(entry.m_strName, "Close");
    EXPECT_EQ(entry.m_nType, 1);
    EXPECT_EQ(entry.m_nCompiled, 1);
    EXPECT_EQ(entry.m_nReturnType, 4);
    EXPECT_THAT(Params(entry), ElementsAre("4 offset"));
    EXPECT_EQ(entry.m_strCallPrefix, "Data(0).");
    EXPECT_THAT(entry.m_vecLeadingArgs, ElementsAre("a", "b"));
    EXPECT_THAT(entry.m_vecTrailingArgs, ElementsAre("c"));

    // The same entry is filled a second time. Its empty leading arguments show that "a" and "b"
    // from Close were cleared and not carried over.
    ASSERT_TRUE(library.findLibraryFunction("Average", entry));
    EXPECT_EQ(entry.m_strFileName, "Average.zep");
    EXPECT_THAT(Params(entry), ElementsAre("6 Price", "4 Length"));
    EXPECT_TRUE(entry.m_vecLeadingArgs.empty());
}

TEST(TranslatorFunctionLibrary, FallsBackToTheDisplayName) {
    FormulaDbLibrary library;
    FunctionEntry entry;
    ASSERT_TRUE(library.findLibraryFunction("均线", entry));
    EXPECT_EQ(entry.m_strName, "MA");
    EXPECT_EQ(entry.m_nType, 3);
    EXPECT_THAT(Params(entry), ElementsAre("4 a", "4 b", "6 c"));
    // Part of a display name is no match: this is only the first character of the name found
    // above.
    EXPECT_FALSE(library.findLibraryFunction("均", entry));
}

TEST(TranslatorFunctionLibrary, PairsTypeCodesWithNames) {
    FormulaDbLibrary library;
    FunctionEntry entry;
    ASSERT_TRUE(library.findLibraryFunction("Odd", entry));
    EXPECT_THAT(Params(entry), ElementsAre("4 x", "6 ")); // fewer names than type codes
    EXPECT_EQ(entry.m_strCallPrefix, "");
    ASSERT_TRUE(library.findLibraryFunction("Bare", entry));
    EXPECT_TRUE(entry.m_vecParams.empty()); // an empty para_type gives none
    EXPECT_EQ(entry.m_nReturnType, 7);
}

TEST(TranslatorFunctionLibrary, FindsFunctionNamesExactlyAndConstantsByType) {
    FormulaDbLibrary library;
    std::string text = "untouched";
    EXPECT_EQ(library.findLibraryName("Average", 0, text), kLibraryFunction);
    // Function names are compared exactly here, whereas isLibraryFunction accepts "average".
    EXPECT_EQ(library.findLibraryName("average", 0, text), kLibraryUnknown);
    // Neither a function match nor a failed lookup writes to the text; a constant does, as the
    // next checks show.
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(library.findLibraryName("红色", 1, text), kLibraryConstant);
    EXPECT_EQ(text, "RED_ONE");
    // The type picks among constants of one name: 1 gives RED_ONE, 0 gives COLOR_RED and 5 matches
    // nothing.
    EXPECT_EQ(library.findLibraryName("红色", 0, text), kLibraryConstant);
    EXPECT_EQ(text, "COLOR_RED");
    EXPECT_EQ(library.findLibraryName("红色", 5, text), kLibraryUnknown);
}

TEST(TranslatorFunctionLibrary, NamesNeverChangeTheQuery) {
    FormulaDbLibrary library;
    std::string text;
    FunctionEntry entry;
    // Pasted between quotes into a statement, these names would change its condition; the last one
    // would even find Average. Taken as plain values they match no row.
    for (const char* name : {"' or '1'='1", "x' or 1=1 --", "Average' --"}) {
        EXPECT_FALSE(library.isLibraryFunction(name)) << name;
        EXPECT_FALSE(library.findLibraryFunction(name, entry)) << name;
        EXPECT_EQ(library.findLibraryName(name, 0, text), kLibraryUnknown) << name;
    }
    EXPECT_TRUE(library.isLibraryFunction("Average"));
}

TEST(TranslatorFunctionLibrary, MissingDatabaseIsNotFoundAndNotCreated) {
    FormulaDbLibrary library(L"system/formula/lib/missing.db");
    std::string text;
    FunctionEntry entry;
    EXPECT_FALSE(library.isLibraryFunction("Average"));
    EXPECT_FALSE(library.findLibraryFunction("Average", entry));
    // This lookup tells a missing database from an unknown name; the two above can only answer
    // false.
    EXPECT_EQ(library.findLibraryName("Average", 0, text), kLibraryNoDatabase);
    EXPECT_FALSE(fs::exists(g_formulaDb->root / "system/formula/lib/missing.db"));
}

} // namespace
