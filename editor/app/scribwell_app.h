#pragma once

#include <memory>
#include <string>
#include <thread>

#include "editor/app/side_program.h"

class CMainFrame;

// The script editor program: the argument, the log, one instance per edition with the
// hand-over of a script to a running editor, the shared framework, the catalogues, the main
// window and the scripts open when the editor last closed.
class CScriptEditorDemoApp {
public:
    CScriptEditorDemoApp();
    ~CScriptEditorDemoApp();
    // False ends the program (no argument, a second instance, catalogues missing).
    bool InitInstance();
    int ExitInstance();

    CMainFrame* MainFrame() const { return frame_.get(); }
    // The sixth field of the argument: the script to open (GBK; empty without one).
    const std::string& OpenFileName() const { return openFileName_; }

private:
    std::string userId_;
    std::string openFileName_;
    SideProgramInstance instance_;
    std::unique_ptr<CMainFrame> frame_;
    // The reference data, loaded beside the start-up; joined at exit.
    std::thread preLoader_;
    bool frameworkStarted_ = false;
};
