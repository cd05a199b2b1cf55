#include "editor/app/main_frame.h"

#include "editor/app/editor_startup.h"
#include "editor/store/import_block.h"
#include "editor/store/script_catalogue.h"
#include "editor/store/script_store.h"
#include "editor/tools/code_segments.h"
#include "editor/tools/code_segments_dlg.h"
#include "editor/views/class_view.h"
#include "editor/views/script_view.h"
#include "foundation/text_helpers.h"

using namespace Qt::StringLiterals;

CMainFrame::CMainFrame(std::string userId) : userId_(std::move(userId)) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::CreateFrame() {
    const QString title = QString::fromStdWString(Fun_GbkToUnicode(Editor_MainTitle(userId_)));
    if (!Create(title, ui::WS_VISIBLE, QRect(80, 60, 1100, 720), nullptr)) return false;
    view_ = std::make_unique<CScriptEditorDemoView>();
    if (!view_->Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(), this)) return false;
    view_->OnInitialUpdate();
    SetCentralWnd(*view_);
    classView_ = std::make_unique<CClassView>(Script_GetScriptDB(0), CodeSegmentStore::Instance());
    if (!classView_->CreatePane(this, GetSafeHwnd())) return false;
    AddDockPane(*classView_, u"元素"_s, ui::DockSide::Left, false);
    SetPaneSize(*classView_, 240);
    MapMessage(kElementPicked, [this](std::intptr_t snippet) {
        if (snippet == 1)
            view_->InsertSnippet(classView_->GetSelectedText());
        else
            view_->InsertElementText(classView_->GetSelectedText());
    });
    MapMessage(kHandOverArrived, [this](std::intptr_t) { CheckHandOver(); });
    // The snippet dialog: editing from the class view, a new snippet from the view's selection.
    classView_->onEditSnippet = [this](CodeSegmentItem& item) {
        CDlgCodeSegments dialog(CodeSegmentStore::Instance(), this);
        dialog.SetCodeSegment(item, true);
        dialog.SetCaption("编辑代码片段");
        dialog.DoModal();
    };
    view_->onAddToSnippets = [this](const std::string& selected) {
        CodeSegmentItem item;
        item.SetCode(selected);
        CDlgCodeSegments dialog(CodeSegmentStore::Instance(), this);
        dialog.SetCodeSegment(item, false);
        dialog.SetCaption("保存代码片段");
        dialog.onAdded = [this](const std::wstring& title) { classView_->AddCodeTemplate(title); };
        dialog.DoModal();
    };
    return true;
}

void CMainFrame::CheckHandOver() {
    const std::string name = Editor_TakeHandOver(userId_);
    if (!name.empty()) OpenScript(name);
    ShowWindow(ui::SW_SHOW);
    SetForegroundWindow();
}

bool CMainFrame::OpenScript(const std::string& displayName) {
    std::string textPath, settingsPath;
    const std::string path = Script_GetScriptFilePaths(Fun_GbkToUnicode(displayName), textPath, settingsPath);
    if (path.empty()) return false;
    Script_SetImportScriptName(displayName);
    view_->SetText(Script_ReadScriptText(path, displayName, nullptr, true));
    return true;
}
