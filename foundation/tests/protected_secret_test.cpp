#include "foundation/protected_secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/private_temp_dir.h"

namespace {

using foundation::ProtectedSecret_IsProtected;
using foundation::ProtectedSecret_KeyPath;
using foundation::ProtectedSecret_Protect;
using foundation::ProtectedSecret_Reveal;
using foundation::ProtectedSecret_SetKeyFolder;

class ProtectedSecretTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = platform::PrivateTempDir::Create("secret-test-");
        ASSERT_TRUE(home_);
        ProtectedSecret_SetKeyFolder(home_->Path() + "keys/a");
    }
    void TearDown() override { ProtectedSecret_SetKeyFolder(""); }

    static mode_t Mode(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    }

    std::optional<platform::PrivateTempDir> home_;
};

TEST_F(ProtectedSecretTest, ProtectedValuesOpenOnlyWithTheirKeyAndContext) {
    const std::string clear = "pa'ss\xc3\xdc\xc2\xeb 1"; // GBK text and an apostrophe
    const std::optional<std::string> stored = ProtectedSecret_Protect(clear, "Account/8001");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(ProtectedSecret_IsProtected(*stored));
    EXPECT_EQ(stored->find("pa'ss"), std::string::npos);
    EXPECT_NE(*stored, *ProtectedSecret_Protect(clear, "Account/8001")); // a fresh nonce each time

    auto revealed = ProtectedSecret_Reveal(*stored, "Account/8001");
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->clear, clear);
    EXPECT_EQ(revealed->reprotected, "");
    EXPECT_FALSE(ProtectedSecret_Reveal(*stored, "Account/8002"));

    // The key is read back from its file by a later start.
    ProtectedSecret_SetKeyFolder(home_->Path() + "keys/a");
    EXPECT_EQ(ProtectedSecret_Reveal(*stored, "Account/8001")->clear, clear);

    // Another user's key (another folder) opens nothing.
    ProtectedSecret_SetKeyFolder(home_->Path() + "keys/b");
    EXPECT_FALSE(ProtectedSecret_Reveal(*stored, "Account/8001"));
}

TEST_F(ProtectedSecretTest, AnAlteredValueIsRefused) {
    const std::string stored = *ProtectedSecret_Protect("secret");
    const std::size_t body = foundation::kProtectedSecretPrefix.size();
    std::vector<std::string> altered = {
        stored.substr(0, stored.size() - 4),             // cut short
        stored.substr(0, body) + "AAAA",                 // shorter than a nonce and a tag
        stored.substr(0, body) + "not*base64",           // not base64
        std::string(foundation::kProtectedSecretPrefix), // nothing after the prefix
    };
    // One character changed in the nonce, in the ciphertext and in the tag.
    for (std::size_t at : {body + 2, body + 18, stored.size() - 6}) {
        std::string changed = stored;
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        altered.push_back(changed);
    }
    for (const std::string& value : altered)
        EXPECT_FALSE(ProtectedSecret_Reveal(value)) << value;
}

TEST_F(ProtectedSecretTest, AClearValueOfAnOlderFileIsProtectedAgainWhenRead) {
    auto revealed = ProtectedSecret_Reveal("888888", "Account/8001");
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->clear, "888888");
    ASSERT_TRUE(ProtectedSecret_IsProtected(revealed->reprotected));
    EXPECT_EQ(ProtectedSecret_Reveal(revealed->reprotected, "Account/8001")->clear, "888888");

    // No password: nothing to protect.
    revealed = ProtectedSecret_Reveal("");
    ASSERT_TRUE(revealed);
    EXPECT_EQ(revealed->clear, "");
    EXPECT_EQ(revealed->reprotected, "");
}

TEST_F(ProtectedSecretTest, TheKeyFileIsTheOwnersAloneOrNotUsed) {
    ASSERT_TRUE(ProtectedSecret_Protect("x"));
    const std::string key = ProtectedSecret_KeyPath();
    EXPECT_EQ(key, home_->Path() + "keys/a/secret.key");
    EXPECT_EQ(Mode(key), 0600u);
    EXPECT_EQ(Mode(home_->Path() + "keys/a"), 0700u);
    EXPECT_EQ(std::filesystem::file_size(key), 32u);

    // A key others could read may be known: it is refused, and so is a link in its place.
    ::chmod(key.c_str(), 0640);
    ProtectedSecret_SetKeyFolder(home_->Path() + "keys/a");
    EXPECT_FALSE(ProtectedSecret_Protect("x"));
    ::chmod(key.c_str(), 0600);
    std::filesystem::create_directories(home_->Path() + "keys/c");
    ::chmod((home_->Path() + "keys/c").c_str(), 0700);
    std::filesystem::create_symlink(key, home_->Path() + "keys/c/secret.key");
    ProtectedSecret_SetKeyFolder(home_->Path() + "keys/c");
    EXPECT_FALSE(ProtectedSecret_Protect("x"));

    // A folder others may enter is refused too, and a key of the wrong length.
    std::filesystem::create_directories(home_->Path() + "keys/d");
    ::chmod((home_->Path() + "keys/d").c_str(), 0755);
    ProtectedSecret_SetKeyFolder(home_->Path() + "keys/d");
    EXPECT_FALSE(ProtectedSecret_Protect("x"));
    ::chmod((home_->Path() + "keys/d").c_str(), 0700);
    std::ofstream(home_->Path() + "keys/d/secret.key") << "short";
    ::chmod((home_->Path() + "keys/d/secret.key").c_str(), 0600);
    ProtectedSecret_SetKeyFolder(home_->Path() + "keys/d");
    EXPECT_FALSE(ProtectedSecret_Protect("x"));
}

} // namespace
