/*
 * Gives the tests one temporary folder that acts as the program folder. A global googletest
 * environment creates it before the first test and deletes it after the last, and
 * InstallTreeTest::SetUp empties and refills it before each test in between. The helpers resolve
 * their relative paths against the root that TreeRoot() shares.
 */
#include "install_tree.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "platform/program_dir.h"

namespace fs = std::filesystem;

namespace {

// Empty until the environment's SetUp assigns it, so the helpers must not be called from static
// initialisers.
fs::path& TreeRoot() {
    static fs::path root;
    return root;
}

class InstallTreeEnvironment : public testing::Environment {
public:
    void SetUp() override {
        std::random_device random;
        TreeRoot() = fs::temp_directory_path() /
                     ("foundation-tests-" + std::to_string(random()) + "-" + std::to_string(random()));
        fs::create_directories(TreeRoot());
        platform::SetProgramDirForTesting(TreeRoot().string());
    }
    void TearDown() override {
        // With an error code, a file that cannot be deleted does not throw at the end of the run.
        std::error_code ec;
        fs::remove_all(TreeRoot(), ec);
    }
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
const testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new InstallTreeEnvironment);

} // namespace

void InstallTreeTest::SetUp() {
    // An earlier test of the same program may have moved the program folder elsewhere.
    platform::SetProgramDirForTesting(TreeRoot().string());
    for (const auto& entry : fs::directory_iterator(TreeRoot()))
        fs::remove_all(entry.path());
    for (const char* dir : {"config", "update", "user", "system/error"})
        fs::create_directories(TreeRoot() / dir);
    File_SetLogFileName("system/error/formula.txt");
}

std::string InstallTreeTest::PathOf(const std::string& relative) {
    return (TreeRoot() / relative).string();
}

// `more` continues the DataServer section unless it opens one of its own. A failed ASSERT leaves
// only this helper, not the calling test.
void InstallTreeTest::UseServersAt(int port, const std::string& more) {
    std::string ini;
    for (const char* section : {"BusinessServer", "MqttServer", "DataServer"})
        ini += std::string("[") + section + "]\r\nIP=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n";
    WriteFile("config/config.ini", ini + more);
    ASSERT_TRUE(File_Init());
}

void InstallTreeTest::WriteFile(const std::string& relative, const std::string& bytes) {
    const fs::path path = TreeRoot() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string InstallTreeTest::ReadFile(const std::string& relative) {
    // A missing file reads as an empty string; use Exists to tell the two apart.
    std::ifstream in(TreeRoot() / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool InstallTreeTest::Exists(const std::string& relative) {
    return fs::exists(TreeRoot() / relative);
}

std::string InstallTreeTest::LogText() {
    return ReadFile("system/error/formula.txt");
}
