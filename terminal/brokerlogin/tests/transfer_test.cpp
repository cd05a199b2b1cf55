// The bank-futures transfer page against the simulated exchange's bank: the bank account that
// arrives after the login, the balance and funds queries, a transfer with its follow-ups, the
// record list, the input checks and the repeats of an unanswered record query.
#include <gmock/gmock.h>

#include "terminal/brokerlogin/tests/broker_fixture.h"
#include "terminal/brokerlogin/transfer_dlg.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace brokerlogin_test {
namespace {

using Dlg = CTransferDlg;

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

class TransferTest : public BrokerTest {
protected:
    void SetUp() override {
        BrokerTest::SetUp();
        LoginCtp();
        // The bank account is asked for after the login.
        ASSERT_TRUE(WaitUntil([] { return g_bContractBank.load() != 0; }));
        page_ = std::make_unique<CTransferDlg>();
        page_->CreateModeless();
    }
    // Timer 1510's passes until the page waits for nothing.
    void Settle() {
        ASSERT_TRUE(WaitUntil([&] {
            page_->OnTimer(Dlg::kAnswerTimer);
            return page_->GetRequestState() == Dlg::kIdle;
        }));
    }
    void ChooseBank() {
        const QRect cell = page_->BankGrid().GetCellRect(1, 1);
        page_->OnGridClick(cell.center());
    }
    void TypePasswords(const char* capital, const char* bank) {
        page_->SetDlgItemText(Dlg::kIdCapitalPassword, capital);
        page_->SetDlgItemText(Dlg::kIdBankPassword, bank);
    }
    std::unique_ptr<CTransferDlg> page_;
};

TEST_F(TransferTest, TheBankArrivesMaskedAndTheRecordsAreAskedFor) {
    EXPECT_EQ(page_->GetRequestState(), Dlg::kBankAccount);
    page_->OnTimer(Dlg::kAnswerTimer);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kRecords);
    CNoteListEx& banks = page_->BankGrid();
    ASSERT_EQ(banks.GetRowCount(), 2);
    EXPECT_EQ(banks.GetItemText(1, 0), "1");
    EXPECT_EQ(banks.GetItemText(1, 1), "ICBC");
    EXPECT_EQ(banks.GetItemText(1, 2), "************2222");
    // The request buttons wait with the page.
    EXPECT_FALSE(page_->IsItemEnabled(Dlg::kIdBankToFutures));
    Settle();
    EXPECT_TRUE(page_->IsItemEnabled(Dlg::kIdBankToFutures));
    EXPECT_EQ(page_->RecordGrid().GetRowCount(), 1); // no transfer yet

    // The header row chooses nothing; the bank row does.
    page_->OnGridClick(banks.GetCellRect(0, 1).center());
    EXPECT_TRUE(page_->GetDlgItemText(Dlg::kIdBankName).isEmpty());
    ChooseBank();
    EXPECT_EQ(page_->GetDlgItemText(Dlg::kIdBankName), "ICBC");
    EXPECT_EQ(page_->GetDlgItemText(Dlg::kIdBankBalance), "0.00");
}

TEST_F(TransferTest, ATransferAfterABalanceQueryQueuesBothFollowUpsAndListsTheRecord) {
    Settle();
    ChooseBank();
    TypePasswords("fund-pw", "bank-pw");
    page_->ClickButton(Dlg::kIdQueryBalance);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kBankBalance);
    Settle();
    EXPECT_EQ(page_->GetDlgItemText(Dlg::kIdBankBalance), "50000.00");

    page_->SetDlgItemText(Dlg::kIdAmount, "1200");
    page_->ClickButton(Dlg::kIdBankToFutures);
    page_->ClickButton(Dlg::kIdBankToFutures); // a second press while waiting sends nothing
    EXPECT_EQ(page_->GetRequestState(), Dlg::kBankToFutures);
    ASSERT_TRUE(WaitUntil([&] {
        page_->OnTimer(Dlg::kAnswerTimer);
        return page_->GetRequestState() != Dlg::kBankToFutures;
    }));
    EXPECT_EQ(page_->FollowUps(), (std::deque<int>{Dlg::kBankBalance, Dlg::kFunds}));
    EXPECT_TRUE(page_->GetDlgItemText(Dlg::kIdCapitalPassword).isEmpty());
    EXPECT_TRUE(page_->GetDlgItemText(Dlg::kIdBankPassword).isEmpty());
    EXPECT_EQ(page_->GetRequestState(), Dlg::kRecords);
    Settle();
    ASSERT_EQ(page_->RecordGrid().GetRowCount(), 2);
    EXPECT_EQ(page_->RecordCellText(0, 5), U(u"金额"));
    EXPECT_EQ(page_->RecordCellText(1, 1), "1");
    EXPECT_EQ(page_->RecordCellText(1, 5), "1200.00");
    EXPECT_EQ(page_->RecordCellText(1, 6), "0");
    EXPECT_TRUE(page_->RecordCellText(2, 0).isEmpty());

    // One follow-up per second: the balance again with the kept passwords, then the funds.
    page_->OnTimer(Dlg::kFollowUpTimer);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kBankBalance);
    page_->OnTimer(Dlg::kFollowUpTimer); // waits for the answer first
    EXPECT_EQ(page_->FollowUps().size(), 1u);
    Settle();
    EXPECT_EQ(page_->GetDlgItemText(Dlg::kIdBankBalance), "48800.00");
    page_->OnTimer(Dlg::kFollowUpTimer);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kFunds);
    Settle();
    EXPECT_EQ(page_->GetDlgItemText(Dlg::kIdWithdrawable), QString::number(g_withdrawQuota.load(), 'f', 2));
    EXPECT_GT(g_withdrawQuota.load(), 1000000);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
}

