/*
 * Tests the way from a build template to a loaded plug-in: filling the template, running the batch
 * through the relay program, judging the result and moving the plug-in into the user folder. The
 * fixture lays out a complete program tree for user u1. Most tests write a small template of their
 * own and run it through Build, so that the shell commands, the output and the exit status are
 * known exactly. Two tests run the installed template on a translated strategy, once as it is and
 * once with a broken source.
 */
#include "editor/store/build_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "editor/store/script_build.h"
#include "editor/store/script_store.h"
#include "foundation/identity.h"
#include "foundation/message_box_hook.h"
#include "foundation/tests/sqlite_test_support.h"
#include "foundation/text_helpers.h"
#include "platform/plugin_module.h"
#include "platform/tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The template that a kBuildDll build reads. A test that overwrites it decides what the relay
// runs.
constexpr const char* kTemplate = "system/formula/include/cvt/s_dll";

// The tree holds the installed runtime headers and build templates, the shipped function library
// (the translator reads it below the program folder), the relay beside the program and user u1.
class BuildRunnerTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        CopyBuilt("system/formula/lib/formula.db");
        CopyBuilt("system/formula/lib/formula.zep");
        CopyBuilt("resource/Template/userformula.db");
        // The same template file also serves as u1's own catalogue, so the user folder exists
        // before a plug-in is moved there.
        CopyBuiltTo("resource/Template/userformula.db", "system/user/u1/userformula.db");
        fs::copy(std::string(SUITE_OUT_DIR) + "/system/formula/include", PathOf("system/formula/include"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy_file(RUNRELAY_PATH, PathOf("Runrelay"), fs::copy_options::overwrite_existing);
        UserIdentity::SetUserId("u1", "pw", "1.0", 0, "");
        // Message texts are collected instead of shown. The hook holds a pointer to this fixture,
        // so TearDown has to clear it before the object goes away.
        Sys_SetMessageBoxHook([this](const std::string& text) { shown_.push_back(text); });
    }
    void TearDown() override { Sys_SetMessageBoxHook(nullptr); }

    static std::string Formula() { return PathOf("system/formula"); }

    // Builds `className` from its sources in system/formula/<class>/ with the installed template.
    static int Build(const std::string& className, std::string& output, int& exitCode) {
        // Two results come back: the return value says whether the batch could be made and run,
        // and exitCode is the status of the batch itself. A batch that ends with status 3 still
        // returns kBuildRan.
        return Formula_MakeByRelay(Fun_GbkToUnicode(Script_GetBuildPath(Fun_GbkToUnicode(className))), output,
                                   kBuildDll, className, &exitCode);
    }

    std::vector<std::string> shown_;
};

TEST_F(BuildRunnerTest, TheTemplateIsFilledWithTheBuildsPaths) {
    fs::create_directories(PathOf("system/formula/Abc"));
    const std::string make = PathOf("system/formula/Abc");
    // The expected text for $CompilePath$ is the working directory of the test process, unlike
    // $currentpath$, which is the formula folder handed in.
    const std::string current = fs::current_path().string();
    struct Case {
        int kind;
        const char* file;
        std::string text;
        std::string expected;
    };
    // Each kind fills only its own placeholders: $Other$ stays in the plug-in batch and $dllName$
    // in the library batch. The first case repeats $dllName$ to show that each occurrence is
    // replaced.
    const Case cases[] = {
        {kBuildDll, "s_dll",
         "cd \"$CompilePath$\"\nm=\"$MakePath$\" c=\"$currentpath$\"\na=$dllName$ b=$dllName$ $Other$\n",
         "cd \"" + current + "\"\nm=\"" + make + "\" c=\"" + Formula() + "\"\na=Abc b=Abc $Other$\n"},
        {kBuildLib, "s_lib", "g++ \"$currentpath$/functions/$LibName$.cpp\" $dllName$",
         "g++ \"" + Formula() + "/functions/userformula.cpp\" $dllName$"},
        {kBuildObj, "s_obj", "for s in \"$MakePath$\"/*.cpp; do :; done",
         "for s in \"" + make + "\"/*.cpp; do :; done"},
    };
    for (const Case& c : cases) {
        WriteFile(std::string("system/formula/include/cvt/") + c.file, c.text);
        std::string batch;
        ASSERT_TRUE(Formula_MakeBatchFile(make, Formula(), batch, c.kind, "Abc")) << c.file;
        EXPECT_EQ(platform::ReadFile(batch), c.expected) << c.file;
        // Only this user may reach the batch.
        const auto permissions = fs::status(fs::path(batch).parent_path().parent_path()).permissions();
        // The folder tested lies two levels above the batch file. The mask gives none only when
        // neither group nor others hold a read, write or execute bit.
        EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << c.file;
    }
}

