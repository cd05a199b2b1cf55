// docs/script-language.md against the shipped catalogue: every Keyword row is one table row of
// the reference, in the section of its kind, with both its names; a function's row gives the
// parameters and result type of its Function row. Neither can change without the other.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Indexed by the catalogue's type code, so the order matters: 4 is Numeric and 6 is NumericSeries.
// A new name also needs a higher bound in TypeName.
const char* const kTypeNames[] = {"void",       "Bool",          "BoolRef",      "BoolSeries", "Numeric",
                                  "NumericRef", "NumericSeries", "String",       "StringRef",  "StringSeries",
                                  "Integer",    "Indicator",     "GlobalNumeric"};

// A code outside 0 to 12 gives "?" instead of reading past the array, and so shows up as a
// mismatch with the reference.
std::string TypeName(int code) {
    return code >= 0 && code < 13 ? kTypeNames[code] : "?";
}

// Empty text gives no parts. An empty part in the middle is kept but one after the last separator
// is not: "a,,b" gives three parts, "a,b," two.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

std::string Trim(std::string text) {
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The size check keeps a single backquote from counting as both the opening and the closing one.
std::string Unquote(const std::string& cell) {
    const std::string t = Trim(cell);
    return t.size() >= 2 && t.front() == '`' && t.back() == '`' ? t.substr(1, t.size() - 2) : t;
}

// One word of the reference. The parameters and result stay empty for kinds below 6, for which
// ReadReference does not read those cells.
struct DocRow {
    int kind = -1;
    std::string english, chinese, parameters, result;
};

// The table rows of the reference, each with the kind of its section.
std::vector<DocRow> ReadReference() {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/docs/script-language.md");
    std::vector<DocRow> rows;
    int kind = -1;
    for (std::string line; std::getline(in, line);) {
        // A heading sets the kind for the rows below it until the next heading. One ending in
        // "(kind 6)" gives 6, as stoi stops at the bracket; one without a kind gives -1, and its
        // tables are skipped.
        if (line.rfind("## ", 0) == 0) {
            const std::size_t at = line.rfind("(kind ");
            kind = at == std::string::npos ? -1 : std::stoi(line.substr(at + 6));
            continue;
        }
        // Word rows begin with a backquoted cell, so the header and ruler lines of a table drop
        // out here.
        if (line.rfind("| `", 0) != 0 || kind < 0) continue;
        // Without its leading bar the line splits with the English word in cell 0; otherwise an
        // empty cell would come first.
        std::vector<std::string> cells = Split(line.substr(1), '|');
        DocRow row;
        row.kind = kind;
        row.english = Unquote(cells.at(0));
        row.chinese = Unquote(cells.at(1));
        // Kinds from 6 up are functions and need four cells. at() throws on a shorter row, so a
        // malformed one fails the test and is not passed over.
        if (kind >= 6) {
            row.parameters = Trim(cells.at(2));
            row.result = Trim(cells.at(3));
        }
        rows.push_back(row);
    }
    return rows;
}

// The catalogue in the shape the reference is compared in: a keyword is its kind, English name and
// Chinese name.
struct Catalogue {
    std::set<std::tuple<int, std::string, std::string>> keywords;
    std::map<std::string, std::pair<std::string, std::string>> functions; // name -> parameters, result
};

// A NULL column comes back as a null pointer, from which no std::string may be built, so it
// becomes empty text.
std::string Text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

Catalogue ReadCatalogue() {
    Catalogue catalogue;
    sqlite3* db = nullptr;
    // The ASSERT macros need a function returning void, so this is an EXPECT. Opening read-only
    // keeps SQLite from creating an empty catalogue when the file is absent.
    EXPECT_EQ(sqlite3_open_v2((std::string(SUITE_OUT_DIR) + "/system/formula/lib/formula.db").c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "select name, kind, en_name from Keyword", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        catalogue.keywords.emplace(sqlite3_column_int(statement, 1), Text(statement, 2), Text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db,
                       "select funcname, para_type, para_name, \"return\" from Function where type in (0, 1)",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The two columns are parallel lists: types "4,6" with names "a,b" give "a (Numeric), b
        // (NumericSeries)". Fewer names than types make at() throw.
        const std::vector<std::string> types = Split(Text(statement, 1), ',');
        const std::vector<std::string> names = Split(Text(statement, 2), ',');
        std::string parameters;
        for (std::size_t i = 0; i < types.size(); ++i)
            parameters += (i ? ", " : "") + names.at(i) + " (" + TypeName(std::stoi(types[i])) + ")";
        // The reference writes "-" for a function without parameters, so empty text is turned into
        // the same sign.
        catalogue.functions[Text(statement, 0)] = {parameters.empty() ? "-" : parameters,
                                                   TypeName(sqlite3_column_int(statement, 3))};
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return catalogue;
}

TEST(LanguageReference, EveryCatalogueWordIsDescribedAndNothingElse) {
    const Catalogue catalogue = ReadCatalogue();
    // With an empty catalogue the closing loop would check nothing, so a minimum size is required
    // first.
    ASSERT_GT(catalogue.keywords.size(), 100u);
    std::set<std::tuple<int, std::string, std::string>> described;
    for (const DocRow& row : ReadReference()) {
        SCOPED_TRACE(row.english + " " + row.chinese);
        // emplace reports false for a tuple that is already there, which is how a row listed twice
        // is caught.
        EXPECT_TRUE(described.emplace(row.kind, row.english, row.chinese).second) << "described twice";
        EXPECT_TRUE(catalogue.keywords.count({row.kind, row.english, row.chinese}))
            << "not a Keyword row of kind " << row.kind;
        if (row.kind < 6) continue;
        const auto function = catalogue.functions.find(row.english);
        ASSERT_NE(function, catalogue.functions.end()) << "no Function row";
        EXPECT_EQ(row.parameters, function->second.first);
        EXPECT_EQ(row.result, function->second.second);
    }
    // The loop above finds words that are described but not in the catalogue; this one finds the
    // opposite.
    for (const auto& keyword : catalogue.keywords)
        EXPECT_TRUE(described.count(keyword))
            << "undescribed: " << std::get<1>(keyword) << " " << std::get<2>(keyword);
}

// Every function group of the class view, and every element group, has words.
TEST(LanguageReference, EveryGroupHasWords) {
    const Catalogue catalogue = ReadCatalogue();
    std::set<int> kinds;
    for (const auto& keyword : catalogue.keywords)
        kinds.insert(std::get<0>(keyword));
    // The kinds are listed by hand and not taken from the data, so that a group losing its last
    // word is noticed.
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 100})
        EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
}

} // namespace
