/*
 * Starts the optimiser as a side program and keeps it alive for the length of one modal window.
 * InitInstance checks the argument, claims the single instance, brings up the stores and the
 * policy engine, then runs CTunesmithDlg. The destructor undoes this and uses frameworkStarted_ to
 * skip what a refused start never set up.
 */
#include "optimiser/app/tunesmith_app.h"

#include "foundation/edition.h"
#include "foundation/log_writer.h"
#include "marketstore/kline_store.h"
#include "optimiser/app/tunesmith_dlg.h"
#include "refdata/instrument_info.h"
#include "strategy/policy_engine.h"
#include "ui/resource.h"
#include "ui/seam.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kTag = "CTunesmithApp::InitInstance";
constexpr const char* kLogFile = "system/error/optimize.txt";
constexpr const char* kVersion = "1.88";

} // namespace

std::string Tunesmith_InstanceName() {
    return Sys_IsSpEdition() ? "Tunesmith" : "Tunesmith_Sp";
}

CTunesmithApp::CTunesmithApp() = default;

CTunesmithApp::~CTunesmithApp() {
    instance_.Release();
    // The catalogue thread has to end before the stores are released, and a std::thread that is
    // destroyed while joinable would end the process.
    if (catalogue_.joinable()) catalogue_.join();
    if (frameworkStarted_) {
        Pm_Release();
        Kline_Release();
    }
}

bool CTunesmithApp::InitInstance() {
    const std::string argument = File_GetCommandVar();
    if (argument.empty()) {
        ui::MessageBox(u"请登录雀弓操盘手！"_s);
        return false;
    }
    SideProgramArgs args;
    if (!SideProgram_AcceptArgument(argument, kVersion, args)) {
        ui::MessageBox(u"请登录雀弓操盘手！"_s);
        return false;
    }
    userId_ = args.userId;
    // Only the optimiser that stays prepares the log: a refused start leaves the running one's.
    if (!instance_.Acquire(Tunesmith_InstanceName(), userId_)) return false;
    SideProgram_PrepareLog(kLogFile);
    File_Log(kTag, "%s 导入参数", argument.c_str());
    strategyName_ = args.extra;

    SideProgram_InstallMessageBoxHook();
    Kline_InitStore();
    Pm_Init("Optimize");
    frameworkStarted_ = true;
    catalogue_ = std::thread([] { CFuturesInstrumentInfo::Goods_Data_Init(); });

    ui::Resource_SetProgram(u"Tunesmith"_s);
    CTunesmithDlg dialog(userId_, strategyName_);
    dialog.SetCreatedHandler([this, &dialog] {
        instance_.SetRaise([window = dialog.GetSafeHwnd()] { ui::PostMessage(window, kRaiseWindow); });
    });
    dialog.DoModal();
    // Releasing here, and not only in the destructor, ends the instance while the dialog, whose
    // handle the raise handler holds, is still in scope.
    instance_.Release();
    return true;
}
