// The password changes: the input checks, the account web service's replies and the request it
// gets, and the broker's answers to a trading or capital password change.
#include <gmock/gmock.h>

#include "terminal/brokerlogin/password_dlgs.h"
#include "terminal/brokerlogin/tests/broker_fixture.h"
#include "ui/controls.h"
#include "ui/text.h"

namespace brokerlogin_test {
namespace {

constexpr const char* kChangePath = "/user/ChangeLoginPass.ashx";

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Button presses and timer passes are driven by hand here, so a test decides exactly when a dialog
// checks its input or looks for an answer.
class PasswordTest : public BrokerTest {
protected:
    // Modeless, so control returns to the test while the dialog is open and HasEnded can be asked
    // after a press. The caller owns the dialog.
    std::unique_ptr<CModifyPasswordDlg> Open(int kind) {
        auto dlg = std::make_unique<CModifyPasswordDlg>(nullptr, kind);
        dlg->CreateModeless();
        return dlg;
    }
    // Static and on the base ui::Dialog, so the modal handlers below can call it with the
    // reference they are given.
    static void Fill(ui::Dialog& dlg, const char* oldPassword, const char* newPassword, const char* confirm) {
        dlg.SetDlgItemText(CModifyPasswordDlg::kIdOld, oldPassword);
        dlg.SetDlgItemText(CModifyPasswordDlg::kIdNew, newPassword);
        dlg.SetDlgItemText(CModifyPasswordDlg::kIdConfirm, confirm);
    }
};

TEST_F(PasswordTest, EveryFieldIsCheckedInOrderBeforeTheTwoNewOnesAreCompared) {
    struct Case {
        const char *oldPassword, *newPassword, *confirm;
        const char16_t* message;
    };
    // The second row also has differing new passwords, yet the missing field must be the one
    // reported. The last row differs in case alone, so the comparison has to be case-sensitive.
    const Case cases[] = {
        {"", "", "", u"请输入原密码"},
        {"o", "", "n", u"请输入新密码"},
        {"o", "n", "", u"请输入新密码确认"},
        {"o", "n", "N", u"两次密码不一致"},
    };
    for (const Case& c : cases) {
        // The expectation compares the whole message list, so the previous row's message must be
        // gone first.
        seam_.Clear();
        auto dlg = Open(CModifyPasswordDlg::kSystem);
        Fill(*dlg, c.oldPassword, c.newPassword, c.confirm);
        dlg->ClickButton(CModifyPasswordDlg::kIdModify);
        EXPECT_EQ(seam_.MessageTexts(), QStringList{U(c.message)})
            << c.oldPassword << c.newPassword << c.confirm;
        EXPECT_FALSE(dlg->HasEnded());
    }
    EXPECT_TRUE(server_.RequestsTo(kChangePath).empty());
}

TEST_F(PasswordTest, TheServicesRepliesDecideWhetherTheDialogCloses) {
    struct Case {
        const char* reply;
        const char16_t* message; // nullptr: closed with OK, nothing shown
    };
    const Case cases[] = {
        {"1", nullptr},
        {"0", u"参数错误"},
        {"2", u"帐户或密码错误"},
        {"3", u"修改异常"},
        {"<html>busy</html>", u"修改失败,请检查网络是否正常"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        seam_.Clear();
        // Scripted before the press: the result is checked right after ClickButton, with no wait
        // in between.
        server_.Script({standin::Rule::For(kChangePath).Body(c.reply)});
        auto dlg = Open(CModifyPasswordDlg::kSystem);
        EXPECT_EQ(dlg->GetWindowText(), U(u"修改系统密码"));
        Fill(*dlg, "old pw", "new&pw", "new&pw");
        dlg->ClickButton(CModifyPasswordDlg::kIdModify);
        // Only the reply "1" ends the dialog. The HTML row stands for a body that is none of the
        // known codes.
        EXPECT_EQ(dlg->HasEnded(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(seam_.MessageTexts(), QStringList{U(c.message)});
        }
    }
    // Every field is escaped, so no text of a password can add a parameter.
    const auto requests = server_.RequestsTo(kChangePath);
    // Stops here on an empty list, since back() needs an element.
    ASSERT_FALSE(requests.empty());
    // Decoded, the value is K1001|old pw|new&pw followed by one space: %7C is the separator, %20 a
    // space, %26 the ampersand.
    EXPECT_EQ(requests.back().query, "AppKey=K1001%7Cold%20pw%7Cnew%26pw%20");
}

TEST_F(PasswordTest, APasswordWithTheServicesSeparatorIsRefusedUnsent) {
    auto dlg = Open(CModifyPasswordDlg::kSystem);
    // Both new entries match, so the comparison cannot be what refuses them.
    Fill(*dlg, "old", "a|b", "a|b");
    dlg->ClickButton(CModifyPasswordDlg::kIdModify);
    // Only the number of messages is fixed, not the wording.
    EXPECT_EQ(seam_.MessageTexts().size(), 1);
    EXPECT_FALSE(dlg->HasEnded());
    EXPECT_TRUE(server_.RequestsTo(kChangePath).empty());
}

TEST_F(PasswordTest, TheSystemPageShowsTheAccountAndConfirmsAChange) {
    server_.Script({standin::Rule::For(kChangePath).Body("1")});
    CZEPModifyPwDlg page;
    page.CreateModeless();
    EXPECT_EQ(page.GetItem<ui::ComboBox>(CZEPModifyPwDlg::kIdAccounts)->GetLBText(0), U(u"K1001 (国内期货)"));
    // Has to be in place before the press that opens the modal change dialog.
    seam_.AnswerModal([](ui::Dialog& change) {
        Fill(change, "old", "new", "new");
        change.ClickButton(CModifyPasswordDlg::kIdModify);
        return ui::IDCANCEL;
    });
    page.ClickButton(CZEPModifyPwDlg::kIdChange);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"系统密码修改成功")});

