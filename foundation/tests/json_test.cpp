/*
 * Pins down the JSON helpers from plain text up to files, and the upload URL builders at the end.
 * The text tests parse and write Json::Value in memory, while the file tests derive from
 * InstallTreeTest and compare what is on disk byte for byte. A failed parse leaves the caller's
 * value as it was, and the file classes keep the output argument when the file cannot be read.
 * AccountHistory differs: it clears the output when it finds no recent account.
 */
#include "foundation/json_text.h"

#include <gtest/gtest.h>

#include "foundation/account_history.h"
#include "foundation/json_files.h"
#include "foundation/json_reply.h"
#include "foundation/upfile_urls.h"
#include "install_tree.h"

namespace {

TEST(JsonText, GbkKeysAndValuesRoundTripByteForByte) {
    Json::Value root;
    root[kGbkStartTime] = kGbkZhong + "x";
    root["code"] = "rb2405";
    const std::string compact = Json_WriteCompact(root);
    // Members are written in byte order, not in the order they were set: "code" precedes the GBK
    // key because 'c' is below 0xC6.
    EXPECT_EQ(compact, "{\"code\":\"rb2405\",\"" + kGbkStartTime + "\":\"" + kGbkZhong + "x\"}\n");
    EXPECT_EQ(compact.find("\\u"), std::string::npos);
    for (const std::string& text : {compact, Json_WriteStyled(root)}) {
        Json::Value back;
        ASSERT_TRUE(Json_Parse(text, back));
        EXPECT_EQ(back[kGbkStartTime].asString(), kGbkZhong + "x");
    }
}

// Comments a user wrote into a settings file stay, and the file written back still parses.
TEST(JsonText, CommentsSurviveAWriteBackInBothForms) {
    const std::string text = "// the page\n{\n"
                             "  \"addJump\": 1, // ticks; */ not the end\n"
                             "  \"list\": [1, // first\n 2],\n"
                             "  /* two\n     lines */ \"inner\": {\"d\": \"x\" // last\n}\n"
                             "}\n// tail\n";
    Json::Value root;
    ASSERT_TRUE(Json_Parse(text, root));
    const std::string compact = Json_WriteCompact(root);
    EXPECT_EQ(compact.find('\n'), compact.size() - 1) << compact;
    for (auto* write : {&Json_WriteCompact, &Json_WriteStyled}) {
        const std::string written = write(root);
        SCOPED_TRACE(written);
        Json::Value back;
        ASSERT_TRUE(Json_Parse(written, back));
        EXPECT_EQ(back, root);
        for (const char* comment : {"the page", "ticks;", "not the end", "first", "lines", "last", "tail"})
            EXPECT_NE(written.find(comment), std::string::npos) << comment;
    }
}

TEST(JsonText, StyledFormAndEscapes) {
    Json::Value root;
    root["DisclaimerStatus"] = "1";
    root["ctl"] = "a\nb\x01";
    EXPECT_EQ(Json_WriteStyled(root),
              "{\n   \"DisclaimerStatus\" : \"1\",\n   \"ctl\" : \"a\\nb\\u0001\"\n}\n");
}

TEST(JsonText, ValueAsTextTakesScalarsOnly) {
    Json::Value root;
    ASSERT_TRUE(Json_Parse(R"({"s":"x","b":true,"n":3,"d":1.5,"z":null,"a":[1],"o":{}})", root));
    EXPECT_EQ(Json_ValueAsText(root["s"]), "x");
    EXPECT_EQ(Json_ValueAsText(root["b"]), "true");
    EXPECT_EQ(Json_ValueAsText(root["n"]), "3");
    EXPECT_EQ(Json_ValueAsText(root["d"]), "1.5");
    EXPECT_EQ(Json_ValueAsText(root["z"]), "");
    EXPECT_EQ(Json_ValueAsText(root["a"]), "");
    EXPECT_EQ(Json_ValueAsText(root["o"]), "");
    EXPECT_FALSE(Json_Parse("abc", root));
    EXPECT_EQ(root["s"].asString(), "x"); // a failed parse leaves the root alone
}

// Nesting past the reader's limit of 1000 is a failed parse, never an exception, and the
// reply reader (which converts every string) answers the same.
TEST(JsonText, NestingDeeperThanAThousandIsRefused) {
    struct Case {
        std::size_t depth;
        bool parses;
    };
    // 1000 is the last depth that parses and 1001 the first that fails; the third case goes far
    // beyond the limit.
    for (const Case c : {Case{1000, true}, Case{1001, false}, Case{100000, false}}) {
        for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
            // `depth` containers, the innermost empty.
            std::string text;
            // Counting starts at 1 because the innermost pair is added separately: depth 3 gives
            // "[[" + "[]" + "]]".
            for (std::size_t i = 1; i < c.depth; ++i)
                text += open;
            // `open` and `close` are character pointers here, so one side is made a std::string to
            // compare the text and not the addresses.
            text += std::string(close) == "]" ? "[]" : "{}";
            for (std::size_t i = 1; i < c.depth; ++i)
                text += close;
            // The 7 is a value no test text produces, so finding it afterwards proves that the
            // root was not touched.
            Json::Value root(7);
            EXPECT_EQ(Json_Parse(text, root), c.parses) << c.depth << open;
            EXPECT_EQ(Json_ParseReply(text, root), c.parses) << c.depth << open;
            if (!c.parses) {
                EXPECT_EQ(root, Json::Value(7)) << "a failed parse leaves the root alone";
            }
        }
    }
}

