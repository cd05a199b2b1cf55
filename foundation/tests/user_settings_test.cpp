/*
 * Tests the per-account settings files, JSON objects whose values are stored as text. Load fills a
 * caller's record from the file, writing the file with defaults first when there is none, and a
 * later Update on the same object saves that record, which is why Update takes no argument and the
 * record must still exist then. The current user set through UserIdentity decides the folder,
 * except for the quotation settings, which the accounts share. The later tests write files by hand
 * to check how text turns into numbers and when a default steps in.
 */
#include "foundation/user_settings.h"

#include <gtest/gtest.h>

#include "foundation/identity.h"
#include "install_tree.h"

namespace {

// The table must close with a kSetFileKeyEnd item, which is not counted; without it the loop would
// run past the array.
int KeyCount(const SetFileKeyItem* table) {
    int count = 0;
    while (table[count].type != kSetFileKeyEnd)
        ++count;
    return count;
}

class UserSettingsTest : public InstallTreeTest {
protected:
    void SetUp() override {
        InstallTreeTest::SetUp();
        // Must come before any Load, as the paths are built from this id.
        UserIdentity::SetUserId("acct01", "pw", "1.0", 0, "");
        // A file in each of the account's two folders makes sure both exist before a settings
        // class writes there.
        WriteFile("system/user/acct01/.keep", "");
        WriteFile("user/acct01/.keep", "");
    }
};

TEST_F(UserSettingsTest, PathsNameTheCurrentUsersFiles) {
    EXPECT_EQ(File_GetUserSetFilePath(kUserFileSelectedContract), "user/acct01/SelectedContract.json");
    EXPECT_EQ(File_GetUserSetFilePath(kUserFileDtarySet), "user/acct01/DtarySetCfg.json");
    // A number that names no file gives an empty path.
    EXPECT_EQ(File_GetUserSetFilePath(11), "");
    EXPECT_EQ(File_GetAutoTradeGlobalConfigPath(), "system/user/acct01/AutoTradeGlobalConfig.json");
    // These pin the tables' lengths, so adding or dropping a key must be matched here.
    EXPECT_EQ(KeyCount(Settings_AutoTradeKeys()), 32);
    EXPECT_EQ(KeyCount(Settings_PreviewKlineKeys()), 20);
    EXPECT_EQ(KeyCount(Settings_QuotationKeys()), 42);
    EXPECT_EQ(KeyCount(Settings_OrderSoundKeys()), 13);
    EXPECT_EQ(KeyCount(Settings_DtarySetKeys()), 10);
}

TEST_F(UserSettingsTest, ANewAccountGetsItsFilesWithTheDefaults) {
    MarketPlaybackSetting playback;
    // Starts off the default on purpose: reading 1 afterwards shows that Load overwrote the
    // record.
    playback.nSpeed = 9;
    MarketSetFileToJson playbackFile;
    ASSERT_TRUE(playbackFile.Load(playback));
    EXPECT_EQ(playback.nSpeed, 1);
    // Numbers are quoted too, doubles have six decimals, and the keys stand in alphabetical order.
    EXPECT_EQ(ReadFile("user/acct01/MarketPlayback.json"),
              "{\"dEndTime\":\"0.000000\",\"dStartTime\":\"0.000000\",\"nSpeed\":\"1\",\"strCode\":\"\"}\n");

    std::int32_t capital = 5;
    CCapitalManageFileToJson capitalFile;
    ASSERT_TRUE(capitalFile.Load(capital));
    EXPECT_EQ(capital, 0);
    EXPECT_EQ(ReadFile("user/acct01/CapitalManage.json"), "{\"nPlaybackInitCapital\":\"0\"}\n");

    OrderSoundSetting sounds;
    CSetOrderSoundFileToJson soundFile;
    ASSERT_TRUE(soundFile.Load(sounds));
    EXPECT_EQ(sounds.texts[0], "下单.wav");
    // The last of the 13 sounds.
    EXPECT_EQ(sounds.texts[12], "警告.wav");

    // The preview defaults are the record's own, not zeros.
    PreviewKlineParam preview;
    CPreviewKlineFileToJson previewFile;
    ASSERT_TRUE(previewFile.Load("system/user/acct01/S.json", preview));
    EXPECT_EQ(preview.nCycle, 1);
    EXPECT_EQ(preview.emCycleType, 60);
    EXPECT_EQ(preview.dInitMoney, 100000000.0);
    EXPECT_TRUE(Exists("system/user/acct01/S.json"));
}

TEST_F(UserSettingsTest, RecordsSurviveASaveAndALoad) {
    AutoTradeParam param;
    param.emTradeMode = 2;
    param.dAddPrice = 1.5;
    param.startTime = 4102444800; // 2100-01-01, beyond 32 bits
    param.tradeDate1 = 4102444801;
    // Negative values check that the sign survives the way through text.
    param.endCloseTime = -5;
    param.isSetFilterTime3 = true;
    param.nDevPriceRatio = -7;
    {
        CAutoTradeFileToJson file;
        AutoTradeParam loaded;
        ASSERT_TRUE(file.Load(loaded));
        // Changes the record that Load was given, not the file object; Update then writes what it
        // finds there.
        loaded = param;
        ASSERT_TRUE(file.Update());
    }
    // The first object and its record are gone by now, so the values can only come from the file.
    CAutoTradeFileToJson again;
    AutoTradeParam back;
    ASSERT_TRUE(again.Load(back));
    EXPECT_EQ(back, param);

    SelectedContractList contracts;
    CSelectedContractFileToJson contractFile;
    ASSERT_TRUE(contractFile.Load(contracts));
    // The first member is strName and the second strCode, each a list joined by slashes.
    contracts = {"螺纹/沪铜", "rb2405/cu2405"};
    ASSERT_TRUE(contractFile.Update());
    SelectedContractList contractsBack;
    CSelectedContractFileToJson().Load(contractsBack);
    EXPECT_EQ(contractsBack.strCode, "rb2405/cu2405");
    EXPECT_EQ(contractsBack.strName, "螺纹/沪铜");
}

TEST_F(UserSettingsTest, HandEditedValuesAreReadAsTheirKinds) {
    WriteFile("system/user/acct01/AutoTradeGlobalConfig.json",
              R"({"addJump":"2.7","nBuyNum":"12","startTime":"-1","isSetData":"5","dAddPrice":"x"})");
    AutoTradeParam param;
    CAutoTradeFileToJson file;
    ASSERT_TRUE(file.Load(param));
    // The fraction is cut off, not rounded: 2.7 gives 2.
    EXPECT_EQ(param.addJump, 2);
    EXPECT_EQ(param.nBuyNum, 12);
    EXPECT_EQ(param.startTime, -1); // an old file's 32-bit value reads back sign-extended
    // Any number but 0 would do; here it is 5.
    EXPECT_TRUE(param.isSetData);
    // Text that is no number falls back to the default, here 0.
    EXPECT_EQ(param.dAddPrice, 0.0);

    std::string cycles;
    WriteFile("user/acct01/CustomCycle.json", R"({"strCycle":"3/7/45"})");
    CCycleFileToJson cycleFile;
    ASSERT_TRUE(cycleFile.Load(cycles));
    EXPECT_EQ(cycles, "3/7/45");
}

// A number a field cannot hold takes the key table's default (not 0 where the default is
// another), and the log names the key and the text.
TEST_F(UserSettingsTest, NumbersOutOfTheirFieldsRangeTakeTheDefault) {
    struct Case {
        const char* file;
        const char* key;
        const char* text;
        // A double holds each expected value exactly, 4102444800 included, so one comparison
        // serves all field types.
        double expected;
        // Left out in the rows that expect the default, and with it a line in the log.
        bool inRange = false;
    };
    const auto autoTrade = [] {
        AutoTradeParam param;
        CAutoTradeFileToJson().Load(param);
        return param;
    };
    // The rows cover the edges of each kind: 2147483648 is one above the largest signed 32-bit
    // value and 9223372036854775808 one above the largest 64-bit one, 1e999 overflows a double,
    // and "12abc" and "Infinity3" have characters left over after a number. The rows with defaults
    // of 1, 60 and 100000000 show that the fallback is not simply 0.
    const Case cases[] = {
        {"system/user/acct01/AutoTradeGlobalConfig.json", "addJump", "1e300", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "addJump", "-1e300", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "addJump", "Infinity3", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "addJump", "nan", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "addJump", "2147483648", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "addJump", "-3", -3, true},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "nBuyNum", "1e14", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "nBuyNum", "12abc", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "nBuyNum", "", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "startTime", "9223372036854775808", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "startTime", "4102444800", 4102444800.0, true},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "dAddPrice", "1e999", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "dAddPrice", "inf", 0},
        {"system/user/acct01/AutoTradeGlobalConfig.json", "isSetData", "nan", 0},
        {"user/acct01/MarketPlayback.json", "nSpeed", "1e300", 1},
        {"user/acct01/CapitalManage.json", "nPlaybackInitCapital", "1e14", 0},
        {"user/acct01/PreviewKlineCfg.json", "dInitMoney", "-inf", 100000000.0},
        {"user/acct01/PreviewKlineCfg.json", "emCycleType", "1e300", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // Makes a file with one key, such as {"addJump":"1e300"}. The text is not escaped, so a
        // case must not contain a quote or a backslash.
        WriteFile(c.file, std::string("{\"") + c.key + "\":\"" + c.text + "\"}");
        const std::string key = c.key;
        double read = 0;
        if (key == "nSpeed") {
            MarketPlaybackSetting playback;
            ASSERT_TRUE(MarketSetFileToJson().Load(playback));
            read = playback.nSpeed;
        } else if (key == "nPlaybackInitCapital") {
            std::int32_t capital = 5;
            ASSERT_TRUE(CCapitalManageFileToJson().Load(capital));
            read = capital;
        } else if (key == "dInitMoney" || key == "emCycleType") {
            PreviewKlineParam preview;
            // Only this class is handed the path. The others find their own, so c.file must name
            // the place they look in.
            ASSERT_TRUE(CPreviewKlineFileToJson().Load(c.file, preview));
            read = key == "dInitMoney" ? preview.dInitMoney : preview.emCycleType;
        } else {
            const AutoTradeParam param = autoTrade();
            read = key == "addJump"     ? param.addJump
                   : key == "nBuyNum"   ? param.nBuyNum
                   : key == "startTime" ? static_cast<double>(param.startTime)
                   : key == "dAddPrice" ? param.dAddPrice
                                        : param.isSetData;
        }
        EXPECT_EQ(read, c.expected);
        // The closing space ends the text, so "-3" would not match a logged "-30". For the empty
        // text the search is for "nBuyNum= ".
        const bool logged = LogText().find(key + "=" + c.text + " ") != std::string::npos;
        EXPECT_EQ(logged, !c.inRange) << LogText();
    }
}

TEST_F(UserSettingsTest, QuotationSettingsAreOneFileForEveryAccount) {
    QuotationSetting setting;
    SettingQuotationToJson file;
    ASSERT_TRUE(file.Load(setting));
    EXPECT_STREQ(Settings_QuotationKeyName(0), "纵坐标显示位置");
    EXPECT_EQ(setting.texts[0], "右边");
    EXPECT_EQ(setting.texts[7], "6图（3×2）");
    EXPECT_EQ(setting.texts[15], "");
    // Index 41 is the last of the 42 keys.
    EXPECT_EQ(setting.texts[41], "0");
    setting.texts[0] = "左边";
    ASSERT_TRUE(file.Update());

    // After the change of account a fresh object still reads the value saved under acct01, because
    // the file lies in config/ and not in a user's folder.
    UserIdentity::SetUserId("acct02", "pw", "1.0", 0, "");
    QuotationSetting other;
    ASSERT_TRUE(SettingQuotationToJson().Load(other));
    EXPECT_EQ(other.texts[0], "左边");
    EXPECT_TRUE(Exists("config/SettingQuotation.json"));
}

} // namespace
