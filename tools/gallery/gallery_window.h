#pragma once

#include "charts/curve/curve_ctrl.h"
#include "terminal/controls/buttons.h"
#include "terminal/controls/list_grids.h"
#include "terminal/controls/menu_ex.h"
#include "terminal/controls/tabs_edge_logo.h"
#include "ui/browser.h"
#include "ui/dialog.h"

// A small order-box-like dialog in one of the two palettes: a dark window (charts, quotes) or a
// beige dialog, with its price and lots spins, so that a person can see both colour schemes.
class PaletteSampleDlg : public ui::Dialog {
public:
    enum class Scheme { Dark, Beige };
    explicit PaletteSampleDlg(Scheme scheme, ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    ui::CtlColors OnCtlColor(ui::Wnd& control, ui::CtlColorKind kind) override;

private:
    Scheme scheme_;
};

// One window with every control of the window layer and the suite's owner-drawn controls, filled
// with sample data, so that a person can look at them.
class GalleryDlg : public ui::Dialog {
public:
    explicit GalleryDlg(ui::Wnd* parent = nullptr);
    // The chart-style owner-drawn menu with its sub-menu, for a live popup.
    CMenuEx& SampleMenu() { return menu_; }

protected:
    bool OnInitDialog() override;

private:
    void FillStandardControls();
    void FillListPanel();
    void FillCurves();

    CButtonEx buy_;
    CButtonEx sell_;
    CXPButton minute_;
    CXPButton day_;
    CXPButton bordered_;
    CReTabCtrl strip_;
    CMFCTabCtrlEx listTabs_;
    CNoteListEx positions_;
    CNoteListEx orders_;
    CAdjustEdgeCtrl edge_;
    CCommonOperList servers_;
    CKWCurveCtrlEx money_;
    CKWCurveCtrl trades_{CKWCurveCtrl::Build::Tools};
    CLogoStatic logo_;
    CMenuEx menu_;
    CMenuEx periods_;
    ui::BrowserWnd notice_;
};