// Each reader returns the fallback, here -1, for a value that is no number or does not fit its
// type. 2147483648 is one too many for 32 bits but fits 64, and the largest unsigned 64-bit number
// fits only the double. Fractions are cut toward zero, -3.9 to -3. A string counts only if all of
// it is a finite number: "12" does, "12abc", "1e999" and "inf" do not.
TEST(JsonText, NumberReadersKeepToTheirRange) {
    Json::Value root;
    ASSERT_TRUE(Json_Parse(R"({"big":1e300,"neg":-1e300,"i31":2147483648,"i31m":-2147483649,"max":2147483647,
        "u64":18446744073709551615,"i63":9223372036854775807,"frac":-3.9,"text":"12","junk":"x12","part":"12abc",
        "t":true,"f":false,"z":null,"a":[1],"o":{"k":1},"s":"2147483648","e":"1e999","inf":"inf"})",
                           root));
    struct Case {
        const char* key;
        std::int32_t asInt;
        std::int64_t asInt64;
        double asDouble;
    };
    constexpr std::int64_t kI63 = 9223372036854775807LL;
    const Case cases[] = {
        {"big", -1, -1, 1e300},
        {"neg", -1, -1, -1e300},
        {"i31", -1, 2147483648LL, 2147483648.0},
        {"i31m", -1, -2147483649LL, -2147483649.0},
        {"max", 2147483647, 2147483647, 2147483647.0},
        {"u64", -1, -1, 18446744073709551615.0},
        {"i63", -1, kI63, 9223372036854775807.0},
        {"frac", -3, -3, -3.9},
        {"text", 12, 12, 12},
        {"junk", -1, -1, -1},
        {"part", -1, -1, -1},
        {"t", 1, 1, 1},
        {"f", 0, 0, 0},
        {"z", -1, -1, -1},
        {"a", -1, -1, -1},
        {"o", -1, -1, -1},
        {"s", -1, 2147483648LL, 2147483648.0},
        {"e", -1, -1, -1},
        {"inf", -1, -1, -1},
        {"absent", -1, -1, -1},
    };
    // Indexing a non-const Json::Value with an unknown key adds a null member, so "absent" reads
    // just like "z".
    for (const Case& c : cases) {
        EXPECT_EQ(Json_Int(root[c.key], -1), c.asInt) << c.key;
        EXPECT_EQ(Json_Int64(root[c.key], -1), c.asInt64) << c.key;
        EXPECT_EQ(Json_Double(root[c.key], -1), c.asDouble) << c.key;
    }
    // The clamping reader holds what is out of range at the nearest end; no number stays the fallback.
    EXPECT_EQ(Json_IntClamped(root["big"], -1), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(Json_IntClamped(root["neg"], -1), -2147483647 - 1);
    EXPECT_EQ(Json_IntClamped(root["u64"], -1), 2147483647);
    EXPECT_EQ(Json_IntClamped(root["frac"], -1), -3);
    EXPECT_EQ(Json_IntClamped(root["junk"], -1), -1);
    EXPECT_EQ(Json_IntClamped(root["inf"], -1), -1);
    EXPECT_TRUE(Json_Bool(root["t"]));
    // Text that holds a number is true unless the number is zero, and "0" wins over a fallback of
    // true. An object has no truth value and gives the fallback.
    EXPECT_TRUE(Json_Bool(root["text"]));
    EXPECT_TRUE(Json_Bool(Json::Value("true")));
    EXPECT_FALSE(Json_Bool(root["f"], true));
    EXPECT_FALSE(Json_Bool(Json::Value("0"), true));
    EXPECT_TRUE(Json_Bool(root["o"], true));
    // Members of anything but an object are null, where indexing would throw.
    EXPECT_TRUE(Json_Member(root["a"], "k").isNull());
    EXPECT_TRUE(Json_Member(root["big"], "k").isNull());
    EXPECT_EQ(Json_Int(Json_Member(root["o"], "k")), 1);
}

