/*
 * Runs the script store against real catalogue databases and files in a temporary tree. A script
 * is a row in the Function table of the system or the user catalogue, plus files whose names come
 * from that row. The tests save, look up, delete, build and export scripts, then check the rows
 * with plain SQL and the files on disk. The current script, the import list, the open databases,
 * the clock and the message box hook are shared by the whole program, so the fixture sets and
 * resets them around each test.
 */
#include "editor/store/script_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "editor/store/import_block.h"
#include "editor/store/script_build.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_file.h"
#include "editor/store/script_package.h"
#include "foundation/formula_catalogue.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/program_files.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "foundation/time_helpers.h"
#include "foundation/zip_pack.h"
#include "platform/clock.h"

namespace {

constexpr const char* kUserDb = "system/user/u1/userformula.db";
constexpr const char* kSystemDb = "system/formula/lib/formula.db";

std::wstring W(const std::string& gbk) {
    return Fun_GbkToUnicode(gbk);
}

// The installed catalogues in the test's tree, user u1 logged in, the clock at
// 2017-09-19 04:45:26, message boxes recorded.
class StoreTest : public DatabaseTest {
protected:
    // The order matters. The installed files must be in place before the program files are
    // attached, and the user must be logged in before the databases open, because the user
    // catalogue lies in the folder of u1. Just its template is copied here; the catalogue itself
    // comes into being during the calls below. The fixed clock makes generated names predictable.
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt(kSystemDb);
        CopyBuilt("resource/Template/userformula.db");
        File_AttachProgramFiles();
        File_InitSysSet();
        UserIdentity::SetUserId("u1", "pw", "1.0", 0, "");
        clock_.Set(std::chrono::system_clock::from_time_t(Fun_ParseDateTimeFull("2017-09-19 04:45:26")));
        platform::SetClockForTesting(&clock_);
        Sys_SetMessageBoxHook([this](const std::string& text) { shown_.push_back(text); });
        ImportIndicatorStore::Instance().Reset();
        Script_ResetCurrentInfo();
        ASSERT_TRUE(Script_OpenDatabases());
    }
    // The hook captures this and the clock is a member, so both have to be detached before the
    // fixture is destroyed.
    void TearDown() override {
        Script_CloseDatabases();
        Sys_SetMessageBoxHook(nullptr);
        platform::SetClockForTesting(nullptr);
        ImportIndicatorStore::Instance().Reset();
        Script_ResetCurrentInfo();
    }

    static ScriptInfoRecord NewRecord(const std::string& gbkName, const char* kind, const char* target) {
        ScriptInfoRecord record;
        record.displayName = W(gbkName);
        record.kindCaption = W(kind);
        record.displayCaption = W(target);
        // A new row stores this number as given, so the 策略模型 script of the first test still gets
        // type 3. Once a script is known, saving it follows the kind caption instead, and 策略模型
        // turns 3 into 4.
        record.type = 3;
        return record;
    }

    platform::FakeClock clock_;
    std::vector<std::string> shown_;
};

