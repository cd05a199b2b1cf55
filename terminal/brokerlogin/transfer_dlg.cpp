/*
 * Runs the transfer page as a small state machine with one request outstanding at a time;
 * requestState_ names the answer awaited. Buttons and queued follow-ups go through Send, which
 * passes on a command and sets the state. The 100 ms timer polls shared flags and hands a reply to
 * OnAnswer, which frees the page or goes straight on to a record query. The page starts by waiting
 * for the bank account, then asks for the records. A successful transfer queues further queries,
 * which the one-second timer sends one by one.
 */
#include "terminal/brokerlogin/transfer_dlg.h"

#include <cstdio>

#include "foundation/text_helpers.h"
#include "trading/broker/command_sender.h"
#include "trading/orders/broker_records.h"
#include "trading/realaccount/broker_messages.h"
#include "ui/controls.h"
#include "ui/font.h"
#include "ui/seam.h"
#include "ui/text.h"

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using Dlg = CTransferDlg;

constexpr int kRowH = 22;

// The bank name is read-only and filled by a click in the bank grid, so an empty one means that no
// bank is chosen. The grids and the record tab are not listed here; OnInitDialog creates them.
const ControlSpec kControls[] = {
    {Dlg::kIdKind, ControlKind::Combo, u"", {}, QRect(15, 20, 230, kRowH), ui::WS_DISABLED},
    {ui::IDC_STATIC, ControlKind::Static, u"银行简称", {}, QRect(15, 183, 70, kRowH)},
    {Dlg::kIdBankName,
     ControlKind::Edit,
     u"",
     {},
     QRect(90, 182, 155, kRowH),
     ui::ES_READONLY | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"资金密码", {}, QRect(15, 209, 70, kRowH)},
    {Dlg::kIdCapitalPassword,
     ControlKind::Edit,
     u"",
     {},
     QRect(90, 208, 155, kRowH),
     ui::ES_PASSWORD | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"银行密码", {}, QRect(15, 235, 70, kRowH)},
    {Dlg::kIdBankPassword,
     ControlKind::Edit,
     u"",
     {},
     QRect(90, 234, 155, kRowH),
     ui::ES_PASSWORD | ui::WS_BORDER},
    {ui::IDC_STATIC, ControlKind::Static, u"银行余额", {}, QRect(15, 261, 70, kRowH)},
    {Dlg::kIdBankBalance,
     ControlKind::Edit,
     u"",
     {},
     QRect(90, 260, 100, kRowH),
     ui::ES_READONLY | ui::WS_BORDER},
    {Dlg::kIdQueryBalance, ControlKind::Button, u"查询", {}, QRect(195, 260, 50, kRowH)},
    {ui::IDC_STATIC, ControlKind::Static, u"期货可转", {}, QRect(15, 287, 70, kRowH)},
    {Dlg::kIdWithdrawable, ControlKind::Edit, u"", {}, QRect(90, 286, 100, kRowH), ui::WS_BORDER},
    {Dlg::kIdQueryWithdrawable, ControlKind::Button, u"查询", {}, QRect(195, 286, 50, kRowH)},
    {ui::IDC_STATIC, ControlKind::Static, u"转账金额", {}, QRect(15, 313, 70, kRowH)},
    {Dlg::kIdAmount, ControlKind::Edit, u"", {}, QRect(90, 312, 100, kRowH), ui::ES_NUMBER | ui::WS_BORDER},
    {Dlg::kIdCurrency, ControlKind::Combo, u"", {}, QRect(195, 312, 50, kRowH)},
    {Dlg::kIdBankToFutures, ControlKind::Button, u"银行转期货", {}, QRect(15, 348, 110, 26)},
    {Dlg::kIdFuturesToBank, ControlKind::Button, u"期货转银行", {}, QRect(135, 348, 110, 26)},
    {Dlg::kIdRefresh, ControlKind::Button, u"刷新记录", {}, QRect(625, 362, 100, 26)},
};

