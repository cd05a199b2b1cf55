#include "messagecentre/notehub_app.h"

#include <QWidget>
#include <cstdio>
#include <functional>

#include "foundation/edition.h"
#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/server_table.h"
#include "foundation/str_convert.h"
#include "messagecentre/notehub_dlg.h"
#include "ui/application.h"
#include "ui/resource.h"
#include "ui/tray.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kLogFile = "system/error/message.txt";

// One instance per edition and program folder: each folder has a store of its own, which a
// message centre of another folder never reads.
std::string InstanceName() {
    char folder[17];
    std::snprintf(folder, sizeof folder, "%016zx", std::hash<std::string>{}(File_GetAppPath()));
    return Str_MakeString(Sys_GetNotehubExeName()) + "-" + folder;
}

} // namespace

CNotehubApp::CNotehubApp() = default;

CNotehubApp::~CNotehubApp() = default;

bool CNotehubApp::InitInstance() {
    File_CreateLogFile(kLogFile);
    File_SetLogFileName(kLogFile);
    File_Log("CNotehubApp::InitInstance", "消息中心启动");
    lock_ = platform::InstanceLock::Acquire(InstanceName(), {});
    if (!lock_) return false;
    File_Init();
    ui::Resource_SetProgram(u"Notehub"_s);
    dialog_ = std::make_unique<CNotehubDlg>(Notehub_LoadSettings());
    if (!dialog_->CreateModeless([] { ui::Application::Quit(0); })) return false;
    // Started into the tray; where the desktop has no tray, as a minimised window.
    if (ui::TrayIcon::IsAvailable())
        dialog_->ShowWindow(ui::SW_HIDE);
    else
        dialog_->ShowWindow(ui::SW_SHOWMINIMIZED);
    return true;
}

int CNotehubApp::ExitInstance() {
    if (dialog_ != nullptr) dialog_->Quit();
    dialog_.reset();
    lock_.reset();
    return 0;
}
