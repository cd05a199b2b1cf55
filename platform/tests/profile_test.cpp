/*
 * Checks reading and writing of INI files against one sample text whose lines each stand for a
 * parsing rule. The fixture writes the sample to a fresh temporary folder before each test. The
 * read tests look up single keys, and the write tests compare the whole file, so a change to any
 * other line shows.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace platform {
namespace {

// The write tests search this text for "Port=1883" and "[mqttserver]", so both must stay as
// spelled. The two sections that differ only in case, and the repeated Port, show that the first
// match wins.
const std::string kIni = "; settings of the test\r\n"
                         "top=before any section\r\n"
                         "[MqttServer]\r\n"
                         "Address = 127.0.0.1 \r\n"
                         "Port=1883\r\n"
                         "Quoted=\"  padded  \"\r\n"
                         "Single='x'\r\n"
                         "Half=\"open\r\n"
                         "Mixed=\"a'\r\n"
                         "Empty=\r\n"
                         "NoEquals\r\n"
                         ";Port=9\r\n"
                         "Port=2000\r\n"
                         "Inner=a ; not a comment\r\n"
                         "\r\n"
                         "[ DataServer ]\r\n"
                         "Address=10.0.0.1\r\n"
                         "Port=  -42abc\r\n"
                         "Text=port\r\n"
                         "[mqttserver]\r\n"
                         "Later=second section of the same name\r\n";

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(file_, kIni); }
    // Must stay declared before file_, whose initial value is built from it.
    TempDir dir_;
    std::string file_ = dir_.File("config.ini");
};

TEST_F(ProfileTest, ReadsAsThePrivateProfileFunctions) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    };
    // An expected value that equals a non-empty default means the key was not found. Where the
    // default is empty, the value must have come from the file.
    const Case cases[] = {
        {"MqttServer", "Address", "", "127.0.0.1"},
        {"mqttSERVER", "ADDRESS", "", "127.0.0.1"}, // names without regard to case
        {"MqttServer", "Port", "", "1883"},         // the first of two keys
        {"MqttServer", "Quoted", "", "  padded  "}, // quotes removed, blanks inside kept
        {"MqttServer", "Single", "", "x"},
        {"MqttServer", "Half", "", "\"open"}, // no closing quote: kept as it is
        {"MqttServer", "Mixed", "", "\"a'"},
        {"MqttServer", "Empty", "def", ""},       // present but empty is not missing
        {"MqttServer", "NoEquals", "def", "def"}, // a line without "=" is no key
        {"MqttServer", "Inner", "", "a ; not a comment"},
        {"MqttServer", "Missing", "fallback  ", "fallback"}, // default loses trailing blanks
        {"MqttServer", "Later", "def", "def"},               // only the first section of a name counts
        {"DataServer", "Address", "", "10.0.0.1"},           // blanks inside the brackets
        {"NoSuchSection", "Address", "def", "def"},
        {"", "top", "def", "def"}, // lines before any section belong to none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileGetString(file_, c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
    EXPECT_EQ(ProfileGetString(dir_.File("absent.ini"), "A", "b", "def"), "def");
    EXPECT_EQ(ProfileGetInt(dir_.File("absent.ini"), "A", "b", 7), 7);
}

TEST_F(ProfileTest, ReadsIntegersAsTheSystemDoes) {
    EXPECT_EQ(ProfileGetInt(file_, "MqttServer", "Port", 0), 1883);
    // The value is "  -42abc": the blanks are skipped and reading stops at the "a".
    EXPECT_EQ(ProfileGetInt(file_, "DataServer", "Port", 0), -42); // leading number only
    // A value without digits gives 0, not the default 5.
    EXPECT_EQ(ProfileGetInt(file_, "DataServer", "Text", 5), 0);   // no number at all
    // An empty value gives the default here, whereas ProfileGetString returns it as an empty
    // string.
    EXPECT_EQ(ProfileGetInt(file_, "MqttServer", "Empty", 5), 5);
    EXPECT_EQ(ProfileGetInt(file_, "MqttServer", "Missing", 5), 5);
}

TEST_F(ProfileTest, WriteReplacesTheValueAndKeepsEveryOtherLine) {
    // Section and key are found without regard to case, and the file keeps its own spelling
    // "Port".
    ASSERT_TRUE(ProfileWriteString(file_, "mqttserver", "PORT", "1999"));
    std::string expected = kIni;
    // 9 is the length of "Port=1883". The commented ";Port=9" and the second "Port=2000" must stay
    // as they are.
    expected.replace(expected.find("Port=1883"), 9, "Port=1999");
    EXPECT_EQ(ReadFile(file_), expected);
}

TEST_F(ProfileTest, WriteAddsAKeyAtTheEndOfItsSection) {
    ASSERT_TRUE(ProfileWriteString(file_, "DataServer", "User", "u1"));
    std::string expected = kIni;
    // find regards case, so it passes over "[MqttServer]" and stops at the later section. The new
    // line therefore belongs right after "Text=port", the last line of DataServer.
    expected.insert(expected.find("[mqttserver]"), "User=u1\r\n");
    EXPECT_EQ(ReadFile(file_), expected);
    EXPECT_EQ(ProfileGetString(file_, "DataServer", "User", ""), "u1");
}

TEST_F(ProfileTest, WriteCreatesFileAndSection) {
    const std::string fresh = dir_.File("fresh.ini");
    ASSERT_TRUE(ProfileWriteString(fresh, "Login", "User", "u1"));
    // The section is missing from an existing file, so it is added at the end with no blank line
    // between. A new file gets CRLF line ends.
    ASSERT_TRUE(ProfileWriteString(fresh, "Other", "Key", "v"));
    EXPECT_EQ(ReadFile(fresh), "[Login]\r\nUser=u1\r\n[Other]\r\nKey=v\r\n");

    // A file with Unix line ends and no last line end keeps its style.
    const std::string unix = dir_.File("unix.ini");
    WriteFile(unix, "[A]\nx=1");
    ASSERT_TRUE(ProfileWriteString(unix, "A", "y", "2"));
    // The unfinished line "x=1" is ended first; otherwise the new key would run on from it as
    // "x=1y=2".
    EXPECT_EQ(ReadFile(unix), "[A]\nx=1\ny=2\n");
}

TEST_F(ProfileTest, RefusesWhatWouldBreakTheFile) {
    // The line break would let the rest of the value read as a section header of its own.
    EXPECT_FALSE(ProfileWriteString(file_, "MqttServer", "Port", "1\r\n[Evil]"));
    // Read back, the line "a=b=1" would split at the first equals sign and give key "a".
    EXPECT_FALSE(ProfileWriteString(file_, "MqttServer", "a=b", "1"));
    // The bracket would end the section name early.
    EXPECT_FALSE(ProfileWriteString(file_, "Mqtt]Server", "Port", "1"));
    EXPECT_FALSE(ProfileWriteString(dir_.File("no/such/folder.ini"), "A", "b", "c"));
    // The refused writes must leave the file the same byte for byte.
    EXPECT_EQ(ReadFile(file_), kIni);
}

} // namespace
} // namespace platform
