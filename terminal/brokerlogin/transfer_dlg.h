#pragma once

// "期银转账": the bank account the broker has on record, the bank balance and the futures
// account's withdrawable amount, transfers both ways and the transfer records. Every request
// goes straight to the broker; the page waits for one answer at a time on a 100 ms timer, and
// its request buttons stay disabled while an answer is outstanding.

#include <deque>
#include <string>
#include <vector>

#include "terminal/controls/list_grids.h"
#include "ui/dialog.h"
#include "ui/tab_ctrl.h"

struct TransferSerialRecord;

class CTransferDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8500;
    enum : int {
        kIdKind = 8501,
        kIdCurrency = 8502,
        kIdBankName = 8503,
        kIdBankPassword = 8504,
        kIdCapitalPassword = 8505,
        kIdBankBalance = 8506,
        kIdWithdrawable = 8507,
        kIdAmount = 8508,
        kIdQueryBalance = 8509,
        kIdQueryWithdrawable = 8510,
        kIdBankToFutures = 8511,
        kIdFuturesToBank = 8512,
        kIdRefresh = 8513,
        kIdRecordTab = 11311,
        kIdBankGrid = 11312,
        kIdRecordGrid = 11313,
    };
    static constexpr int kAnswerTimer = 1510;   // 100 ms
    static constexpr int kFollowUpTimer = 1512; // 1000 ms

    // What the page waits for.
    enum RequestState : int {
        kIdle = 0,
        kBankAccount = 1,
        kBankBalance = 2,
        kFunds = 3,
        kBankToFutures = 4,
        kFuturesToBank = 5,
        kRecords = 6,
    };

    explicit CTransferDlg(ui::Wnd* parent = nullptr);
    ~CTransferDlg() override;

    void OnQueryBankBalance();
    void OnQueryWithdrawable();
    void OnBankToFutures();
    void OnFuturesToBank();
    void OnRefreshRecords();
    void OnGridClick(const QPoint& point);
    // The timers' passes; tests drive them in place of the clock.
    void OnTimer(int id) override;

    int GetRequestState() const { return requestState_; }
    const std::deque<int>& FollowUps() const { return followUps_; }
    int RecordRetries() const { return recordRetries_; }
    CNoteListEx& BankGrid() { return bankGrid_; }
    CNoteListEx& RecordGrid() { return recordGrid_; }
    QString RecordCellText(int row, int col) const;

protected:
    bool OnInitDialog() override;

private:
    bool ReadTransferInput(bool transfer);
    void Transfer(std::int32_t kind, RequestState state);
    void Send(std::int32_t kind, RequestState state, const std::string& capitalPassword = {},
              const std::string& bankPassword = {}, double amount = 0, const std::string& currency = {});
    void SetRequestState(RequestState state);
    void OnAnswer();
    void FillBankGrid();
    void ResizeRecordGrid();
    void ShowAmount(int id, double amount);
    void Tell(const QString& text);

    CNoteListEx bankGrid_;
    ui::TabPages recordTab_;
    CNoteListEx recordGrid_;
    std::vector<std::string> bankTexts_;
    std::vector<std::vector<QString>> recordRows_;
    std::deque<int> followUps_;
    bool balanceQueried_ = false;
    // The passwords of the latest balance query, for its repetition after a transfer; in memory only.
    std::string savedCapitalPassword_;
    std::string savedBankPassword_;
    int requestState_ = kIdle;
    int recordTicks_ = 0;
    int recordRetries_ = 0;
};

// A bank account shown with every character but the last four as "*".
std::string Transfer_MaskAccount(const std::string& account);
