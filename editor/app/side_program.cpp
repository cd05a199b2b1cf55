/*
 * Start-up helpers and the hand-over between two starts of one program. A start that fails to get
 * the lock sends its user id to the holder, whose listener thread enters OnSecondStart. That call
 * and SetRaise meet under one mutex, so whichever comes second runs the raise.
 */
#include "editor/app/side_program.h"

#include <vector>

#include "foundation/log_writer.h"
#include "foundation/message_box_hook.h"
#include "foundation/static_startup.h"
#include "foundation/text_helpers.h"
#include "ui/seam.h"

void SideProgram_PrepareLog(const char* logFile) {
    File_CreateLogFile(logFile);
    File_SetLogFileName(logFile);
}

bool SideProgram_AcceptArgument(const std::string& argument, const char* version, SideProgramArgs& args) {
    // The configured servers and the request paths of the caller's market; the argument's
    // servers replace them next.
    UI_FileSettingInit(File_MarketEditionOfArgument(argument));
    return File_AcceptSideProgramArgs(argument, version, args);
}

void SideProgram_InstallMessageBoxHook() {
    Sys_SetMessageBoxHook([](const std::string& text) {
        ui::MessageBox(QString::fromStdWString(Fun_GbkToUnicode(text)),
                       QString::fromUtf16(ui::kMessageCaption), ui::MB_OK, nullptr);
    });
}

void SideProgram_ShowAbout(const QString& name, ui::Wnd* owner) {
    ui::MessageBox(name + QStringLiteral("\n版本 1.88"), QStringLiteral("关于 ") + name, ui::MB_OK | ui::MB_ICONINFORMATION,
                   owner);
}

bool SideProgramInstance::Acquire(const std::string& name, const std::string& userId) {
    // Set before the lock exists, because the listener may call OnSecondStart at once and reads
    // this without the mutex.
    userId_ = userId;
    lock_ = platform::InstanceLock::Acquire(name, [this](const std::string& user) { OnSecondStart(user); });
    if (lock_) return true;
    platform::InstanceLock::SendToRunningInstance(name, userId);
    return false;
}

void SideProgramInstance::OnSecondStart(const std::string& user) {
    if (user != userId_) return;
    const std::lock_guard<std::mutex> guard(mutex_);
    // The raise runs with the mutex held, so it must not call SetRaise, which would deadlock.
    if (raise_)
        raise_();
    else
        pending_ = true;
}

void SideProgramInstance::SetRaise(std::function<void()> raise) {
    const std::lock_guard<std::mutex> guard(mutex_);
    raise_ = std::move(raise);
    if (pending_ && raise_) raise_();
    // Cleared even when the given raise is empty, which drops a waiting request; several early
    // requests lead to one raise.
    pending_ = false;
}

void SideProgramInstance::Release() {
    lock_.reset(); // joins the listener: no request runs after this
    raise_ = nullptr;
}