class JsonFilesTest : public InstallTreeTest {};

// SetValue writes the file at once, with no separate save, so a second JsonDocFile on the same
// path sees the new value.
TEST_F(JsonFilesTest, OpenCreatesAnEmptyDocumentAndSetValueWritesStyled) {
    const std::string path = PathOf("config/sysset.json");
    JsonDocFile doc;
    doc.Open(path);
    EXPECT_EQ(ReadFile("config/sysset.json"), "{}\n");
    EXPECT_TRUE(doc.SetValue("DisclaimerStatus", "1"));
    EXPECT_EQ(ReadFile("config/sysset.json"), "{\n   \"DisclaimerStatus\" : \"1\"\n}\n");
    EXPECT_TRUE(doc.SetValue("DisclaimerStatus", "2"));
    EXPECT_TRUE(doc.SetValue("SelectedServer", kGbkZhong));
    std::string value;
    doc.GetValue("DisclaimerStatus", value);
    EXPECT_EQ(value, "2");
    doc.GetValue("SelectedServer", value);
    EXPECT_EQ(value, kGbkZhong);
    JsonDocFile again;
    again.Open(path); // an existing file is left untouched
    again.GetValue("DisclaimerStatus", value);
    EXPECT_EQ(value, "2");
}

// The file cannot be parsed, so writing one value would cost the rest of its text. SetValue
// returns false and keeps the bytes, and GetValue leaves the caller's default.
TEST_F(JsonFilesTest, SetValueLeavesABrokenFileAlone) {
    WriteFile("config/sysset.json", "{\"DisclaimerStatus\": broken");
    JsonDocFile doc;
    doc.Open(PathOf("config/sysset.json"));
    EXPECT_FALSE(doc.SetValue("DisclaimerStatus", "1"));
    EXPECT_EQ(ReadFile("config/sysset.json"), "{\"DisclaimerStatus\": broken");
    std::string value = "default";
    doc.GetValue("DisclaimerStatus", value);
    EXPECT_EQ(value, "default");
}

// The object is made before its file exists, and each GetString sees the content of that moment. A
// missing file keeps the output, but a key that holds an array sets it to an empty string.
TEST_F(JsonFilesTest, ValueFileReadsAnewAndKeepsTheOutputOnFailure) {
    JsonValueFile file(PathOf("update/Update.json"));
    std::string ver = "none";
    file.GetString(ver, "ver");
    EXPECT_EQ(ver, "none");
    WriteFile("update/Update.json", R"({"ver":"1.88"})");
    file.GetString(ver, "ver");
    EXPECT_EQ(ver, "1.88");
    WriteFile("update/Update.json", R"({"ver":"1.89","n":[1]})");
    file.GetString(ver, "ver");
    EXPECT_EQ(ver, "1.89");
    file.GetString(ver, "n");
    EXPECT_EQ(ver, "");
}

TEST_F(JsonFilesTest, AccountHistoryGivesTheRecentAccount) {
    std::string recent = "stale";
    AccountHistory().GetRecent(recent);
    EXPECT_EQ(recent, "");
    WriteFile("config/AccountHis.json", R"({"Recent":"trader01","list":["trader01"]})");
    AccountHistory().GetRecent(recent);
    EXPECT_EQ(recent, "trader01");
    // An array at the top has no members, so the result is empty and the "trader01" of the call
    // before is cleared.
    WriteFile("config/AccountHis.json", "[1,2]");
    AccountHistory().GetRecent(recent);
    EXPECT_EQ(recent, "");
}

// Bars between fields stay raw, while a bar inside a field becomes %7C, so the number of fields
// can still be told. An empty field keeps its place before the bar. Other characters are encoded
// as UTF-8 bytes: U+4E2D gives %E4%B8%AD.
TEST(UpFileUrls, JoinFieldsWithBarsAndEncodeEachField) {
    EXPECT_EQ(UpFile_UpdateFileUrl(L"000", L"u1", L"k", L"000", L"u1"),
              L"/UpFile/UpdateFile.ashx?appKey=000|u1|k|000|u1");
    EXPECT_EQ(UpFile_UpdateReturnUrl(L"u1", L"a&b|c"), L"/UpFile/UpdateReturn.ashx?appKey=u1|a%26b%7Cc");
    EXPECT_EQ(UpFile_UpdateReturnUrl(L"", L"\u4E2D"), L"/UpFile/UpdateReturn.ashx?appKey=|%E4%B8%AD");
}

} // namespace