TEST_F(TransferTest, InputChecksAndBrokerRefusalsAreShown) {
    Settle();
    struct Case {
        bool chooseBank;
        const char *capital, *bank, *amount;
        int button;
        QString message;
    };
    const Case cases[] = {
        {false, "fund-pw", "bank-pw", "10", Dlg::kIdBankToFutures, U(u"请选择要转账的银行")},
        {false, "fund-pw", "bank-pw", "10", Dlg::kIdQueryBalance, U(u"请选择要查询的银行")},
        {true, "", "bank-pw", "10", Dlg::kIdFuturesToBank, U(u"请输入资金账号密码")},
        {true, "fund-pw", "", "10", Dlg::kIdFuturesToBank, U(u"请输入银行密码")},
        {true, "fund-pw", "bank-pw", "0", Dlg::kIdFuturesToBank, U(u"转账金额输入有误")},
        {true, "fund-pw", "bank-pw", "", Dlg::kIdBankToFutures, U(u"转账金额输入有误")},
        {true, "fund-pw", "wrong", "10", Dlg::kIdQueryBalance, ui::Text_FromGbk("银行密码错误")},
        {true, "fund-pw", "bank-pw", "90000", Dlg::kIdBankToFutures, ui::Text_FromGbk("银行余额不足")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        seam_.Clear();
        page_->SetDlgItemText(Dlg::kIdBankName, {});
        if (c.chooseBank) ChooseBank();
        TypePasswords(c.capital, c.bank);
        page_->SetDlgItemText(Dlg::kIdAmount, c.amount);
        page_->ClickButton(c.button);
        Settle();
        EXPECT_EQ(seam_.MessageTexts(), QStringList{c.message});
    }
    // The refused transfer is a record of its own, and no follow-up was queued.
    EXPECT_TRUE(page_->FollowUps().empty());
    ASSERT_EQ(page_->RecordGrid().GetRowCount(), 2);
    EXPECT_EQ(page_->RecordCellText(1, 7), ui::Text_FromGbk("银行余额不足"));
}

TEST_F(TransferTest, AnUnansweredRecordQueryIsSentThreeTimesInAll) {
    Trade_CloseTrade();                // nothing answers from here on
    page_->OnTimer(Dlg::kAnswerTimer); // the bank came before: the records are asked for
    ASSERT_EQ(page_->GetRequestState(), Dlg::kRecords);
    // Ten quiet ticks before each repeat, and ten more after the last before the page gives up.
    for (int tick = 0; tick < 32; ++tick)
        page_->OnTimer(Dlg::kAnswerTimer);
    EXPECT_EQ(page_->RecordRetries(), 2);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kRecords);
    EXPECT_FALSE(page_->IsItemEnabled(Dlg::kIdRefresh));
    page_->OnTimer(Dlg::kAnswerTimer);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kIdle);
    EXPECT_TRUE(page_->IsItemEnabled(Dlg::kIdRefresh));
    // A later query of the same page is not repeated.
    page_->ClickButton(Dlg::kIdRefresh);
    for (int tick = 0; tick < 11; ++tick)
        page_->OnTimer(Dlg::kAnswerTimer);
    EXPECT_EQ(page_->RecordRetries(), 2);
    EXPECT_EQ(page_->GetRequestState(), Dlg::kIdle);
}

TEST(TransferMask, AllButTheLastFourCharactersAreHidden) {
    EXPECT_EQ(Transfer_MaskAccount("6222000011112222"), "************2222");
    EXPECT_EQ(Transfer_MaskAccount("12345"), "*2345");
    EXPECT_EQ(Transfer_MaskAccount("1234"), "1234");
    EXPECT_EQ(Transfer_MaskAccount(""), "");
}

} // namespace
} // namespace brokerlogin_test
