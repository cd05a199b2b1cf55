#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui {
class GridCtrl;
}

// One row of the imported-indicator grid as read back for saving (texts GBK).
struct ImportInfoRow {
    int number = 0;
    std::string name;
    std::string periodText; // "5秒", "1分钟", ...
    std::string refName;
    std::string inputParams;
    std::string furtherText;
};

// The multi-period indicator page (8101) of the strategy information pane: the current script's
// imported indicators in a grid, each with its period, reference name and input parameters;
// every change is written back to the imported-indicator store and the script saved.
class CDlgImportInfo : public ui::Dialog {
public:
    static constexpr int kIdd = 8101;
    static constexpr int kIdGrid = 1000;
    static constexpr int kIdAdd = 1040;
    static constexpr int kIdDelete = 1038;
    static constexpr int kIdCount = 1033;
    static constexpr int kIdSpin = 1039;
    static constexpr int kIdUnit = 1010;
    static constexpr int kIdRefName = 1034;
    static constexpr int kIdParams = 1032;
    static constexpr int kIdSaveSettings = 1011;
    static constexpr int kIdUsage = 1035;
    static constexpr int kCmdDeleteRow = 32846;

    explicit CDlgImportInfo(ui::Wnd* parent = nullptr);

    // The grid from the current script's list.
    void Refresh();
    // Appends the indicator (name and input parameters) with "1分钟" and "Ref_<row>", then saves.
    // False, nothing changed, when an indicator of that name is listed already.
    bool AddIndicator(const ImportInfoRow& row);
    // More than five rows, the header included.
    bool IsFull() const;
    // Appends a row per indicator; false when there is none.
    bool CollectRows(std::vector<ImportInfoRow>& rows) const;

    // "保存设置参数": the edits into the selected row, then the list saved.
    void SaveSettings();
    // "删除选中指标" and the context menu's "删除".
    void DeleteSelected();
    // A click on an indicator row (1 or more).
    void ShowRow(int row);
    // The unit chosen in combo 1010.
    void OnUnitChanged();
    // Edit 1033 changed: the count kept inside its unit's range.
    void ClampCount();

    ui::GridCtrl& Grid() const;

    // The script is saved (the frame's save command) after the list changed.
    std::function<void()> onSaveScript;
    // "添加指标": the open-script dialog in its import mode.
    std::function<void()> onAddIndicator;

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;

private:
    void AppendRow(const std::string& name, const std::string& period, const std::string& refName,
                   const std::string& inputParams);
    int SelectedRow() const;
    void SaveList();
};

// "5分钟" from 300 seconds; a unit letter other than s, f, h, d gives the count alone.
std::string Script_PeriodText(int seconds);
// The seconds of a period text ("5秒" 5, "1日" 86400); 0 when it does not read.
int Script_PeriodSeconds(const std::string& periodText);