TEST_F(StoreTest, NewScriptsGetAFunctionNameFromTheirPinyin) {
    ASSERT_TRUE(Script_SaveIndicatorInfo(NewRecord("均线", "策略指标", "显示在主图")));
    ASSERT_TRUE(
        Script_SaveIndicatorInfo(NewRecord("菌线", "策略指标", "显示在副图"))); // same pinyin, same second
    // The name is turned into an identifier: a leading digit gets an underscore in front, and
    // slash, blank and quotes each become one. So 5/10 '均线' gives _5_10__junxian_, then another
    // underscore and the time. The quotes must also survive the SQL.
    ASSERT_TRUE(Script_SaveIndicatorInfo(NewRecord("5/10 '均线'", "策略模型", "显示在副图")));
    // The caption 显示在主图 is stored as isMain 1 and 显示在副图 as 0.
    EXPECT_EQ(QueryRows(kUserDb,
                        "select funcname, type, filename, compiled, para_type, \"return\", sub_type, isMain, "
                        "detailInfo from Function"),
              (std::vector<std::string>{
                  "junxian_20170919044526|3|junxian_20170919044526.zep|0||4|5|1|",
                  "junxian_20170919044526_1|3|junxian_20170919044526_1.zep|0||4|5|0|",
                  "_5_10__junxian__20170919044526|3|_5_10__junxian__20170919044526.zep|0||4|5|0|",
              }));
    EXPECT_EQ(QueryRows(kUserDb, "select sortIndex from SortIndicator"),
              (std::vector<std::string>{"0", "1", "2"}));

    ScriptInfoRecord read;
    read.displayName = W("均线");
    ASSERT_TRUE(Script_GetIndicatorInfo(read));
    EXPECT_EQ(read.funcname, L"junxian_20170919044526");
    EXPECT_EQ(read.displayFlag, 1);
    EXPECT_EQ(read.displayCaption, W("显示在主图"));
    EXPECT_EQ(read.kindCaption, W("策略指标"));
    EXPECT_EQ(read.subType, 5);
    // A successful lookup also makes the record the current one, which DeletingScripts relies on.
    EXPECT_EQ(Script_GetCurrentInfo(), read);
}

TEST_F(StoreTest, DescriptionsOfKnownScriptsAndTheMultiPeriodMarker) {
    ASSERT_TRUE(Script_SaveIndicatorInfo(NewRecord("Mine", "策略指标", "显示在主图")));
    ScriptInfoRecord record;
    record.displayName = L"MINE"; // lookups ignore ASCII case
    ASSERT_TRUE(Script_GetIndicatorInfo(record));
    record.texts[0] = L"a";
    record.texts[1] = L"b";
    record.texts[2] = W("说明 'c'");
    record.kindCaption = W("策略模型");
    record.displayCaption = W("显示在副图");
    // The list belongs to the script named here. As that is the script being saved and its list is
    // not empty, 多周期指标 is added to detailInfo as a fourth part after the three texts, joined by
    // |||.
    Script_SetImportScriptName("Mine");
    Script_SetImportIndicators({{"MACD", 300, "R", "(1,2)"}});
    ASSERT_TRUE(Script_SaveIndicatorInfo(record));
    EXPECT_EQ(QueryRows(kUserDb, "select type, isMain, sub_type, detailInfo from Function"),
              (std::vector<std::string>{"4|0|5|a|||b|||" + Fun_GbkToUtf8("说明 'c'|||多周期指标")}));

    ScriptInfoRecord again;
    again.displayName = L"Mine";
    ASSERT_TRUE(Script_GetIndicatorInfo(again));
    EXPECT_EQ(again.texts[0], L"a");
    EXPECT_EQ(again.texts[2], W("说明 'c'"));
    EXPECT_EQ(again.kindCaption, W("策略模型"));

    // The marker follows the list.
    Script_SetImportIndicators({});
    // Rewrites the stored row from the present list without a record being passed; with the list
    // empty, the fourth part disappears.
    ASSERT_TRUE(Script_RefreshIndicatorInfo());
    EXPECT_EQ(QueryRows(kUserDb, "select detailInfo from Function"),
              (std::vector<std::string>{"a|||b|||" + Fun_GbkToUtf8("说明 'c'")}));
    // For a name in neither catalogue the refresh fails and must not add a row.
    Script_SetImportScriptName("Unknown");
    EXPECT_FALSE(Script_RefreshIndicatorInfo());
    EXPECT_EQ(QueryRows(kUserDb, "select count(*) from Function"), (std::vector<std::string>{"1"}));

    // A system script is described in the system catalogue, its sub_type kept.
    ScriptInfoRecord system;
    system.displayName = L"avgline";
    ASSERT_TRUE(Script_GetIndicatorInfo(system));
    system.texts[0] = L"x";
    system.texts[1] = L"y";
    system.texts[2] = L"z";
    ASSERT_TRUE(Script_SaveIndicatorInfo(system));
    EXPECT_EQ(QueryRows(kSystemDb,
                        "select detailInfo, type, sub_type, isMain from Function where funcname='Avgline'"),
              (std::vector<std::string>{"x|||y|||z|3|1|1"}));
}

