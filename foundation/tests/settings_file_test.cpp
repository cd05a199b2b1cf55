/*
 * Exercises a base class that loads a JSON settings file into a record and writes it back. A key
 * table supplies names, kinds and default texts; Load merges the file's members over these
 * defaults into a text map, and a derived class converts between map and record. A missing file is
 * created from the defaults, while an existing one is left alone until Update. Two derived classes
 * serve the tests, one with typed fields and one that passes the map through.
 */
#include "foundation/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/text_helpers.h"
#include "install_tree.h"

namespace {

// A playback settings record and file, as the settings windows use them.
struct Playback {
    std::string strCode;
    // The -1 values differ from the table's defaults, so a field that Load did not fill shows up.
    double dStartTime = -1;
    double dEndTime = -1;
    int nSpeed = -1;
};

// The table has no length, so the entry of kind kSetFileKeyEnd has to stay last.
const SetFileKeyItem kPlaybackKeys[] = {
    {"strCode", kSetFileKeyText, ""},   {"dStartTime", kSetFileKeyReal, "0"},
    {"dEndTime", kSetFileKeyReal, "0"}, {"nSpeed", kSetFileKeyInteger, "1"},
    {"", kSetFileKeyEnd, ""},
};

class PlaybackFile : public SetFileToJson {
public:
    bool ReadFromMap(TextMap& map, void* record) override {
        // The record arrives as void*, so Load must be given a Playback; another type would be
        // misread without any warning.
        auto& r = *static_cast<Playback*>(record);
        r.strCode = map["strCode"].value;
        r.dStartTime = std::atof(map["dStartTime"].value.c_str());
        r.dEndTime = std::atof(map["dEndTime"].value.c_str());
        r.nSpeed = std::atoi(map["nSpeed"].value.c_str());
        return true;
    }
    bool WriteToMap(TextMap& map, void* record) override {
        auto& r = *static_cast<Playback*>(record);
        map["strCode"].value = r.strCode;
        // Six decimals are part of the file format: 1483200000 is stored as "1483200000.000000".
        map["dStartTime"].value = Fun_DoubleToString(6, r.dStartTime);
        map["dEndTime"].value = Fun_DoubleToString(6, r.dEndTime);
        map["nSpeed"].value = std::to_string(r.nSpeed);
        return true;
    }
};

// One text per key, stored as it is.
class TextsFile : public SetFileToJson {
public:
    bool ReadFromMap(TextMap& map, void* record) override {
        *static_cast<TextMap*>(record) = map;
        return true;
    }
    bool WriteToMap(TextMap& map, void* record) override {
        // Keys the record lacks keep the text already in the map.
        for (auto& [key, item] : *static_cast<TextMap*>(record))
            map[key].value = item.value;
        return true;
    }
};

constexpr const char* kFile = "user/u1/MarketPlayback.json";

class SettingsFileTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        // The user folder has to exist beforehand, because saving does not create it.
        WriteFile("user/u1/.keep", "");
    }
    Playback LoadPlayback(bool expectedResult = true) {
        Playback record;
        PlaybackFile file;
        EXPECT_EQ(file.Load(kPlaybackKeys, kFile, &record), expectedResult);
        return record;
    }
};

TEST_F(SettingsFileTest, MissingFileIsCreatedWithExactlyItsDefaults) {
    const Playback record = LoadPlayback();
    EXPECT_EQ(record.nSpeed, 1);
    EXPECT_EQ(record.dStartTime, 0.0);
    EXPECT_EQ(record.strCode, "");
    // Defaults pass through the record before they are written, so the table's "0" appears as
    // "0.000000". Numbers are stored as JSON strings.
    EXPECT_EQ(ReadFile(kFile), R"({"dEndTime":"0.000000","dStartTime":"0.000000","nSpeed":"1","strCode":""})"
                               "\n");
}

// A null member counts as absent and takes its default, and the unknown member "other" is ignored
// but stays in the file.
TEST_F(SettingsFileTest, MembersOfAValidFileAreTakenAndTheFileIsNotRewritten) {
    WriteFile(kFile, R"({"nSpeed":"3","dEndTime":null,"strCode":"rb2405","other":"x"})");
    const Playback record = LoadPlayback();
    EXPECT_EQ(record.nSpeed, 3);
    EXPECT_EQ(record.dStartTime, 0.0);
    EXPECT_EQ(record.dEndTime, 0.0);
    EXPECT_EQ(record.strCode, "rb2405");
    EXPECT_EQ(ReadFile(kFile), R"({"nSpeed":"3","dEndTime":null,"strCode":"rb2405","other":"x"})");
}

TEST_F(SettingsFileTest, AbsentMemberKeepsItsDefault) {
    WriteFile(kFile, R"({"strCode":"cu2401"})");
    EXPECT_EQ(LoadPlayback().nSpeed, 1);
}

