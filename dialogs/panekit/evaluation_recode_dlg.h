#pragma once

#include <QFont>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/panekit/eva_trade_record_dlg.h"
#include "dialogs/panekit/evaluation_record_db.h"
#include "terminal/controls/list_grids.h"
#include "ui/dialog.h"

// The browser of a user's saved evaluations (8050, "雀弓评测记录"): filters by strategy,
// contract and cycle, only the tick or only the K-line evaluations, the order reversed, a
// record deleted, and a record's report opened with a double click.
class CEvaluationRecodeDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8050;
    enum : int {
        kIdStrategy = 8059,
        kIdContract = 8060,
        kIdCycle = 8062,
        kIdQuery = 8063,
        kIdReverse = 8064,
        kIdTickOnly = 8065,
        kIdKlineOnly = 8066,
        kIdDelete = 8067,
        kIdList = 11304,
    };

    // Opens the user's evaluationdb.db; the window is made by DoModal or CreateModeless.
    explicit CEvaluationRecodeDlg(const std::string& userId, ui::Wnd* parent = nullptr);
    ~CEvaluationRecodeDlg() override;

    void Query();
    void KeepKind(const char* kind); // "Tick" or "K线"
    void Reverse();
    void DeleteSelected();
    // A double click on row `row` of the list (0 the header row).
    void OpenReport(int row);

    const std::vector<EvaluationTexts>& Shown() const { return shown_; }
    const std::vector<EvaluationTexts>& FullResult() const { return full_; }
    CNoteListEx& List() { return list_; }
    // The report window, null before the first report.
    CEvaTradeRecordDlg* Report() const { return report_.get(); }
    EvaluationRecordDb& Database() { return db_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int type, int cx, int cy) override;
    void OnCancel() override;

private:
    QRect ListArea() const;
    // The boxes from the records of the full result.
    void FillFilters();
    void CreateList();
    void RefreshRows();
    std::string FilterText(int id, const char* all) const;
    int SelectedRow() const;
    QString CellText(int row, int col) const;

    EvaluationRecordDb db_;
    QFont font_;
    CNoteListEx list_;
    std::vector<EvaluationTexts> full_;
    std::vector<EvaluationTexts> shown_;
    std::int32_t reportRecord_ = -1; // the id of the record whose report is open
    std::unique_ptr<CEvaTradeRecordDlg> report_;
    bool initialised_ = false;
};