const ui::DialogTemplate kTemplate{Dlg::kIdd, u"期银转账", QSize(740, 400), kControls};

// Enabled and disabled together by SetRequestState. A new button that sends a request belongs here
// too.
constexpr int kRequestButtons[] = {Dlg::kIdQueryBalance, Dlg::kIdQueryWithdrawable, Dlg::kIdBankToFutures,
                                   Dlg::kIdFuturesToBank, Dlg::kIdRefresh};

// Same order as bankTexts_, which OnTimer fills and FillBankGrid copies column by column.
const char16_t* const kBankHeads[] = {u"银行代码", u"银行简称", u"银行账号", u"币种名称"};
constexpr int kBankWidths[] = {80, 80, 120, 80};
// The eight columns match the order in RecordRow; the widths below and the count given to
// SetupGrid must change with them.
const char16_t* const kRecordHeads[] = {u"流水号",   u"银行代码", u"银行简称", u"操作时间",
                                        u"操作类别", u"金额",     u"处理状态", u"处理结果"};
constexpr int kRecordWidths[] = {80, 80, 80, 80, 160, 80, 80, 200};

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

QString Amount(double value) {
    return QString::number(value, 'f', 2);
}

// Converts the GBK texts once, when the records arrive, so the grid callback only has to return
// finished strings.
std::vector<QString> RecordRow(const TransferSerialRecord& r) {
    return {QString::number(r.plateSerial),   ui::Text_FromGbk(r.strBankId),
            ui::Text_FromGbk(r.strBankName),  ui::Text_FromGbk(r.strTradeTime),
            ui::Text_FromGbk(r.strDirection), Amount(r.amount),
            QString::number(r.errorId),       ui::Text_FromGbk(r.strErrorMsg)};
}

// Both arrays must hold at least count entries. Row 0 is the fixed header and counts as a row, so
// n records need n + 1 rows.
void SetupGrid(CNoteListEx& grid, const QFont& font, const char16_t* const* heads, const int* widths,
               int count) {
    grid.SetFont(font);
    grid.SetEditable(false);
    grid.SetListMode(true);
    grid.SetColumnCount(count);
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetRowHeight(0, 27);
    for (int c = 0; c < count; ++c) {
        grid.SetColumnWidth(c, widths[c]);
        grid.SetItemText(0, c, QString::fromUtf16(heads[c]));
    }
}

} // namespace

// Counts bytes: "12345" becomes "*2345". The early return also keeps the unsigned size() - 4 from
// wrapping around for short input.
std::string Transfer_MaskAccount(const std::string& account) {
    if (account.size() <= 4) return account;
    return std::string(account.size() - 4, '*') + account.substr(account.size() - 4);
}

CTransferDlg::CTransferDlg(ui::Wnd* parent) : ui::Dialog(kTemplate, parent) {
    MapCommand(kIdQueryBalance, ui::BN_CLICKED, [this] { OnQueryBankBalance(); });
    MapCommand(kIdQueryWithdrawable, ui::BN_CLICKED, [this] { OnQueryWithdrawable(); });
    MapCommand(kIdBankToFutures, ui::BN_CLICKED, [this] { OnBankToFutures(); });
    MapCommand(kIdFuturesToBank, ui::BN_CLICKED, [this] { OnFuturesToBank(); });
    MapCommand(kIdRefresh, ui::BN_CLICKED, [this] { OnRefreshRecords(); });
    MapMessage(kCtlGridLButtonDown, [this](const QPoint& point) { OnGridClick(point); });
}

CTransferDlg::~CTransferDlg() = default;