TEST_F(BuildRunnerTest, NoBatchIsMadeForMissingOrUnsafeInput) {
    fs::create_directories(PathOf("system/formula/Abc"));
    const std::string make = PathOf("system/formula/Abc");
    // A usable template is in place, so each refusal below can come only from the arguments.
    WriteFile(kTemplate, "out=\"$MakePath$/$dllName$\"\n");
    struct Case {
        const char* what;
        std::string makePath;
        std::string dllName;
    } const cases[] = {
        {"empty plug-in name", make, ""},
        {"plug-in name that is no identifier", make, "a;rm -rf x"},
        {"make path that does not exist", PathOf("system/formula/Gone"), "Abc"},
        {"make path that would leave the quotes", make + "\"$(id)", "Abc"},
    };
    for (const Case& c : cases) {
        // Starting from a known text shows that a refused call leaves the output argument alone.
        std::string batch = "before";
        EXPECT_FALSE(Formula_MakeBatchFile(c.makePath, Formula(), batch, kBuildDll, c.dllName)) << c.what;
        EXPECT_EQ(batch, "before") << c.what;
    }
    // Now the arguments are good and the template is gone, which has to end in kBuildNoBatch with
    // the output untouched.
    fs::remove(PathOf(kTemplate));
    std::string output = "kept";
    EXPECT_EQ(Formula_MakeByRelay(Fun_GbkToUnicode(make), output, kBuildDll, "Abc"), kBuildNoBatch);
    EXPECT_EQ(output, "kept");
}

TEST_F(BuildRunnerTest, TheRelayedOutputComesBackPieceByPiece) {
    fs::create_directories(PathOf("system/formula/Abc"));
    // Each piece read from the batch comes back with "\r\n" added, and a CR before the line's own
    // "\n" is dropped: "abc\r\n" returns as "abc\n\r\n". A piece holds at most 254 characters
    // here, so 300 x's arrive as 254 and 46, with the newline in the second piece.
    struct Case {
        const char* what;
        std::string batch;
        std::string output;
        int exitCode;
    } const cases[] = {
        {"nothing printed", "exit 0\n", "", 0},
        {"a CR LF line and a 300-byte line", "printf 'abc\\r\\n'\nhead -c 300 /dev/zero | tr '\\0' x\necho\n",
         "abc\n\r\n" + std::string(254, 'x') + "\r\n" + std::string(46, 'x') + "\n\r\n", 0},
        {"error output and a failed status", "echo \"$dllName$: error\" >&2\nexit 3\n", "", 3},
        {"error output sent to standard output", "exec 2>&1\necho \"$dllName$: error\" >&2\nexit 3\n",
         "Abc: error\n\r\n", 3},
    };
    for (const Case& c : cases) {
        WriteFile(kTemplate, c.batch);
        // The old text must be gone after a run, even when the batch prints nothing.
        std::string output = "before";
        int exitCode = -1;
        // Error output is not relayed unless the batch redirects it, so the third case returns no
        // text and only its status 3 tells of the failure.
        ASSERT_EQ(Build("Abc", output, exitCode), kBuildRan) << c.what;
        EXPECT_EQ(output, c.output) << c.what;
        EXPECT_EQ(exitCode, c.exitCode) << c.what;
    }
}

TEST_F(BuildRunnerTest, AMissingRelayIsReported) {
    fs::create_directories(PathOf("system/formula/Abc"));
    WriteFile(kTemplate, "echo built\n");
    // The template stays in place, so the batch can be made and the absent relay is the only
    // reason to fail.
    fs::remove(PathOf("Runrelay"));
    std::string output = "kept";
    int exitCode = -1;
    EXPECT_EQ(Build("Abc", output, exitCode), kBuildNoRelay);
    EXPECT_EQ(output, "kept");
}

