#pragma once

#include <QFont>
#include <QPoint>
#include <memory>
#include <QString>
#include <string>
#include <vector>

#include "refdata/reference_records.h"
#include "ui/dialog.h"

class CNoteListEx;

// "合约时间段": for the code in the search box, the periods in which each real contract was the
// main contract of the code's product, one row each. A double click on a row ends the dialog with
// that period.
class CCodeTimeSlotDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8480;
    enum : int { kIdSearch = 8481, kIdPick = 8482, kIdGrid = 11310 };
    static constexpr int kLoadTimer = 1507;

    explicit CCodeTimeSlotDlg(ui::Wnd* parent = nullptr);
    ~CCodeTimeSlotDlg() override;

    // The text searched once the catalogue is there (the playback contract code).
    void SetInitialText(const std::string& code) { initialText_ = code; }
    // After IDOK: the chosen period.
    MainContractSpan GetSelectedSlot() const { return chosen_; }

    CNoteListEx& Grid() { return *grid_; }
    bool IsCatalogueLoaded() const { return catalogueLoaded_; }

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;

private:
    void OnCodeChanged();
    void FillGrid();
    void OnGridDblClk(const QPoint& point);

    std::unique_ptr<CNoteListEx> grid_; // its header clashes with the trading core's
    QFont font_;
    std::vector<MainContractSpan> slots_;
    std::vector<std::vector<QString>> rows_;
    MainContractSpan chosen_;
    bool catalogueLoaded_ = false;
    std::string initialText_;
};
