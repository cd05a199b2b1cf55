#pragma once

// The user's own analysis cycles ("自定义分析周期"): up to eight period buttons that set the
// active chart's period through the main window, kept in CustomCycle.json as "5 分钟/2 小时/";
// and the box that reorders and deletes them ("管理自定义周期").

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "charts/dialogs/chart_main_window.h"
#include "foundation/user_settings.h"
#include "ui/dialog.h"

// {count, seconds of the unit} of a period text ("2 小时" → {2, 3600}); an unknown unit has 1 second.
std::pair<int, int> CustomCycle_Parse(const QString& text);

class CAdminCustomCycleDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7050;
    enum : int {
        kIdList = 7051,
        kIdDown = 7052,
        kIdUp = 7053,
        kIdDelete = 7054,
        kIdOk = 7055,
        kIdPicture = 7056
    };
    static constexpr int kBitmap = 4601;

    explicit CAdminCustomCycleDlg(std::vector<QString> periods);
    // After IDOK: the edited periods in order.
    const std::vector<QString>& Periods() const { return periods_; }

protected:
    bool OnInitDialog() override;

private:
    void Move(int step);
    void OnDelete();
    void OnConfirm();

    std::vector<QString> periods_;
};

class CCustomAnalysisCycleDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 7000;
    enum : int {
        kIdCount = 7001,
        kIdSpin = 7002,
        kIdUnit = 7003,
        kIdManage = 7004,
        kIdAdd = 7005,
        kIdFirstButton = 7006
    };
    static constexpr int kButtons = 8;

    explicit CCustomAnalysisCycleDlg(ChartMainWindow* mainWindow);
    void SetMainWindow(ChartMainWindow* mainWindow) { mainWindow_ = mainWindow; }
    const std::vector<QString>& Periods() const { return periods_; }

protected:
    bool OnInitDialog() override;
    // Closing saves the periods and hides the box, which lives as long as the program.
    void OnCancel() override;

private:
    void ShowButtons();
    void OnUnitChanged();
    void OnAdd();
    void OnManage();
    void OnPeriod(int index);
    void Save();

    ChartMainWindow* mainWindow_;
    CCycleFileToJson file_;
    std::string stored_;
    std::vector<QString> periods_;
};

// Shows the process-wide box without activating it (made on first use).
CCustomAnalysisCycleDlg& CustomCycleBox_Show(ChartMainWindow* mainWindow);