TEST_F(BuildRunnerTest, FailureIsALowerCaseErrorOrAFailedStatus) {
    // Either sign is enough. The text is searched for "error" as a plain substring, so "terror"
    // fails with status 0 while "Error" passes; an empty output fails through its status alone,
    // 127 or -1.
    struct Case {
        const char* output;
        int exitCode;
        bool failed;
    } const cases[] = {
        {"built x.so\n\r\n", 0, false},
        {"Error: only capitals\n\r\n", 0, false},
        {"x.cpp:1:1: error: y\n", 1, true},
        {"terror\n", 0, true},
        {"", 127, true},
        {"", -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formula_BuildFailed(c.output, c.exitCode), c.failed) << c.output << c.exitCode;
}

// The install tree's strategy template, translated and built with g++ through the relay, lands
// in the user folder and loads; the terminal is told.
TEST_F(BuildRunnerTest, TheInstalledStrategyTemplateBuildsIntoAPluginThatLoads) {
    // The template file is GBK and the translator is given UTF-8, hence the conversion.
    const std::string script =
        Fun_GbkToUtf8(platform::ReadFile(std::string(SUITE_OUT_DIR) + "/template/strategy.tpl"));
    ASSERT_FALSE(script.empty());
    // On failure the collected message boxes are printed, since they may tell why the translation
    // stopped.
    ASSERT_EQ(Script_TranslateToFolder(script, "TplStrategy", L"TplStrategy", 4, 2), 1)
        << ::testing::PrintToString(shown_);

    std::string output;
    int exitCode = -1;
    ASSERT_EQ(Build("TplStrategy", output, exitCode), kBuildRan);
    EXPECT_FALSE(Formula_BuildFailed(output, exitCode)) << output;
    // The batch's own "built" line names the plug-in in system/formula/standard/, where the build
    // leaves it until the move below.
    EXPECT_NE(output.find("built " + Formula() + "/standard/TplStrategy.so\n\r\n"), std::string::npos)
        << output;

    ASSERT_TRUE(Script_MoveDllToUserDir("TplStrategy"));
    EXPECT_FALSE(Exists("system/formula/standard/TplStrategy.so"));
    // Opens the moved file, so one load checks both the build and the move.
    const std::unique_ptr<platform::PluginModule> plugin =
        platform::PluginModule::Open(PathOf("system/user/u1/TplStrategy.so"));
    ASSERT_TRUE(plugin) << platform::PluginModule::LastError();
    // Symbols are looked up by their exact text, so these spellings have to match the plug-in's
    // exports, "SetFormlaVar" included.
    for (const char* name : {"CreateFormula", "DeleteFormula", "BindData", "UnBindData", "Execute",
                             "FormulaClear", "SetFormlaVar"})
        EXPECT_NE(plugin->Symbol(name), nullptr) << name;

    // The mark starts out as an empty file, so the "1" read afterwards must come from the
    // notification.
    WriteFile("system/user/u1/UpdatePolicy", "");
    Script_NotifyUpdatePolicy();
    EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1");
}

TEST_F(BuildRunnerTest, ABrokenSourceFailsWithTheCompilersLines) {
    const std::string script =
        Fun_GbkToUtf8(platform::ReadFile(std::string(SUITE_OUT_DIR) + "/template/strategy.tpl"));
    // The translation has to succeed first; the failure must come from the line added to the
    // generated source.
    ASSERT_EQ(Script_TranslateToFolder(script, "Broken", L"Broken", 4, 2), 1);
    const std::string source = PathOf("system/formula/Broken/Broken.cpp");
    // The added function returns a name declared nowhere, which the compiler must reject whatever
    // else the source holds.
    platform::WriteFile(source,
                        platform::ReadFile(source) + "\nint Broken_Extra() { return undeclared_name; }\n");

    std::string output;
    int exitCode = -1;
    ASSERT_EQ(Build("Broken", output, exitCode), kBuildRan);
    EXPECT_TRUE(Formula_BuildFailed(output, exitCode));
    EXPECT_NE(exitCode, 0);
    // The compiler's own line, whatever quotes its locale gives the name.
    bool named = false;
    // Walks the output line by line until one line holds the file name, "error: " and the
    // undeclared name together; finding them on separate lines would not count. Without a closing
    // newline, find gives npos: substr then takes the rest and `at` jumps to the end, which stops
    // the loop.
    for (std::size_t at = 0; at < output.size() && !named;) {
        const std::size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        named = line.find("Broken.cpp:") != std::string::npos && line.find("error: ") != std::string::npos &&
                line.find("undeclared_name") != std::string::npos;
        at = end == std::string::npos ? output.size() : end + 1;
    }
    EXPECT_TRUE(named) << output;
    EXPECT_FALSE(Exists("system/formula/standard/Broken.so"));
    // The failed build left no plug-in, so there is nothing to move.
    EXPECT_FALSE(Script_MoveDllToUserDir("Broken"));
}

TEST_F(BuildRunnerTest, AMoveReplacesTheOlderPluginAndAMissingOneMovesNothing) {
    WriteFile("system/formula/standard/Moved.so", "new");
    // Different contents in the two files show which one survives the move.
    WriteFile("system/user/u1/Moved.so", "old");
    ASSERT_TRUE(Script_MoveDllToUserDir("Moved"));
    EXPECT_EQ(ReadFile("system/user/u1/Moved.so"), "new");
    EXPECT_FALSE(Exists("system/formula/standard/Moved.so"));

    // The first move took the source away. A second one must fail, log the missing file and keep
    // the plug-in already in the user folder.
    EXPECT_FALSE(Script_MoveDllToUserDir("Moved"));
    EXPECT_EQ(ReadFile("system/user/u1/Moved.so"), "new");
    EXPECT_NE(LogText().find("Moved.so文件不存在"), std::string::npos);
    // A name that would step out of the folder is refused.
    EXPECT_FALSE(Script_MoveDllToUserDir("../Moved"));
}

TEST_F(BuildRunnerTest, TheMarkHoldsOneWhateverItHeldBefore) {
    // "stale text" is longer than "1", so any remainder of the old content would show up in the
    // comparison.
    for (const char* before : {"", "1", "stale text"}) {
        WriteFile("system/user/u1/UpdatePolicy", before);
        Script_NotifyUpdatePolicy();
        EXPECT_EQ(ReadFile("system/user/u1/UpdatePolicy"), "1") << before;
    }
}

} // namespace
