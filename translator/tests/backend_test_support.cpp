/*
 * Builds one temporary program folder for the whole test run and offers the file, encoding and
 * compile helpers that work with it. A global GoogleTest environment copies the installed archive,
 * points the platform layer at the folder and creates the function library from SQL before the
 * first test, then deletes the folder after the last.
 */
#include "translator/tests/backend_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/program_dir.h"
#include "platform/text_codec.h"
#include "translator/tests/fixture_library.h"

namespace fs = std::filesystem;

namespace backend_test {

namespace {

class ProgramFolderEnvironment : public testing::Environment {
public:
    void SetUp() override {
        std::random_device random;
        root = fs::temp_directory_path() /
               ("translator-backend-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(root / "system/formula/lib");
        fs::copy_file(std::string(SUITE_SOURCE_DIR) + "/install-tree/system/formula/lib/formula.zep",
                      root / "system/formula/lib/formula.zep");
        folder = root.string() + "/";
        // Has to come before the first compile, so that the translator finds the fixture folder
        // and not a real installation.
        platform::SetProgramDirForTesting(folder);
        const std::string sql =
            ReadFile(std::string(SUITE_SOURCE_DIR) + "/translator/tests/backend_fixture.sql");
        // The library's texts are GBK, as the script editor stores them.
        std::string error;
        ASSERT_TRUE(translator::FixtureLibrary_Create((root / "system/formula/lib/formula.db").string(),
                                                      Gbk(sql), error))
            << error;
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed deletion there and does not throw out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::string folder;
};

// Registered during static initialisation, so SetUp runs ahead of all tests. GoogleTest owns and
// deletes the object; this pointer only gives access to it, and folder stays empty until SetUp has
// run.
ProgramFolderEnvironment* const g_environment =
    static_cast<ProgramFolderEnvironment*>(testing::AddGlobalTestEnvironment(new ProgramFolderEnvironment));

} // namespace

const std::string& ProgramFolder() {
    return g_environment->folder;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps line ends and GBK bytes as they are; a file that cannot be opened reads as
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so a ReadFile right after it sees
    // the full text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Gbk(const std::string& utf8) {
    return platform::Utf8ToGbk(utf8);
}

std::string Script(const std::string& fileName) {
    return Gbk(ReadFile(std::string(SUITE_SOURCE_DIR) + "/translator/tests/scripts/" + fileName));
}

KWsyntax_InParam Input(const std::string& script, const std::string& className, int kind, int returnType) {
    KWsyntax_InParam in;
    in.m_strScript = script;
    in.m_strClassName = className;
    in.m_strFormulaName = className;
    in.m_strDisplayName = "测试指标"; // a GBK literal
    in.m_nKind = kind;
    in.m_nReturnType = returnType;
    in.m_strEngineVer = "V1.1";
    return in;
}

int Compile(const KWsyntax_InParam& in, KWsyntax_OutParam& out, bool debug) {
    // The flag lives in the library's single translator and outlasts a run, so leaving it on would
    // change the output of later tests.
    Formula_setDebugMode(debug);
    const int result = KWSyntaxCompile(in, out);
    Formula_setDebugMode(false);
    return result;
}

} // namespace backend_test
