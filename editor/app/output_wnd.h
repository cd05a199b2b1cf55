#pragma once

#include <QString>
#include <functional>
#include <string>

#include "editor/tools/import_info_dlg.h"
#include "editor/tools/script_info_dlg.h"
#include "ui/list_ctrl.h"
#include "ui/tab_ctrl.h"
#include "ui/wnd.h"

// One row of the build list: what a syntax check or compile reports.
struct BuildErrorRow {
    QString description;
    QString number; // not shown
    int line = 0;   // 1-based; 0 for none
    QString scriptName;
    int scriptType = 0;
};

// The output pane at the bottom of the frame: the build list ("生成") of check and compile
// results, newest at the top, and the find list ("查找"). A double click on a row goes to its
// script's line.
class COutputWnd : public ui::Wnd {
public:
    static constexpr int kIdTabs = 1;
    static constexpr int kIdBuildList = 2;
    static constexpr int kIdFindList = 3;
    static constexpr int kCmdCopy = 57634;
    static constexpr int kCmdClear = 57632;
    static constexpr int kCmdHide = 149;

    void AddBuildError(BuildErrorRow row);
    void ClearBuildList();
    void UpdateFonts();
    // The row's script in its window, the caret on the row's line.
    void OnBuildListDoubleClick(int item);
    // The lists' menu (182): copy the list's rows, clear it, hide the pane.
    void OnListContextMenu(ui::ListCtrl& list);

    ui::ListCtrl& BuildList() { return buildList_; }
    ui::ListCtrl& FindList() { return findList_; }

    // Opens or raises the script's window; with a line (1-based, 0 none) the caret goes there.
    std::function<void(const std::string& scriptName, int line)> onGoToLine;
    // "隐藏(&H)".
    std::function<void()> onHide;

protected:
    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;

private:
    QString ListText(const ui::ListCtrl& list) const;

    ui::TabPages tabs_;
    ui::ListCtrl buildList_;
    ui::ListCtrl findList_;
};

// The strategy information pane at the right: the script information page and the
// multi-period indicator page on two tabs.
class CPolicyPropertiesWnd : public ui::Wnd {
public:
    static constexpr int kIdTabs = 8888;

    CDlgScriptInfo& ScriptInfo() { return info_; }
    CDlgImportInfo& ImportInfo() { return imports_; }

protected:
    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;

private:
    ui::TabPages tabs_;
    CDlgScriptInfo info_{nullptr};
    CDlgImportInfo imports_{nullptr};
};