    // Cancel closes the change without a word.
    seam_.Clear();
    page.ClickButton(CZEPModifyPwDlg::kIdChange);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
}

TEST_F(PasswordTest, TheBrokersAnswerToAPasswordChangeIsShown) {
    LoginCtp();
    // The bank account arrives some time after the login, so the page is opened only once it is
    // there.
    ASSERT_TRUE(WaitUntil([] { return g_bContractBank.load() != 0; }));
    CDlgSettingCapitalPWDModify page;
    page.CreateModeless();
    EXPECT_EQ(page.GetItem<ui::ComboBox>(CDlgSettingCapitalPWDModify::kIdAccounts)->GetLBText(0),
              U(u"ctp1 (国内期货)"));
    struct Case {
        int button;
        const char* oldPassword;
        const char16_t* message;
    };
    // The order matters: the third row needs the first to have replaced "trade-pw" with "changed".
    // The capital password is separate, so the second row does not disturb this.
    const Case cases[] = {
        {CDlgSettingCapitalPWDModify::kIdTrading, "trade-pw", u"修改交易密码成功"},
        {CDlgSettingCapitalPWDModify::kIdCapital, "fund-pw", u"修改资金密码成功"},
        // The first change took: the old password is refused now, and the dialog stays open.
        {CDlgSettingCapitalPWDModify::kIdTrading, "trade-pw", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldPassword);
        seam_.Clear();
        seam_.AnswerModal([&](ui::Dialog& change) {
            Fill(change, c.oldPassword, "changed", "changed");
            change.ClickButton(CModifyPasswordDlg::kIdModify);
            // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void
            // and this lambda returns a value.
            EXPECT_TRUE(WaitUntil([] { return g_bBankReply.load() != 0; }));
            // The reply has arrived by now; this pass makes the dialog pick it up without waiting
            // for a real timer.
            static_cast<CModifyPasswordDlg&>(change).OnTimer(CModifyPasswordDlg::kReplyTimer);
            return ui::IDCANCEL;
        });
        page.ClickButton(c.button);
        const QString expected =
            c.message ? U(c.message) : U(u"修改失败 ") + ui::Text_FromGbk("CTP:原口令不匹配");
        EXPECT_EQ(seam_.MessageTexts(), QStringList{expected});
    }
    // Covers the old passwords and the new one, after accepted and refused changes alike.
    for (const char* password : {"trade-pw", "fund-pw", "changed"})
        EXPECT_THAT(LogText(), testing::Not(testing::HasSubstr(password)));
}

TEST_F(PasswordTest, ABrokerThatNeverAnswersTimesOut) {
    auto dlg = Open(CModifyPasswordDlg::kTrading); // not logged in: nothing reaches a broker
    Fill(*dlg, "trade-pw", "changed", "changed");
    dlg->ClickButton(CModifyPasswordDlg::kIdModify);
    // Runs one pass fewer than the limit, so the next single pass is the one that must report the
    // timeout.
    for (int tick = 1; tick < CModifyPasswordDlg::kReplyTicks; ++tick)
        dlg->OnTimer(CModifyPasswordDlg::kReplyTimer);
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());
    dlg->OnTimer(CModifyPasswordDlg::kReplyTimer);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{U(u"修改失败 期货公司没有应答")});
    EXPECT_FALSE(dlg->HasEnded());
    // After the timeout the user can try again in the same dialog.
    EXPECT_TRUE(dlg->IsItemEnabled(CModifyPasswordDlg::kIdModify));
}

} // namespace
} // namespace brokerlogin_test