TEST_F(StoreTest, LocationsAndPaths) {
    // The first row has the name of a system script, the second is an ordinary user script, and
    // the third has a function name that would lead out of the user folder.
    RunSql(kUserDb,
           "insert into Function values('Avgline', 3, 'Avgline.zep', 1, '', '', 0, 'Avgline', '', '', '', "
           "5, 1, ''), ('mine', 4, 'mine.zep', 0, '', '', 0, 'Mine', '', '', '', 5, 0, ''), "
           "('../evil', 4, 'e.zep', 0, '', '', 0, 'Evil', '', '', '', 5, 0, '');");
    ScriptLocation location;
    ASSERT_TRUE(Script_GetFuncInfo(L"AVGLINE", location)); // in both: the system row
    EXPECT_FALSE(location.user);
    EXPECT_EQ(location.scriptDir, "system/formula/script/");
    EXPECT_EQ(location.dllDir, "system/formula/");
    EXPECT_TRUE(Script_IsSystemScript(L"Avgline"));
    EXPECT_FALSE(Script_IsSystemScript(L"mine"));
    // A name found nowhere counts as a system script, so true does not mean that the script
    // exists.
    EXPECT_TRUE(Script_IsSystemScript(L"nowhere"));
    EXPECT_TRUE(Script_FormulaIsExit(L"MINE"));
    EXPECT_FALSE(Script_FormulaIsExit(L"Other"));

    const std::string app = PathOf("");
    std::string text, settings;
    EXPECT_EQ(Script_GetScriptFilePaths(L"mine", text, settings), app + "system/user/u1/mine.zep");
    EXPECT_EQ(text, app + "system/user/u1/mine.txt");
    EXPECT_EQ(settings, app + "system/user/u1/mine.json");
    EXPECT_EQ(Script_GetDllPath(L"Mine"), app + "system/user/u1/mine.so");
    EXPECT_EQ(Script_GetScriptFilePaths(L"Avgline", text, settings),
              app + "system/formula/script/Avgline.zep");
    text = "kept";
    // The name ../evil would leave the user folder, so no path is returned. As with an unknown
    // script, the two output strings keep their old values.
    EXPECT_EQ(Script_GetScriptFilePaths(L"Evil", text, settings), "");
    EXPECT_EQ(Script_GetScriptFilePaths(L"nowhere", text, settings), "");
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(Script_GetBuildPath(L"Cls"), app + "system/formula/Cls");
    EXPECT_EQ(Script_GetBuildPath(L""), "");
    // An empty name or .. would point at system/formula itself or its parent instead of a folder
    // for one build.
    EXPECT_EQ(Script_GetBuildPath(L".."), "");
    EXPECT_EQ(Script_GetAppDir() + L"/", Fun_GbkToUnicode(app));

    // The first setting reads my\\scripts in the JSON, which means my\scripts; the backslash
    // becomes a slash and a closing slash is added. A folder that climbs out with .. or is
    // absolute falls back to the default. The settings have to be loaded again after each write.
    for (const auto& [setting, folder] :
         std::vector<std::pair<std::string, std::wstring>>{{"my\\\\scripts", L"my/scripts/"},
                                                           {"../outside", L"system/formula/script/"},
                                                           {"/etc", L"system/formula/script/"}}) {
        WriteFile("config/sysset.json", "{\"ScriptDir\":\"" + setting + "\"}");
        File_InitSysSet();
        EXPECT_EQ(Script_GetScriptDir(), folder) << setting;
    }
}

