/*
 * Runs the roll-back against a temporary program folder with real zip backups, and the version and
 * scan functions directly. The fixture lays out the folder and points the program directory at it;
 * RollBack then runs the dialog with queued answers and returns the texts it showed. Most
 * roll-back tests compare Files() before and after, read the log, or wait for the marker files
 * that the stub program writes when it starts, is ready or is asked to end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/launcher.h"
#include "foundation/tests/zip_pack_fixture.h"
#include "foundation/zip_pack.h"
#include "platform/private_temp_dir.h"
#include "platform/process.h"
#include "platform/program_dir.h"
#include "revert/backup_versions.h"
#include "revert/revertor_dlg.h"
#include "revert/suite_programs.h"
#include "tools/testing/test_deadline.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"
#include "ui/text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using suite_testing::Scaled;
using suite_testing::WaitUntil;

namespace {

// A missing file reads as an empty string, so Log() also works before a log exists.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

QString Gbk(const char* text) {
    return ui::Text_FromGbk(text);
}

// A program started by the test, ended and reaped when the test ends.
struct Running {
    // Stays -1 until a start succeeds and returns to it once reaped. The destructor must skip such
    // values, since kill() with -1 signals every process the user may signal.
    pid_t pid = -1;
    ~Running() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        platform::WaitProgram(pid);
    }
    // Its exit code when it has ended (128 + signal), nothing while it runs.
    std::optional<int> Ended() {
        int code = 0;
        // A wait of 0 only polls. Clearing the pid after the reaping keeps the destructor from
        // signalling an unrelated process that got the same number.
        if (!platform::WaitProgramFor(pid, 0, code)) return std::nullopt;
        pid = -1;
        return code;
    }
};

// A program folder whose path holds a dot, with the running program's files of 2.1.6 and the
// backups 2.0.9, 2.1.3, 2.1.5 and 2.1.6 packed by the suite's packer. Each backup holds
// config/version.txt, its own Revertor and a terminal that marks its start.
class RevertorTest : public testing::Test {
protected:
    void SetUp() override {
        ui::test::EnsureApplication();
        temp_ = platform::PrivateTempDir::Create("revertor-test");
        ASSERT_TRUE(temp_);
        // Resolves links in the temporary path, so every path built from `root_` has one spelling.
        root_ = fs::canonical(temp_->Path());
        folder_ = root_ / "suite.v2";
        for (const char* dir : {"system/error", "system/backup", "update", "config"})
            fs::create_directories(folder_ / dir);
        Write(folder_ / "update/Update.json", R"({"ver": "2.1.6", "Debug.zip": "Debug216.zip"})");
        Write(folder_ / "config/version.txt", "2.1.6");
        Write(folder_ / "Revertor", "revertor 2.1.6");
        // Plain text on purpose: a "Zephdesk.started" marker can then only come from a terminal
        // restored out of a backup.
        Write(folder_ / "Zephdesk", "terminal 2.1.6, not a program");
        for (const char* version : {"2.0.9", "2.1.3", "2.1.5", "2.1.6"})
            MakeBackup(version);
        platform::SetProgramDirForTesting(folder_.string());
    }

    void MakeBackup(const std::string& version) {
        // The unpacked sources lie outside `folder_`, so Files() does not see them.
        const fs::path pack = root_ / "pack" / version;
        Write(pack / "config/version.txt", version);
        Write(pack / "Revertor", "revertor " + version);
        fs::copy_file(REVERT_PROGRAM_STUB, pack / "Zephdesk");
        // A failure here returns from this helper only; SetUp goes on with the next version, but
        // the test body is then not run.
        ASSERT_TRUE(Zip_CompressFolder(pack.string(), Backup(version)));
    }

    std::string Backup(const std::string& version) const {
        return (folder_ / "system/backup" / (version + ".zip")).string();
    }

    // Every file of the program folder but the log, with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            // Only regular files are recorded, by relative path. Folders and dangling links go
            // unseen, so tests that care about those check them separately. The log is left out
            // because a refused roll-back writes to it too.
            const std::string relative = entry.path().lexically_relative(folder_).string();
            if (entry.is_regular_file() && relative != "system/error/Revertor.log")
                files[relative] = Read(entry.path());
        }
        return files;
    }

    std::string Log() const { return Read(folder_ / "system/error/Revertor.log"); }

    // Runs the roll-back with the current version; the message boxes are answered in order.
    QStringList RollBack(const std::string& current, std::vector<int> answers = {}) {
        // Lives for this one run. Boxes beyond the queued answers are recorded as well: the
        // hostile archive test queues one answer and gets two texts.
        ui::RecordingSeam seam;
        for (int answer : answers)
            seam.AnswerMessageBox(answer);
        CRevertorDlg(current).DoModal();
        return seam.MessageTexts();
    }

    // Starts the stub under `name` in `folder` with `mode`, once it is ready.
    void StartStub(Running& program, const fs::path& folder, const std::string& name, const std::string& mode) {
        fs::create_directories(folder);
        const fs::path path = folder / name;
        fs::copy_file(REVERT_PROGRAM_STUB, path, fs::copy_options::overwrite_existing);
        program.pid = platform::StartProgram(path.string(), {mode});
        ASSERT_GT(program.pid, 0);
        // The stub writes this marker only after it has blocked or ignored SIGTERM. Without the
        // wait, an early SIGTERM would end it by default action and the tests would see the wrong
        // exit code.
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder / (name + ".ready")); }, 10s));
    }

    std::optional<platform::PrivateTempDir> temp_;
    fs::path root_;
    fs::path folder_;
};

TEST(RevertorVersions, CompareGivesTheCodeOfTheFirstDifferingNumber) {
    // Parts compare as numbers: 2.1.9 is older than 2.1.10, though "9" sorts after "1" as text.
    // The first difference decides, so 2.0.9 is an older minor despite its larger third number.
    // Four parts on both sides still give kDotCountDiffers, so equal counts are not enough.
    const struct {
        const char* backup;
        const char* current;
        int code;
    } cases[] = {
        {"2.1.5", "2.1.6", kOlderThird},         {"2.1.9", "2.1.10", kOlderThird},
        {"2.1.10", "2.1.9", kNewerOrUnreadable}, {"2.1.6", "2.1.6", kVersionEqual},
        {"2.0.9", "2.1.6", kOlderMinor},         {"1.9.9", "2.1.6", kOlderMajor},
        {"2.2.0", "2.1.6", kNewerOrUnreadable},  {"2.1.5", "", kDotCountDiffers},
        {"2.1", "2.1.6", kDotCountDiffers},      {"2.1.5.1", "2.1.6.1", kDotCountDiffers},
        {"a.b.c", "2.1.6", kNewerOrUnreadable},  {"+2.1.5", "2.1.6", kOlderThird},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Revertor_CompareVersion(c.backup, c.current), c.code) << c.backup << " against " << c.current;
}

TEST(RevertorVersions, TheVersionComesFromTheFileNameAlone) {
    // The dots in the folders do not count. With its ending the file name must hold exactly three:
    // 2.1.5.zip has three, 2.1.5.7.zip four and 2.1.zip two.
    EXPECT_EQ(Revertor_ExtractVersion("/opt/suite.v2/sys.tem/backup/2.1.5.zip"), "2.1.5");
    EXPECT_EQ(Revertor_ExtractVersion("/opt/suite/backup/2.1.5.7.zip"), "");
    EXPECT_EQ(Revertor_ExtractVersion("/opt/suite/backup/2.1.zip"), "");
}

TEST_F(RevertorTest, OnlyLowerCaseZipFilesWithThreeDotsAreListedInTheDottedFolder) {
    Write(folder_ / "system/backup/2.1.5.ZIP", "x");
    Write(folder_ / "system/backup/2.1.5.7.zip", "x");
    Write(folder_ / "system/backup/notes.txt", "x");
    // Two folders, one of them named just like an archive, show that the name alone does not get
    // an entry listed.
    fs::create_directories(folder_ / "system/backup/2.1.5");
    fs::create_directories(folder_ / "system/backup/2.1.4.zip");
    std::vector<std::string> list;
    // The result is a flag and not a count: 1 with four archives listed, 0 for a folder that does
    // not exist.
    EXPECT_EQ(Revertor_ScanBackups((folder_ / "system/backup/").string(), list), 1);
    EXPECT_EQ(list, (std::vector<std::string>{Backup("2.0.9"), Backup("2.1.3"), Backup("2.1.5"), Backup("2.1.6")}));

    std::vector<std::string> none;
    EXPECT_EQ(Revertor_ScanBackups((folder_ / "system/nothing/").string(), none), 0);
}

TEST_F(RevertorTest, ArchivesOthersMayWriteAreNotListed) {
    // Only this archive becomes writable by others, and only it drops out of the list.
    fs::permissions(Backup("2.1.5"), fs::perms::others_write, fs::perm_options::add);
    std::vector<std::string> list;
    Revertor_ScanBackups((folder_ / "system/backup/").string(), list);
    EXPECT_EQ(list, (std::vector<std::string>{Backup("2.0.9"), Backup("2.1.3"), Backup("2.1.6")}));

    // With the folder itself writable by others, even the archives with proper permissions are
    // refused, and the roll-back ends with a single message.
    fs::permissions(folder_ / "system/backup", fs::perms::others_write, fs::perm_options::add);
    std::vector<std::string> none;
    EXPECT_EQ(Revertor_ScanBackups((folder_ / "system/backup/").string(), none), 0);
    EXPECT_EQ(RollBack("2.1.6"), QStringList{Gbk("没有可恢复的版本。")});
}

TEST_F(RevertorTest, ThePickAndTheComparisonDecideTheMessageAndNothingChanges) {
    const struct {
        const char* current;
        const char* message; // GBK, empty for none
    } cases[] = {
        {"2.1.6", "即将回滚到版本：2.1.5"},
        {"2.1.7", "即将回滚到版本：2.1.6"},
        {"2.1.3", "不支持恢复太旧的版本。2.0.9"},
        {"2.0.9", ""}, // its own archive, the lowest: equal
        {"", "版本号位数不一致，无法恢复。2.1.6"},
    };
    // The pick is the highest backup below the current version: 2.1.6 gives 2.1.5, and 2.1.7 gives
    // 2.1.6. For 2.1.3 that is 2.0.9, refused because its minor number differs. An empty version
    // picks the highest, 2.1.6, and fails on the dot count. One snapshot serves all cases because
    // none may change a file.
    const auto before = Files();
    for (const auto& c : cases) {
        const QStringList shown = RollBack(c.current, {ui::IDNO});
        EXPECT_EQ(shown, c.message[0] ? QStringList{Gbk(c.message)} : QStringList()) << c.current;
        EXPECT_EQ(Files(), before) << c.current;
    }
    // Now 2.1.3 is the lowest backup, with nothing below it to pick.
    fs::remove(Backup("2.0.9"));
    EXPECT_EQ(RollBack("2.1.3"), QStringList()) << "2.1.3 picks itself and ends silently";
}

TEST_F(RevertorTest, NoAndTooFewArgumentsChangeNothing) {
    const auto before = Files();
    EXPECT_EQ(RollBack("2.1.6", {ui::IDNO}).size(), 1);
    EXPECT_EQ(Files(), before);
    // The log names the current version but holds no close and no version change: answering No
    // stops the roll-back before either step.
    const std::string log = Log();
    EXPECT_NE(log.find("当前版本： 2.1.6"), std::string::npos);
    EXPECT_EQ(log.find("Close"), std::string::npos);
    EXPECT_EQ(log.find("ModifyLocalVersion"), std::string::npos);

    // The count includes the program name, so this is a single real argument.
    const char* twoArguments[] = {"Revertor", "-R"};
    Sys_SetCommandLineArgs(2, twoArguments);
    EXPECT_FALSE(CRevertorApp().ReadCommandLine());

    // The shipped program, copied into the folder: no toolkit, window, log line or file change.
    fs::remove(folder_ / "system/error/Revertor.log");
    fs::copy_file(REVERTOR_PROGRAM, folder_ / "Revertor", fs::copy_options::overwrite_existing);
    // Taken after the copy, which itself replaces the Revertor file. The log was removed earlier,
    // so one found below could only come from this run.
    const auto withProgram = Files();
    EXPECT_EQ(platform::RunProgramAndWait((folder_ / "Revertor").string(), {"-R"}), 0);
    EXPECT_EQ(Files(), withProgram);
    EXPECT_FALSE(fs::exists(folder_ / "system/error/Revertor.log"));
}

TEST_F(RevertorTest, YesRestoresTheBackupBelowAndStartsItsTerminal) {
    // A single text means that no failure box followed the question.
    EXPECT_EQ(RollBack("2.1.6", {ui::IDYES}), QStringList{Gbk("即将回滚到版本：2.1.5")});

    // Only "ver" changes; the other key keeps its value, and the file is rewritten compactly with
    // sorted keys.
    EXPECT_EQ(Read(folder_ / "update/Update.json"), "{\"Debug.zip\":\"Debug216.zip\",\"ver\":\"2.1.5\"}\n");
    EXPECT_EQ(Read(folder_ / "config/version.txt"), "2.1.5");
    // The running program's file stays; the archive's copy waits beside it.
    EXPECT_EQ(Read(folder_ / "Revertor"), "revertor 2.1.6");
    EXPECT_EQ(Read(folder_ / "Revertor.updater"), "revertor 2.1.5");
    // The archive's terminal, executable again, was started.
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(folder_ / "Zephdesk.started"); }, 10s));
    // The marker holds the stub's pid and appears by rename, so it is never read half written.
    const pid_t terminal = std::stoi(Read(folder_ / "Zephdesk.started"));
    // The temporary object reaps the terminal if it has ended; otherwise its destructor kills and
    // reaps it at the end of this statement.
    Running{terminal}.Ended();
    // The staging folder must still exist, since is_empty throws for a missing path, but nothing
    // may be left in it.
    EXPECT_TRUE(fs::is_empty(folder_ / "system/backup/2.1.5"));
    for (const auto& [name, bytes] : Files())
        EXPECT_EQ(name.find(".revertor-part"), std::string::npos) << name;
    const std::string log = Log();
    EXPECT_NE(log.find("ModifyLocalVersion 2.1.5"), std::string::npos);
    EXPECT_NE(log.find("恢复到旧版本： 2.1.5"), std::string::npos);
}

TEST_F(RevertorTest, AHostileArchiveWritesNothingInsideOrOutside) {
    // Never created by the test, so its absence at the end shows that no entry reached it.
    const fs::path outside = root_ / "outside";
    const struct {
        const char* what;
        zip_fixture::Entry entry;
        fs::path target;
    } cases[] = {
        {"a name leaving the staging folder", {"../escaped.txt", "x"}, folder_ / "system/backup/escaped.txt"},
        {"an absolute name", {(outside / "absolute.txt").string(), "x"}, outside / "absolute.txt"},
        {"a link", {"config/link", outside.string(), true}, folder_ / "config/link"},
    };
    for (const auto& c : cases) {
        // Each archive also carries a valid version file, so the comparison below shows that the
        // good entry is not applied either.
        ASSERT_TRUE(zip_fixture::WriteArchive(Backup("2.1.5"), {{"config/version.txt", "2.1.5"}, c.entry}));
        // Taken after the archive is rewritten, because the backups are among the files compared.
        const auto before = Files();
        const QStringList shown = RollBack("2.1.6", {ui::IDYES});
        ASSERT_EQ(shown.size(), 2) << c.what;
        EXPECT_TRUE(shown[1].contains(u"程序文件未改变"_qs)) << c.what;
        EXPECT_EQ(Files(), before) << c.what;
        // Looks at the link itself. Following it would lead to the missing `outside` folder and
        // report nothing even if the link had been made.
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.target))) << c.what;
        EXPECT_FALSE(fs::exists(folder_ / "Zephdesk.started")) << c.what;
    }
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(RevertorTest, AFileThatCannotBeReplacedEndsTheRollBackWithTheFolderAsItWas) {
    // A folder stands where the archive puts config/version.txt.
    fs::remove(folder_ / "config/version.txt");
    // A regular file cannot take the place of a folder, which makes this one replacement fail.
    fs::create_directories(folder_ / "config/version.txt");
    const auto before = Files();
    const QStringList shown = RollBack("2.1.6", {ui::IDYES});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(u"config/version.txt"_qs)) << shown[1].toStdString();
    // Covers the files the archive would have replaced as well: none may keep its 2.1.5 content.
    EXPECT_EQ(Files(), before);
    EXPECT_FALSE(fs::exists(folder_ / "Zephdesk.started"));
}

TEST_F(RevertorTest, ARunningProgramOfThisFolderEndsBeforeTheCopyAndOneElsewhereRuns) {
    // Same file name in two folders, so only the path tells them apart. The destructors end both
    // stubs even when an assertion leaves the test early.
    Running mine, elsewhere;
    StartStub(mine, folder_, "Notehub", "--wait");
    StartStub(elsewhere, root_ / "other", "Notehub", "--wait");

    RollBack("2.1.6", {ui::IDYES});
    // Asked with SIGTERM and waited for: it ended by itself, before the roll-back went on.
    EXPECT_EQ(mine.Ended(), std::optional<int>(0));
    EXPECT_TRUE(fs::exists(folder_ / "Notehub.asked"));
    // No exit code means it still runs; the destructor ends it.
    EXPECT_EQ(elsewhere.Ended(), std::nullopt);
    EXPECT_FALSE(fs::exists(root_ / "other/Notehub.asked"));
    EXPECT_NE(Log().find("Close Notehub"), std::string::npos);
    EXPECT_EQ(Read(folder_ / "config/version.txt"), "2.1.5");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(folder_ / "Zephdesk.started"); }, 10s));
    Running{std::stoi(Read(folder_ / "Zephdesk.started"))}.Ended();
}

TEST_F(RevertorTest, AProgramThatIgnoresTheRequestIsKilledAfterTheGraceTime) {
    Running stubborn;
    StartStub(stubborn, folder_, "Tunesmith", "--stubborn");
    ui::RecordingSeam seam;
    // The slash is added because the folder and file names are joined as they stand. The short
    // grace time replaces the default of 10000 ms.
    EXPECT_TRUE(Revertor_CloseWindows(Revertor_BuildCloseList(), folder_.string() + "/",
                                      static_cast<int>(Scaled(300ms).count())));
    // 128 + 9 = 137: ended by SIGKILL, not by itself.
    EXPECT_EQ(stubborn.Ended(), std::optional<int>(128 + SIGKILL));
    // A program that had to be killed still counts as closed, so no box is shown.
    EXPECT_TRUE(seam.MessageTexts().isEmpty());
    EXPECT_NE(Log().find("Close Tunesmith"), std::string::npos);
    EXPECT_EQ(Log().find("Close Zephdesk"), std::string::npos) << "nothing logged for a program not running";
}

} // namespace