bool CTransferDlg::OnInitDialog() {
    auto* kind = GetItem<ui::ComboBox>(kIdKind);
    kind->AddString(U(u"国外期货转账"));
    kind->SetCurSel(0);
    auto* currency = GetItem<ui::ComboBox>(kIdCurrency);
    for (const char16_t* name : {u"CNY", u"USD", u"HKD"})
        currency->AddString(U(name));
    currency->SetCurSel(0);
    SetDlgItemText(kIdAmount, "0");

    const QFont font = ui::Font_Point(90, U(u"宋体"));
    bankGrid_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER,
                     QRect(QPoint(15, 65), QPoint(244, 169)), this, kIdBankGrid);
    SetupGrid(bankGrid_, font, kBankHeads, kBankWidths, 4);
    // Adds nothing until the bank account has arrived; only the header shows before that.
    FillBankGrid();

    const QRect client = GetClientRect();
    // In a 740 by 400 client area the tab runs from (263, 58) to (724, 354). It is created before
    // the record grid, which takes it as its parent.
    recordTab_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE,
                      QRect(QPoint(263, 58), QPoint(client.width() - 16, client.height() - 46)), this,
                      kIdRecordTab);
    recordGrid_.Create({}, ui::WS_CHILD | ui::WS_VISIBLE, QRect(0, 0, 10, 10), &recordTab_, kIdRecordGrid);
    SetupGrid(recordGrid_, font, kRecordHeads, kRecordWidths, 8);
    // The record texts stay in recordRows_ and are fetched through RecordCellText, so the row
    // count has to be kept in step by ResizeRecordGrid.
    recordGrid_.SetVirtualMode(true);
    recordGrid_.SetCallbackFunc([this](int row, int col) { return RecordCellText(row, col); });
    recordTab_.AddTab(recordGrid_, U(u"转账记录"));
    recordTab_.SetActiveTab(0);
    ResizeRecordGrid();

    ShowAmount(kIdWithdrawable, g_withdrawQuota.load());
    SetTimer(kAnswerTimer, 100);
    SetTimer(kFollowUpTimer, 1000);
    // Nothing is sent here: the page waits for the account requested after the login, with its
    // request buttons disabled.
    SetRequestState(kBankAccount);
    return true;
}

// Stops at the first missing entry, so one press gives at most one message. The flag only selects
// the wording for a missing bank; the amount is checked in Transfer.
bool CTransferDlg::ReadTransferInput(bool transfer) {
    if (GetDlgItemText(kIdBankName).isEmpty()) {
        Tell(transfer ? U(u"请选择要转账的银行") : U(u"请选择要查询的银行"));
        return false;
    }
    if (GetDlgItemText(kIdCapitalPassword).isEmpty()) {
        Tell(U(u"请输入资金账号密码"));
        return false;
    }
    if (GetDlgItemText(kIdBankPassword).isEmpty()) {
        Tell(U(u"请输入银行密码"));
        return false;
    }
    return true;
}

void CTransferDlg::OnQueryBankBalance() {
    if (requestState_ != kIdle || !ReadTransferInput(false)) return;
    balanceQueried_ = true;
    // Kept because a transfer's answer empties both password fields, while the balance query that
    // follows still needs them. balanceQueried_ tells OnAnswer that these copies exist.
    savedCapitalPassword_ = ui::Text_ToGbk(GetDlgItemText(kIdCapitalPassword));
    savedBankPassword_ = ui::Text_ToGbk(GetDlgItemText(kIdBankPassword));
    Send(CMD_QRY_BANK_BALANCE, kBankBalance, savedCapitalPassword_, savedBankPassword_);
}

void CTransferDlg::OnQueryWithdrawable() {
    if (requestState_ != kIdle) return;
    Send(CMD_QRY_ACCOUNT, kFunds);
}

void CTransferDlg::OnBankToFutures() {
    Transfer(CMD_BANK_TO_FUTURE, kBankToFutures);
}

void CTransferDlg::OnFuturesToBank() {
    Transfer(CMD_FUTURE_TO_BANK, kFuturesToBank);
}

void CTransferDlg::Transfer(std::int32_t kind, RequestState state) {
    if (requestState_ != kIdle || !ReadTransferInput(true)) return;
    const double amount = GetDlgItemText(kIdAmount).toDouble();
    if (Fun_CompareDouble(kCompareEqual, amount, 0)) {
        Tell(U(u"转账金额输入有误"));
        return;
    }
    Send(kind, state, ui::Text_ToGbk(GetDlgItemText(kIdCapitalPassword)),
         ui::Text_ToGbk(GetDlgItemText(kIdBankPassword)), amount,
         ui::Text_ToGbk(GetDlgItemText(kIdCurrency)));
}

