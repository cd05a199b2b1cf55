#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/instance_lock.h"
#include "ui/message.h"

class CMainFrame;

// The script editor program: the argument, the log, one instance per edition with the
// hand-over of a script to a running editor, the catalogues and the main window.
class CScriptEditorDemoApp {
public:
    CScriptEditorDemoApp();
    ~CScriptEditorDemoApp();
    // False ends the program (no argument, a second instance, catalogues missing).
    bool InitInstance();
    int ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }

private:
    std::string userId_;
    std::unique_ptr<platform::InstanceLock> lock_;
    std::unique_ptr<CMainFrame> frame_;
    // The frame's window once it exists, for the lock's listener thread (0 before).
    std::atomic<ui::Hwnd> frameWindow_{0};
};
