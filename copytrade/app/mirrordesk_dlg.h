#pragma once

// "雀弓跟单系统": the copy-trading program's one window. The followed accounts in two grids
// (product accounts, broker accounts) with their login and run state, the profit curve of the
// selected account, the records pane (run report, received fills, copy orders) and the lists
// pane (strategy runs, orders, conditional orders, positions, trades of the selected account).
// It starts the copy engine when it opens; Enter and Escape leave it open.

#include <QFont>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "copytrade/app/window_tables.h"
#include "records/position_class.h"
#include "terminal/account/curve_view.h"
#include "terminal/account/money_curve_dlg.h"
#include "terminal/controls/list_grids.h"
#include "terminal/lists/note_list.h"
#include "ui/controls.h"
#include "ui/dialog.h"

// An account grid: it tells the window of its presses before it reports them.
class AccountGrid : public CNoteListEx {
public:
    void SetOnPress(std::function<void(const QPoint&, bool right)> onPress) { onPress_ = std::move(onPress); }

protected:
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnRButtonDown(const ui::MouseEvent& e) override;

private:
    std::function<void(const QPoint&, bool)> onPress_;
};

// A second start of the program for this window's user (posted from the instance lock's thread).
inline constexpr ui::Message<ui::WM_USER + 131> kMirrordeskSecondStart;

class CMirrordeskDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 102;
    enum : int {
        kIdProductTabs = 123,
        kIdProductGrid = 124,
        kIdBrokerTabs = 125,
        kIdBrokerGrid = 126,
        kIdCurve = 127,
        kIdRecordsGrid = 128,
        kIdListsTabs = 129,
        kIdRecordsTabs = 130,
        kIdListsGrid = 124,
        kIdAddUser = 12001,
        kIdCopySettings = 12002,
        kIdStartCopy = 12003,
        kIdDeleteUser = 12011,
        kIdModifyUser = 12012,
        kIdRelogin = 12013,
        kAccountTimer = 6003,
        kListTimer = 6006,
    };
    static constexpr int kMaxAccounts = 20;
    enum class Pane { Product = 1, Broker = 2 };

    explicit CMirrordeskDlg(std::string userId);
    ~CMirrordeskDlg() override;

    void FillProductAccountGrid();
    void FillBrokerAccountGrid();
    void FillRecordsPane(const QString& label);
    void RefreshListsPane(const QString& label);
    void DrawProfitCurve();

    // The account grids' presses (grid client points), as a person gives them.
    void OnAccountPress(Pane pane, const QPoint& point, bool right);
    void OnTabCommand(int id);
    void OnAddUser();
    void OnCopySettings();
    void OnStartCopy();
    void OnAccountCommand(int id);
    void OpenMoneyCurve();
    void OnTimer(int id) override;

    AccountGrid& Grid(Pane pane) { return pane == Pane::Product ? productGrid_ : brokerGrid_; }
    CNoteListEx& RecordsGrid() { return recordsGrid_; }
    CNoteListEx& ListsGrid() { return listsGrid_; }
    NoteTabs& RecordsTabs() { return recordsTabs_; }
    NoteTabs& ListsTabs() { return listsTabs_; }
    NoteTabs& Tabs(Pane pane) { return pane == Pane::Product ? productTabs_ : brokerTabs_; }
    CKWCurveCtrlEx& Curve() { return curve_; }
    CMoneyCurveDlg* MoneyCurve() { return moneyCurve_.get(); }
    const WindowTable& ListsTable() const { return listsTable_; }
    const std::string& SelectedAccount() const { return selected_; }
    const std::vector<records::CurvePoint>& CurvePoints() const { return curvePoints_; }
    const std::array<QRect, 5>& PaneRects() const { return panes_; }
    const QString& TipText() const { return tip_.Text(); }

protected:
    bool OnInitDialog() override;
    bool PreTranslateKey(const ui::KeyEvent& e) override;
    void OnSize(int type, int cx, int cy) override;

private:
    void Layout(int width, int height);
    bool CreateTabbedGrid(NoteTabs& tabs, int tabsId, const QRect& rect, CNoteListEx& grid, int gridId,
                          bool fixedColumn, std::span<ui::Wnd> pages, std::span<const char16_t* const> labels);
    void InitAccountPane(Pane pane);
    void FillAccountGrid(Pane pane);
    void InitRecordsPane();
    void InitListsPane();
    void InitProfitCurve();
    void CreateTabButtons();
    void SetGridCell(ui::GridCtrl& grid, int row, int col, const std::string& text, ui::ColorRef fg, ui::ColorRef bk);
    void LayoutTable(ui::GridCtrl& grid, const WindowTable& table);
    bool CheckMainAccount();
    void ShowMainAccountState();
    void SelectAccount(Pane pane, const std::string& key);
    QString ActiveLabel(NoteTabs& tabs) const;

    std::string userId_;
    QFont buttonFont_, gridFont_;
    int charWidth_ = 0, charHeight_ = 0;
    std::array<QRect, 5> panes_;
    ui::Button addUser_, copySettings_, startCopy_;
    std::array<ui::Button, 4> tabButtons_;
    NoteTabs productTabs_, brokerTabs_, recordsTabs_, listsTabs_;
    ui::Wnd productPage_, brokerPage_;
    std::array<ui::Wnd, 3> recordsPages_;
    std::array<ui::Wnd, 5> listsPages_;
    AccountGrid productGrid_, brokerGrid_;
    CNoteListEx recordsGrid_, listsGrid_;
    CKWCurveCtrlEx curve_;
    CurveHoverTip tip_;
    std::unique_ptr<CMoneyCurveDlg> moneyCurve_;
    std::vector<records::CurvePoint> curvePoints_;
    std::string selected_;
    std::vector<std::string> productKeys_, brokerKeys_;
    std::string menuKey_;
    Pane menuPane_ = Pane::Product;
    WindowTable listsTable_;
    int listedRows_ = 0;
    bool listsSwitching_ = false;
    bool initialised_ = false;
};