TEST_F(StoreTest, DeletingScripts) {
    // The two rows differ in sub_type, 5 for the user's own script and 4 for the downloaded one,
    // and this decides below which of them may be deleted.
    RunSql(kUserDb,
           "insert into Function values('mine', 4, 'mine.zep', 0, '', '', 0, 'Mine', '', '', '', 5, 0, ''), "
           "('dl', 4, 'dl.zep', 0, '', '', 0, 'Downloaded', '', '', '', 4, 0, '');"
           "insert into SortIndicator values('mine', 0);");
    for (const char* file : {"mine.zep", "mine.txt", "mine.json", "mine.so"})
        WriteFile(std::string("system/user/u1/") + file, "x");
    WriteFile("system/formula/script/Avgline.zep", "x");

    // The lookup makes Mine the script being edited, which blocks its deletion until the current
    // record is reset.
    ScriptInfoRecord editing;
    editing.displayName = L"Mine";
    ASSERT_TRUE(Script_GetIndicatorInfo(editing));
    EXPECT_EQ(Script_DeleteIndicator(L"Mine"), 0);
    EXPECT_EQ(shown_, (std::vector<std::string>{"当前指标正在编辑,请先关闭指标在尝试删除"}));
    Script_ResetCurrentInfo();

    shown_.clear();
    EXPECT_EQ(Script_DeleteIndicator(L"Avgline"), 0);
    EXPECT_EQ(shown_, (std::vector<std::string>{"系统指标不允许删除"}));
    EXPECT_TRUE(Exists("system/formula/script/Avgline.zep"));
    EXPECT_EQ(Script_DeleteIndicator(L"Downloaded"), 0); // not written by this user
    EXPECT_EQ(QueryRows(kUserDb, "select count(*) from Function"), (std::vector<std::string>{"2"}));

    // Deletion takes the row and the script, text, settings and plug-in files, and leaves an
    // UpdatePolicy file holding 1. The SortIndicator row stays.
    EXPECT_EQ(Script_DeleteIndicator(L"Mine"), 1);
    EXPECT_EQ(QueryRows(kUserDb, "select displayname from Function"),
              (std::vector<std::string>{"Downloaded"}));
    for (const char* file : {"mine.zep", "mine.txt", "mine.json", "mine.so"})
        EXPECT_FALSE(Exists(std::string("system/user/u1/") + file)) << file;
    EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1");
    EXPECT_EQ(QueryRows(kUserDb, "select * from SortIndicator"), (std::vector<std::string>{"mine|0"}));

    Script_CloseDatabases();
    EXPECT_EQ(Script_DeleteIndicator(L"Downloaded"), 0);
}

TEST_F(StoreTest, ScriptTextsComeBackWithoutTheirBlock) {
    const std::string body = "Vars\r\n\tNumeric x;\r\nBegin\r\n\tx = R.DIF;\r\nEnd\r\n";
    Script_SetImportScriptName("Mine");
    Script_SetImportIndicators({{"MACD", 300, "R", "(1,2)"}});
    std::string stored = body;
    ASSERT_TRUE(ImportIndicatorStore::Instance().InsertBlock(stored));
    const std::string path = PathOf("system/user/u1/mine.zep");
    ASSERT_EQ(Formula_WriteScriptFile(stored, path, "pwd"), 0);
    // Empties the lists, so what appears under Opened afterwards can come from nowhere but the
    // file.
    ImportIndicatorStore::Instance().Reset();

    std::string password;
    EXPECT_EQ(Script_ReadScriptText(path, "Opened", &password, true), body);
    EXPECT_EQ(password, "pwd");
    EXPECT_EQ(ImportIndicatorStore::Instance().lists["Opened"],
              (std::vector<ImportIndicatorRecord>{{"MACD", 300, "R", "(1,2)"}}));
    // With the last argument false the text comes back with its block still inside, and a null
    // password pointer is accepted.
    EXPECT_EQ(Script_ReadScriptText(path, "Raw", nullptr, false), stored);
    WriteFile("system/user/u1/mine.zep", "damaged");
    EXPECT_EQ(Script_ReadScriptText(path, "Opened", &password, true), "");
    EXPECT_EQ(Script_ReadScriptText(PathOf("missing.zep"), "Opened", nullptr, true), "");
}