// Does nothing unless the page is idle, so OnTimer and OnAnswer set kIdle before they call it.
void CTransferDlg::OnRefreshRecords() {
    if (requestState_ != kIdle) return;
    Send(CMD_QRY_TRANSFER_SERIAL, kRecords);
}

// Does not check the state itself; callers make sure that no other request is waiting.
void CTransferDlg::Send(std::int32_t kind, RequestState state, const std::string& capitalPassword,
                        const std::string& bankPassword, double amount, const std::string& currency) {
    TradeCommand command;
    command.commandType = kind;
    command.transfer.strFuturesPassword = capitalPassword;
    command.transfer.strBankPassword = bankPassword;
    command.transfer.amount = amount;
    command.transfer.strCurrencyId = currency;
    Trade_SendCommandNow(command);
    // Each record query, repeats included, gets its full number of quiet ticks.
    recordTicks_ = 0;
    SetRequestState(state);
}

void CTransferDlg::SetRequestState(RequestState state) {
    requestState_ = state;
    for (int id : kRequestButtons)
        EnableItem(id, state == kIdle);
}

// A click in any column of a bank row chooses that bank; the header and points outside the cells
// are ignored. The balance is set to "0.00" only if empty, so a queried figure stays.
void CTransferDlg::OnGridClick(const QPoint& point) {
    const ui::CellID cell = bankGrid_.GetCellFromPt(point);
    if (!cell.IsValid() || cell.row <= 0) return;
    SetDlgItemText(kIdBankName, bankGrid_.GetItemText(cell.row, 1));
    if (GetDlgItemText(kIdBankBalance).isEmpty()) SetDlgItemText(kIdBankBalance, "0.00");
}

void CTransferDlg::OnTimer(int id) {
    if (id == kFollowUpTimer) {
        // The record query sent after a transfer has to finish first, because the page must be
        // idle. One follow-up at most leaves per pass.
        if (requestState_ != kIdle || !g_bBankReply.load() || followUps_.empty()) return;
        const int next = followUps_.front();
        followUps_.pop_front();
        if (next == kBankBalance)
            Send(CMD_QRY_BANK_BALANCE, kBankBalance, savedCapitalPassword_, savedBankPassword_);
        else
            OnQueryWithdrawable();
        return;
    }
    if (id != kAnswerTimer) return;
    // Without a bank account there is nothing to poll for. The state is left alone, so buttons
    // disabled while waiting for the account stay disabled.
    if (g_bNoBankAccount.load()) {
        KillTimer(kAnswerTimer);
        KillTimer(kFollowUpTimer);
        return;
    }
    if (requestState_ == kIdle) return;
    if (requestState_ == kBankAccount) {
        if (!g_bContractBank.load()) return;
        SetRequestState(kIdle);
        const ContractBankInfo bank = Trade_GetContractBank();
        // Masked before it is stored, so the page keeps and shows only the last four characters.
        bankTexts_ = {bank.strBankId, bank.strBankName, Transfer_MaskAccount(bank.strBankAccount),
                      bank.strCurrencyId};
        FillBankGrid();
        OnRefreshRecords();
        return;
    }
    // Ticks count only while records are awaited. Ten passes look for an answer and the eleventh
    // acts: an unanswered first query is repeated on ticks 11 and 22 and given up on tick 33.
    // recordRetries_ is not reset, so once both repeats are used, a later query ends on its
    // eleventh tick.
    if (requestState_ == kRecords && ++recordTicks_ > 10) {
        // A broker with no records may never answer: after the repeats the page stops waiting,
        // so that its buttons work again.
        if (recordRetries_ < 2) {
            ++recordRetries_;
            Send(CMD_QRY_TRANSFER_SERIAL, kRecords);
        } else {
            SetRequestState(kIdle);
        }
        return;
    }
    // The flag only says that some reply is there; OnAnswer checks whether it fits the request.
    if (g_bBankReply.load()) OnAnswer();
}

