/*
 * Drives a roll-back from the command line to the restart of the terminal. CRevertorApp keeps the
 * version found by ReadCommandLine, which must therefore run before InitInstance, and passes it to
 * CRevertorDlg. OnInitDialog selects a backup and asks the user only if Revertor_CompareVersion
 * finds it older in the third number alone. After a yes, RollBackTo closes the programs, restores
 * the files, records the version and restarts; a failure to close or to restore ends it there.
 */
#include "revert/revertor_dlg.h"

#include <utility>

#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/launcher.h"
#include "foundation/process_helpers.h"
#include "foundation/str_convert.h"
#include "platform/process.h"
#include "revert/backup_restore.h"
#include "revert/backup_versions.h"
#include "revert/revertor_log.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

constexpr char kCaption[] = "回滚版本";

int Tell(const std::string& text, unsigned type) {
    return ui::MessageBox(ui::Text_FromGbk(text), ui::Text_FromGbk(kCaption), type | ui::MB_SYSTEMMODAL);
}

// A plain box under the program's own name.
void TellPlain(const std::string& text) {
    ui::MessageBox(ui::Text_FromGbk(text), QString::fromStdWString(Sys_GetRevertorExeName()));
}

} // namespace

CRevertorDlg::CRevertorDlg(std::string currentVersion)
    : currentVersion_(std::move(currentVersion)), programFolder_(File_GetAppPath()) {}

int CRevertorDlg::DoModal() {
    OnInitDialog();
    return 0;
}

void CRevertorDlg::OnInitDialog() {
    closeList_ = Revertor_BuildCloseList();
    restartPath_ = programFolder_ + Str_MakeString(Sys_GetZephdeskExeName());
    // programFolder_ is joined without a separator, so it must end with "/".
    if (Revertor_ScanBackups(programFolder_ + "system/backup/", backupList_) == 0) {
        Revertor_WriteLog("没有可恢复的版本。");
        TellPlain("没有可恢复的版本。");
        return;
    }
    Revertor_WriteLog("当前版本： " + currentVersion_);
    const std::string archive = Revertor_PickBackup(backupList_, currentVersion_);
    const std::string version = Revertor_ExtractVersion(archive);
    switch (Revertor_CompareVersion(version, currentVersion_)) {
    case kOlderMajor:
    case kOlderMinor:
        Tell("不支持恢复太旧的版本。" + version, ui::MB_OK);
        return;
    case kDotCountDiffers:
        Tell("版本号位数不一致，无法恢复。" + version, ui::MB_OK);
        return;
    case kOlderThird:
        if (Tell("即将回滚到版本：" + version, ui::MB_YESNO) == ui::IDYES) RollBackTo(archive, version);
        return;
    default: // equal, newer or unreadable: nothing to say
        return;
    }
}

void CRevertorDlg::RollBackTo(const std::string& archive, const std::string& version) {
    // Closing comes first, so a program that stays open ends the roll-back before any file is
    // changed.
    if (!Revertor_CloseWindows(closeList_, programFolder_)) {
        Revertor_WriteLog("相关进程未成功关闭，退出回滚程序 ");
        return;
    }
    std::string failure;
    if (!Revertor_RestoreBackup(archive, programFolder_, failure)) {
        TellPlain(failure);
        return;
    }
    // Written only after the files are in place, so a failed restore keeps the old version number.
    ModifyLocalVersion(programFolder_, version);
    Revertor_WriteLog("恢复到旧版本： " + version);
    Revertor_RunProgram(restartPath_, "", "重启Zephdesk.exe失败，请手动启动。");
}

bool Revertor_RunProgram(const std::string& path, const std::string& parameters, const std::string& failureMessage) {
    if (platform::StartProgram(path, Sys_SplitParameters(parameters)) > 0) return true;
    if (!failureMessage.empty()) TellPlain(failureMessage);
    return false;
}

bool CRevertorApp::ReadCommandLine() {
    std::vector<std::wstring> args;
    if (!Sys_GetCommandLineArgs(args) || args.size() < 3) return false;
    // An empty version reaches Revertor_CompareVersion with no dots, so when a backup exists the
    // user is told that the version formats differ and nothing is restored.
    currentVersion_ = args[1] == L"-R" ? Str_MakeString(args[2]) : std::string();
    return true;
}

bool CRevertorApp::InitInstance() {
    CRevertorDlg(currentVersion_).DoModal();
    return false;
}
