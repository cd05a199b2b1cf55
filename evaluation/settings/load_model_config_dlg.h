#pragma once

#include <QFont>
#include <cstdint>
#include <vector>

#include "charts/curve/curve_ctrl.h"
#include "editor/backtest/evaluation_layout.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/dialog.h"

class EvaluationStore;

// A configuration chosen in the list: its optionId, sent to the list's parent before it closes.
inline constexpr ui::Message<WM_CONTROL_EVENT, std::int32_t, 15> kCtlConfigChosen;

// The configuration list of "加载配置" (8361): one configuration chosen for loading, one or all
// deleted.
class CLoadModelConfigDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8361;
    enum : int { kIdConfirm = 8362, kIdDelete = 8363, kIdDeleteAll = 8364, kIdTabs = 124, kIdGrid = 125 };

    explicit CLoadModelConfigDlg(EvaluationStore& store, ui::Wnd* parent = nullptr);

    const std::vector<EvaluationConfigName>& Configurations() const { return configs_; }
    CNoteListEx& Grid() { return grid_; }
    // The optionId handed to the parent, -1 before.
    std::int32_t Chosen() const { return chosen_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override { OnConfirm(); }

private:
    void Fill();
    int SelectedEntry() const; // from 0, -1 for none
    void Choose(int entry);
    void OnConfirm();
    void OnDelete();
    void OnDeleteAll();

    EvaluationStore& store_;
    std::vector<EvaluationConfigName> configs_;
    QFont font_;
    CMFCTabCtrlEx tabs_;
    ui::Wnd page_;
    CNoteListEx grid_;
    std::int32_t chosen_ = -1;
};
