#pragma once

#include <memory>
#include <string>

#include "ui/frame.h"

class CClassView;
class CScriptEditorDemoView;

// The editor's main window: the editing view in the middle, the class view docked at the left,
// the title "ZEP策略编辑器-<user>". An element picked in the class view goes into the editing
// view; the hand-over file of a second start is read when the frame is told so.
class CMainFrame : public ui::FrameWnd {
public:
    explicit CMainFrame(std::string userId);
    ~CMainFrame() override;

    bool CreateFrame();
    // Opens the script named in the hand-over file (and deletes the file), then comes to the front.
    void CheckHandOver();
    // Shows the text of a script of the catalogues in the editing view; false when unknown.
    bool OpenScript(const std::string& displayName);

    CScriptEditorDemoView& View() { return *view_; }
    CClassView& ClassView() { return *classView_; }

private:
    std::string userId_;
    std::unique_ptr<CScriptEditorDemoView> view_;
    std::unique_ptr<CClassView> classView_;
};

// Posted by the single-instance listener when a second start wrote the hand-over file.
inline constexpr ui::Message<ui::WM_USER + 121> kHandOverArrived;