TEST_F(StoreTest, PrototypesAndTypeKeywords) {
    ScriptFuncInfo ma;
    ma.funcname = L"MA";
    ma.returnType = 4;
    // Type 4 is written as Numeric and 6 as NumericSeries. Types 11 and 0 in the next case have no
    // keyword, so the parameter name stands alone. Keywords end in a blank, so they can be put
    // straight in front of a name.
    ma.params = {{4, L"Length"}, {6, L"Price"}};
    EXPECT_EQ(Script_GetFuncPrototype(ma), L"Numeric MA(Numeric Length,NumericSeries Price);");
    ma.params = {{11, L"Ind"}, {0, L"X"}};
    EXPECT_EQ(Script_GetFuncPrototype(ma), L"Numeric MA(Ind,X);");
    EXPECT_EQ(Script_GetTypeKeyword(1), L"Bool ");
    EXPECT_EQ(Script_GetTypeKeyword(10), L"Integer ");
    EXPECT_EQ(Script_GetFuncPrototypeByName(L"abs"), L"Numeric Abs(Numeric X);"); // the installed library
    EXPECT_EQ(Script_GetFuncPrototypeByName(L"NoSuch"), L"");
    std::vector<std::wstring> kinds;
    Script_GetKindTexts(kinds);
    EXPECT_EQ(kinds, (std::vector<std::wstring>{W("策略指标"), W("策略模型")}));
}

TEST_F(StoreTest, PackageRowTextsRoundTrip) {
    RunSql(kUserDb,
           "insert into Function values('mine', 4, 'mine.zep', 0, '4', 'N', 0, 'Mine', '', '', '', 5, 0, "
           "'a|||b|||c');");
    // The fields are joined by slashes. The compiled field is written as 1 although the row holds
    // 0, and the three empty columns after the display name are left out.
    const std::wstring row = Script_GetFuncRowText(L"mine");
    EXPECT_EQ(row, L"mine/4/mine.zep/1/4/N/0/Mine/5/0/a|||b|||c");
    // Mine is already taken, so the imported row becomes Mine_1 instead of replacing the first.
    ASSERT_TRUE(Script_ImportFuncRowText(row));
    EXPECT_EQ(QueryRows(kUserDb, "select displayname, compiled, sub_type from Function where rowid=2"),
              (std::vector<std::string>{"Mine_1|1|5"}));
}

TEST_F(StoreTest, BulkBuildTranslatesIntoTheBuildFolder) {
    CopyBuilt("system/formula/lib/formula.zep"); // the translator's own library script
    ASSERT_EQ(
        Script_TranslateToFolder("Begin\r\nPlotNumeric(\"a\", 1);\r\nEnd\r\n", "Cls1", L"Avgline", 4, 3), 1);
    EXPECT_NE(ReadFile("system/formula/Cls1/Cls1.h").find("Cls1"), std::string::npos);
    EXPECT_FALSE(ReadFile("system/formula/Cls1/Cls1.cpp").empty());
    EXPECT_TRUE(shown_.empty());

    // Without Begin the translation fails. It returns 0, leaves no build folder and sets compiled
    // to 0 in the row of Avgline, found although the name is given in lower case.
    EXPECT_EQ(Script_TranslateToFolder("PlotNumeric(\"a\", 1);\r\nEnd\r\n", "Cls2", L"avgline", 4, 3), 0);
    EXPECT_FALSE(Exists("system/formula/Cls2"));
    EXPECT_EQ(QueryRows(kSystemDb, "select compiled from Function where funcname='Avgline'"),
              (std::vector<std::string>{"0"}));
    ASSERT_FALSE(shown_.empty());
    for (const std::string& message : shown_)
        EXPECT_EQ(message.size(), 3u) << message; // "%03d"

    // An empty script, a class name that climbs out of the folder and an empty class name are all
    // refused.
    EXPECT_EQ(Script_TranslateToFolder("", "Cls3", L"X", 4, 3), 0);
    EXPECT_EQ(Script_TranslateToFolder("Begin\r\nEnd\r\n", "../up", L"X", 4, 3), 0);
    EXPECT_EQ(Script_TranslateToFolder("Begin\r\nEnd\r\n", "", L"X", 4, 3), 0);

    // While the debug switch is on, the build folder is kept for inspection.
    Script_SetDebugSwitch(true);
    Script_RemoveBuildFolder("Cls1");
    EXPECT_TRUE(Exists("system/formula/Cls1/Cls1.h"));
    Script_SetDebugSwitch(false);
    // Joined to system/formula/, an empty name or .. would take in the folder with the installed
    // catalogue. Both calls must do nothing, which the check on the database confirms.
    Script_RemoveBuildFolder("");
    Script_RemoveBuildFolder("..");
    EXPECT_TRUE(Exists(kSystemDb));
    Script_RemoveBuildFolder("Cls1");
    EXPECT_FALSE(Exists("system/formula/Cls1"));
}