// A return that leaves the state unchanged means the wait goes on, and the next timer pass looks
// again.
void CTransferDlg::OnAnswer() {
    trading::BankReplyCopy reply;
    Trade_GetBankReply(reply);
    switch (requestState_) {
    case kBankBalance:
        if (reply.kind != MSG_BANK_BALANCE) return; // another reply; this one is still to come
        // Idle comes before Tell, so a timer pass while the message is open does not take the same
        // reply again.
        SetRequestState(kIdle);
        if (reply.record.errorId == 0 && reply.hasData) {
            ShowAmount(kIdBankBalance, reply.amount);
        } else {
            Tell(ui::Text_FromGbk(reply.record.strErrorMsg));
        }
        return;
    case kFunds:
        SetRequestState(kIdle);
        // The figure is read from the shared quota, not from the copied reply.
        ShowAmount(kIdWithdrawable, g_withdrawQuota.load());
        return;
    case kBankToFutures:
    case kFuturesToBank:
        if (reply.kind != (requestState_ == kBankToFutures ? MSG_BANK_TO_FUTURE : MSG_FUTURE_TO_BANK)) return;
        SetRequestState(kIdle);
        if (reply.record.errorId != 0) {
            Tell(ui::Text_FromGbk(reply.record.strErrorMsg));
        } else {
            // Balance first, then funds. Without an earlier balance query there are no kept
            // passwords, so only the funds are asked for.
            if (balanceQueried_) followUps_.push_back(kBankBalance);
            followUps_.push_back(kFunds);
        }
        // Emptied after a refusal as well, so each transfer needs its passwords typed again.
        SetDlgItemText(kIdCapitalPassword, {});
        SetDlgItemText(kIdBankPassword, {});
        // Also after a refusal, since a refused transfer can appear as a record with its error
        // text. The queued follow-ups wait until this query ends.
        OnRefreshRecords();
        return;
    case kRecords:
        // A reply without data does not end the wait; the tick count in OnTimer does.
        if (reply.kind != MSG_TRANSFER_SERIAL || !reply.hasData) return;
        SetRequestState(kIdle);
        // The reply replaces the whole list, so a refresh does not show records twice.
        recordRows_.clear();
        for (const TransferSerialRecord& record : reply.transfers)
            recordRows_.push_back(RecordRow(record));
        ResizeRecordGrid();
        return;
    default:
        return;
    }
}

void CTransferDlg::FillBankGrid() {
    // Guards the four indexed reads below while no account has arrived.
    if (bankTexts_.size() < 4) return;
    bankGrid_.SetRowCount(2);
    for (int c = 0; c < 4; ++c)
        bankGrid_.SetItemText(1, c, ui::Text_FromGbk(bankTexts_[c]));
    bankGrid_.Invalidate();
}

void CTransferDlg::ResizeRecordGrid() {
    // One row more than the records, for the header. Call this after every change to recordRows_.
    recordGrid_.SetRowCount(static_cast<int>(recordRows_.size()) + 1);
    recordGrid_.Invalidate();
}

// Grid row 1 is recordRows_[0]. The header is answered here too, and positions outside the list
// give an empty text instead of an invalid access.
QString CTransferDlg::RecordCellText(int row, int col) const {
    if (row == 0) return col >= 0 && col < 8 ? U(kRecordHeads[col]) : QString();
    if (row < 1 || row > static_cast<int>(recordRows_.size())) return {};
    const std::vector<QString>& texts = recordRows_[row - 1];
    return col >= 0 && col < static_cast<int>(texts.size()) ? texts[col] : QString();
}

void CTransferDlg::ShowAmount(int id, double amount) {
    SetDlgItemText(id, Amount(amount));
}

void CTransferDlg::Tell(const QString& text) {
    ui::MessageBox(text, U(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING, this);
}