TEST_F(SettingsFileTest, OddMembersAndBrokenFiles) {
    struct Case {
        const char* text;
        int speed;
    };
    const Case cases[] = {
        {"abc", 1},                   // not JSON: defaults
        {"[1,2]", 1},                 // not an object: defaults
        {R"({"nSpeed":true})", 0},    // the text "true" reads as 0
        {R"({"nSpeed":5})", 5},       // a number is taken as its text
        {R"({"nSpeed":{"a":1}})", 1}, // an object member counts as absent
    };
    for (const Case& c : cases) {
        WriteFile(kFile, c.text);
        EXPECT_EQ(LoadPlayback().nSpeed, c.speed) << c.text;
        // Even a broken file is kept as it is, so its contents can still be recovered.
        EXPECT_EQ(ReadFile(kFile), c.text);
    }
}

// Broken JSON still loads as true with defaults, but a path that cannot be read as a file returns
// false. The record gets its defaults either way.
TEST_F(SettingsFileTest, UnreadableFileGivesDefaultsAndFalse) {
    std::filesystem::create_directories(PathOf(kFile)); // a folder where the file should be
    const Playback record = LoadPlayback(false);
    EXPECT_EQ(record.nSpeed, 1);
    EXPECT_EQ(record.strCode, "");
}

TEST_F(SettingsFileTest, UpdateWritesTheRecordBack) {
    Playback record;
    PlaybackFile file;
    ASSERT_TRUE(file.Load(kPlaybackKeys, kFile, &record));
    record.nSpeed = 4;
    record.strCode = kGbkZhong;
    record.dStartTime = 1483200000;
    // Update takes no record: it uses the pointer given to Load, so that record must outlive the
    // last Update.
    EXPECT_TRUE(file.Update());
    EXPECT_EQ(ReadFile(kFile),
              R"({"dEndTime":"0.000000","dStartTime":"1483200000.000000","nSpeed":"4","strCode":")" +
                  kGbkZhong + "\"}\n");
    const Playback again = LoadPlayback();
    EXPECT_EQ(again.strCode, kGbkZhong);
    EXPECT_EQ(again.dStartTime, 1483200000.0);
}

TEST_F(SettingsFileTest, KeysAreWrittenInByteOrderWithGbkKeysLast) {
    // Keys are GBK bytes: 中 (D6 D0) and 启 (C6 F4) sort after every ASCII key.
    static const SetFileKeyItem kKeys[] = {
        {"\xD6\xD0", kSetFileKeyText, "z"}, {"\xC6\xF4", kSetFileKeyText, "q"},
        {"b", kSetFileKeyInteger, "2"},     {"a", kSetFileKeyInteger, "1"},
        {"", kSetFileKeyEnd, ""},
    };
    SetFileToJson::TextMap texts;
    TextsFile file;
    ASSERT_TRUE(file.Load(kKeys, "config/texts.json", &texts));
    // Bytes compare as unsigned values, so C6 (198) follows b (98); as signed chars the GBK keys
    // would come first.
    EXPECT_EQ(ReadFile("config/texts.json"),
              "{\"a\":\"1\",\"b\":\"2\",\"\xC6\xF4\":\"q\",\"\xD6\xD0\":\"z\"}\n");
    TextsFile reread;
    ASSERT_TRUE(reread.Load(kKeys, "config/texts.json", &texts));
    EXPECT_EQ(texts["\xC6\xF4"].value, "q");
}

TEST_F(SettingsFileTest, KeyOf49BytesIsStoredWhole) {
    const std::string longKey(49, 'k');
    SetFileKeyItem keys[2] = {{"", kSetFileKeyText, "v"}, {"", kSetFileKeyEnd, ""}};
    // Here copy adds no terminator, so the zero at index 49 is set by hand; 49 bytes and the zero
    // need 50 places.
    longKey.copy(keys[0].name, 49);
    keys[0].name[49] = '\0';
    SetFileToJson::TextMap texts;
    TextsFile file;
    ASSERT_TRUE(file.Load(keys, "config/long.json", &texts));
    EXPECT_EQ(ReadFile("config/long.json"), "{\"" + longKey + "\":\"v\"}\n");
}

TEST_F(SettingsFileTest, SaveIntoAMissingFolderFailsAndWritesNothing) {
    Playback record;
    PlaybackFile file;
    // Load reports that the defaults could not be saved, yet the record is already filled with
    // them.
    EXPECT_FALSE(file.Load(kPlaybackKeys, "user/nobody/MarketPlayback.json", &record));
    EXPECT_EQ(record.nSpeed, 1);
    EXPECT_FALSE(Exists("user/nobody"));
}

} // namespace