TEST_F(StoreTest, ExportedPackagesHoldThePluginFilesAndTheRowText) {
    // Three states of a script: mine is compiled and has its files, draft is not compiled, and
    // nosrc is marked compiled but has no files.
    RunSql(kUserDb,
           "insert into Function values('mine', 3, 'mine.zep', 1, '4', 'N', 4, 'Mine', '', '', '', 5, 1, "
           "'a|||b|||c'), ('draft', 3, 'draft.zep', 0, '', '', 4, 'Draft', '', '', '', 5, 1, ''), "
           "('nosrc', 3, 'nosrc.zep', 1, '', '', 4, 'NoSource', '', '', '', 5, 1, '');");
    WriteFile("system/user/u1/mine.so", "plug-in");
    WriteFile("system/user/u1/mine.json", "{}");
    WriteFile("system/user/u1/mine.zep", "script");
    // This folder occupies the name the export would use for its working folder, so the export
    // works in mine1. The old content must neither enter the package nor be deleted.
    WriteFile("system/user/u1/mine/left.txt", "left over by an earlier export");
    File_ClearFormulaCatalogue();

    ASSERT_EQ(Script_ExportPackage(true, PathOf("mine.cz"), L"Mine"), PackageResult::Done);
    ASSERT_TRUE(Zip_UnPackFiles(PathOf("mine.cz"), PathOf("unpacked")));
    EXPECT_EQ(ReadFile("unpacked/mine.so"), "plug-in");
    EXPECT_EQ(ReadFile("unpacked/mine.json"), "{}");
    EXPECT_EQ(ReadFile("unpacked/mine.zep"), "script");
    // The row travels as mine.txt, in the form that Script_GetFuncRowText gives.
    EXPECT_EQ(ReadFile("unpacked/mine.txt"), "mine/3/mine.zep/1/4/N/4/Mine/5/1/a|||b|||c");
    EXPECT_FALSE(Exists("unpacked/left.txt"));
    EXPECT_FALSE(Exists("system/user/u1/mine1")); // the working folder is gone
    EXPECT_TRUE(Exists("system/user/u1/mine/left.txt"));

    // False as the first argument leaves the script source out and keeps the plug-in.
    ASSERT_EQ(Script_ExportPackage(false, PathOf("compiled.cz"), L"Mine"), PackageResult::Done);
    ASSERT_TRUE(Zip_UnPackFiles(PathOf("compiled.cz"), PathOf("compiled")));
    EXPECT_FALSE(Exists("compiled/mine.zep"));
    EXPECT_TRUE(Exists("compiled/mine.so"));

    // Both refusals show a message and return Refused: draft because it is not compiled, nosrc
    // because its source file does not exist.
    EXPECT_EQ(Script_ExportPackage(true, PathOf("draft.cz"), L"Draft"), PackageResult::Refused);
    EXPECT_EQ(Script_ExportPackage(true, PathOf("nosrc.cz"), L"NoSource"), PackageResult::Refused);
    EXPECT_EQ(shown_, (std::vector<std::string>{"请先编译后再导出！", "源码不存在，不能导出！"}));
    EXPECT_FALSE(Exists("draft.cz"));
}

} // namespace
