/*
 * Drives the two contract pickers the way a user would. A test builds a dialog, `Run` passes it to
 * `RunThroughSeam`, and the lambda given to it clicks buttons, types searches and reads the tree
 * and lists while the dialog is up. Outcomes are then checked in up to three places: the dialog's
 * getters, the message texts kept by the recording seam, and the stored selected-contract record
 * that `ReadSelected` loads. The market picker also needs a filled `ContractSelection`, which its
 * fixture prepares before the test body starts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/user_settings.h"
#include "terminal/quotes/select_contract_dlg.h"
#include "terminal/quotes/select_hy_dlg.h"
#include "trading/orders/trade_env.h"
#include "ui/recording_seam.h"
#include "ui/text.h"
#include "ui_fixture.h"

using namespace Qt::StringLiterals;

namespace quotes_test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> Texts(const CMyListBox& list) {
    return list.GetAllTexts();
}

std::vector<int> Selected(const CMyListBox& list) {
    return list.SelectedIndexes();
}

// Selects a tree item by its text, searching from the root item. The ASSERT leaves this helper
// alone, not the calling test, so after a miss the caller goes on with the old selection and its
// own expectations fail too.
void SelectTree(CMyTreeCtrl& tree, const char16_t* text) {
    ui::HTREEITEM item = tree.FindItem(tree.GetRootItem(), QString::fromUtf16(text));
    ASSERT_NE(item, nullptr);
    tree.SelectItem(item);
}

// Loads through a new reader on each call, so the expectations see what was stored rather than
// what a dialog still holds in memory.
SelectedContractList ReadSelected() {
    CSelectedContractFileToJson file;
    SelectedContractList record;
    file.Load(record);
    return record;
}

// ---- the picker by market ----

class SelectHyTest : public QuotesUiTest {
protected:
    // Fill runs after the base set-up and before the test body, so `Run` hands each dialog a
    // selection that is already filled.
    void SetUp() override {
        QuotesUiTest::SetUp();
        selection_.Fill();
    }
    // Runs the picker through the dialog seam; `act` presses its controls.
    int Run(CSelectHYDlg& dialog, std::function<void(CSelectHYDlg&)> act) {
        // The selection is handed over by address. It belongs to the fixture and so outlives any
        // dialog declared in a test body.
        dialog.SetContractSelection(&selection_);
        return RunThroughSeam(seam_, dialog, act);
    }
    ContractSelection selection_;
    ui::RecordingSeam seam_;
};

TEST_F(SelectHyTest, AddRemoveMoveAndConfirmHandBackPairsInOrder) {
    CSelectHYDlg dialog;
    // The second pair has an empty name and is dropped on the way in: the chosen list opens with
    // RB2405 alone.
    dialog.SetContractList({{"RB2405", "rb2405"}, {"", "ignored"}});
    std::vector<ContractCodeName> called;
    dialog.SetResultCallback([&](const std::vector<ContractCodeName>& list) { called = list; });
    const int result = Run(dialog, [&](CSelectHYDlg& d) {
        EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetRootItem()), u"已选合约"_s);
        EXPECT_THAT(Texts(d.Chosen()), ElementsAre("RB2405    rb2405"));
        SelectTree(d.Tree(), u"橡胶");
        EXPECT_THAT(Texts(d.Candidates()), ElementsAre("RU2405    ru2405", "RU2409    ru2409",
                                                       "RU2501    ru2501", "RU主连    ruZL"));
        // Candidates take a multiple selection. Indexes 1 and 3 are RU2409 and RU主连, and one click
        // on Add appends both in candidate order.
        d.Candidates().SetSel(1);
        d.Candidates().SetSel(3);
        d.ClickButton(CSelectHYDlg::kIdAdd);
        d.ClickButton(CSelectHYDlg::kIdAdd); // chosen already: nothing more
        EXPECT_THAT(Texts(d.Chosen()), ElementsAre("RB2405    rb2405", "RU2409    ru2409", "RU主连    ruZL"));
        EXPECT_EQ(d.Chosen().GetText(2), u"RU主连"_s); // names only
        // In this picker the kind buttons replace each other: main leaves RU2409, then continuous
        // leaves RU主连 instead of showing the two together.
        d.ClickButton(CSelectHYDlg::kIdMain);
        EXPECT_THAT(Texts(d.Candidates()), ElementsAre("RU2409    ru2409"));
        d.ClickButton(CSelectHYDlg::kIdContinuous);
        EXPECT_THAT(Texts(d.Candidates()), ElementsAre("RU主连    ruZL"));

        d.Chosen().SetCurSel(0);
        d.ClickButton(CSelectHYDlg::kIdUp); // the first stays first
        // The refused Down leaves index 2 selected, so the Up that follows needs no new selection.
        // It swaps RU主连 from place 2 to place 1, ahead of RU2409.
        d.Chosen().SetCurSel(2);
        d.ClickButton(CSelectHYDlg::kIdDown); // the last stays last
        d.ClickButton(CSelectHYDlg::kIdUp);
        EXPECT_THAT(Texts(d.Chosen()), ElementsAre("RB2405    rb2405", "RU主连    ruZL", "RU2409    ru2409"));
        d.Chosen().SetCurSel(0);
        d.ClickButton(CSelectHYDlg::kIdRemove);
        SaveSnapshot(d, "select_hy_dlg.png");
        d.ClickButton(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    // RB2405 was removed and the move put RU主连 first. The getter and the callback must both hand
    // back this order.
    const std::vector<ContractCodeName> expected = {{"RU主连", "ruZL"}, {"RU2409", "ru2409"}};
    EXPECT_EQ(dialog.GetContractList(), expected);
    EXPECT_EQ(called, expected);
    EXPECT_EQ(ReadSelected().strName, "橡胶");
    // The stored text keeps RU2409 before RU主连, the order in which they were added, although the
    // returned list has them swapped by the move.
    EXPECT_EQ(ReadSelected().strCode, "RU2409    ru2409/RU主连    ruZL");
}

TEST_F(SelectHyTest, TheThousandthChoiceIsTheLast) {
    // Fills the list exactly to the limit with distinct pairs, N0/c0, N1/c1 and so on, so no entry
    // can be dropped as a duplicate and one more Add must be refused.
    std::vector<ContractCodeName> full;
    for (int i = 0; i < CSelectHYDlg::kChosenLimit; ++i)
        full.push_back(
            {std::string("N").append(std::to_string(i)), std::string("c").append(std::to_string(i))});
    CSelectHYDlg dialog;
    dialog.SetContractList(full);
    Run(dialog, [&](CSelectHYDlg& d) {
        SelectTree(d.Tree(), u"铜");
        d.Candidates().SetSel(0);
        d.ClickButton(CSelectHYDlg::kIdAdd);
        EXPECT_EQ(d.Chosen().GetCount(), CSelectHYDlg::kChosenLimit);
    });
    // The refusal comes as a message box, which the seam records in place of showing it. Exactly
    // one text means that one Add warns once.
    EXPECT_THAT(seam_.MessageTexts(), ElementsAre(u"合约数不能超过1000！"_s));
    EXPECT_EQ(dialog.GetContractList(), full); // cancelled: as it was
}

TEST_F(SelectHyTest, SearchSelectsTheProductAndEnterDoesNothing) {
    // Stored before the dialog is built: M2405 belongs to 豆粕, the product on which the emptied
    // search box must land at the end of this test.
    ASSERT_TRUE(
        SelectedContracts_SaveText(SelectedContracts_UserFile(), "M2405    m2405", selection_.Goods()));
    CSelectHYDlg dialog;
    Run(dialog, [&](CSelectHYDlg& d) {
        struct Case {
            const char16_t* typed;
            const char16_t* product;
            const char* selected;
        };
        // Matching ignores case and the first match in the list wins: "RU" stops at RU2405, while
        // the full code "rb2410" goes past RB2405 to its own row.
        const Case cases[] = {{u"RU", u"橡胶", "RU2405    ru2405"},
                              {u"rb2410", u"螺纹钢", "RB2410    rb2410"},
                              {u"Au", u"黄金", "AU2406    au2406"}};
        for (const Case& c : cases) {
            // Setting the text runs the search at once, so the tree and the list are read straight
            // away without waiting.
            d.SetDlgItemText(CSelectHYDlg::kIdSearch, QString::fromUtf16(c.typed));
            EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetSelectedItem()), QString::fromUtf16(c.product));
            const auto selected = Selected(d.Candidates());
            // Guards the `front()` below. Inside a lambda a failed ASSERT returns from the lambda,
            // which ends the remaining cases of this run.
            ASSERT_FALSE(selected.empty()) << QString::fromUtf16(c.typed).toStdString();
            EXPECT_EQ(Texts(d.Candidates())[static_cast<std::size_t>(selected.front())], c.selected);
        }
        d.SetDlgItemText(CSelectHYDlg::kIdSearch, u""_s);
        // Backspace to nothing: the first product of the first group.
        EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetSelectedItem()), u"豆粕"_s);
        ui::test::SendKey(d, Qt::Key_Return);
        EXPECT_FALSE(d.HasEnded());
    });
}

// ---- the contract selection dialog ----

class SelectContractTest : public QuotesUiTest {
protected:
    int Run(CSelectContractDlg& dialog, std::function<void(CSelectContractDlg&)> act) {
        return RunThroughSeam(seam_, dialog, act);
    }
    // Text of the current row, or an empty string when no row is current, since GetCurSel is then
    // negative and can't serve as an index.
    static std::string Current(CSelectContractDlg& d) {
        const int at = d.List().GetCurSel();
        return at < 0 ? std::string() : Texts(d.List())[static_cast<std::size_t>(at)];
    }
    ui::RecordingSeam seam_;
};

TEST_F(SelectContractTest, NameAndCodePrefixSearchesListTheProduct) {
    CSelectContractDlg dialog(CSelectContractDlg::kModeQuote, false);
    Run(dialog, [&](CSelectContractDlg& d) {
        EXPECT_EQ(d.GetWindowText(), u"行情合约选择"_s);
        struct Case {
            const char16_t* typed;
            const char16_t* product;
            const char* current;
        };
        // A product name lands on the first row of its product, a code prefix on the first row
        // whose code begins with it. List order decides, not the month: "rb24" gives RB2405, which
        // is listed ahead of RB2404.
        const Case cases[] = {{u"橡胶", u"橡胶", "RU主连    ruZL"},
                              {u"RU25", u"橡胶", "RU2501    ru2501"},
                              {u"rb24", u"螺纹钢", "RB2405    rb2405"},
                              {u"If", u"沪深300", "IF主连    IFZL"}};
        for (const Case& c : cases) {
            d.SetDlgItemText(CSelectContractDlg::kIdSearch, QString::fromUtf16(c.typed));
            EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetSelectedItem()), QString::fromUtf16(c.product));
            EXPECT_EQ(Current(d), c.current) << QString::fromUtf16(c.typed).toStdString();
        }
        // The continuous contract comes first, then the main contract IF2405, then the others by
        // month.
        EXPECT_THAT(Texts(d.List()), ElementsAre("IF主连    IFZL", "IF2405    IF2405", "IF2404    IF2404",
                                                 "IF2406    IF2406"));
        d.SetDlgItemText(CSelectContractDlg::kIdSearch, u"zz"_s); // nothing matches: as it was
        EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetSelectedItem()), u"沪深300"_s);
        SaveSnapshot(d, "select_contract_dlg.png");
    });
}

TEST_F(SelectContractTest, KindBoxesNarrowTheListOfTheSelectedProduct) {
    CSelectContractDlg dialog(CSelectContractDlg::kModePlain, false);
    Run(dialog, [&](CSelectContractDlg& d) {
        SelectTree(d.Tree(), u"螺纹钢");
        EXPECT_THAT(Texts(d.List()), ElementsAre("RB主连    rbZL", "RB2405    rb2405", "RB2404    rb2404",
                                                 "RB2410    rb2410"));
        // Checking one kind unchecks 全部. From here the boxes add up, unlike the buttons of the
        // market picker: main gives one row, main with continuous gives two, and non-main brings
        // back all four, still in the original list order.
        d.ClickButton(CSelectContractDlg::kIdMain);
        EXPECT_EQ(d.IsDlgButtonChecked(CSelectContractDlg::kIdAll), ui::BST_UNCHECKED);
        EXPECT_THAT(Texts(d.List()), ElementsAre("RB2405    rb2405"));
        d.ClickButton(CSelectContractDlg::kIdContinuous);
        EXPECT_THAT(Texts(d.List()), ElementsAre("RB主连    rbZL", "RB2405    rb2405"));
        d.ClickButton(CSelectContractDlg::kIdNonMain);
        EXPECT_THAT(Texts(d.List()), ElementsAre("RB主连    rbZL", "RB2405    rb2405", "RB2404    rb2404",
                                                 "RB2410    rb2410"));
        d.ClickButton(CSelectContractDlg::kIdNonMain); // off again, main contracts kept
        EXPECT_THAT(Texts(d.List()), ElementsAre("RB主连    rbZL", "RB2405    rb2405"));
        d.ClickButton(CSelectContractDlg::kIdAll);
        EXPECT_EQ(Texts(d.List()).size(), 4u);
        d.ClickButton(CSelectContractDlg::kIdAll); // 全部 stays checked
        EXPECT_EQ(d.IsDlgButtonChecked(CSelectContractDlg::kIdAll), ui::BST_CHECKED);
    });
}

TEST_F(SelectContractTest, ConfirmChoosesRemembersAndNothingChosenStaysOpen) {
    // This setting is global to the process, so the test puts it back to ENV_NONE at the end;
    // otherwise later tests would start in this environment.
    g_tradeEnv = ENV_REAL_SIM;
    {
        CSelectContractDlg dialog(CSelectContractDlg::kModeTrade, true);
        const int result = Run(dialog, [&](CSelectContractDlg& d) {
            EXPECT_EQ(d.GetWindowText(), u"交易合约选择"_s);
            EXPECT_FALSE(d.IsItemVisible(CSelectContractDlg::kIdDelivery));
            EXPECT_FALSE(d.IsItemVisible(CSelectContractDlg::kIdContinuous));
            // With nothing chosen, Confirm must leave the dialog open, as the next line checks.
            d.ClickButton(CSelectContractDlg::kIdConfirm);
            EXPECT_FALSE(d.HasEnded());
            SelectTree(d.Tree(), u"螺纹钢");
            d.List().SetCurSel(0); // RB主连
            d.ClickButton(CSelectContractDlg::kIdConfirm);
        });
        EXPECT_EQ(result, ui::IDOK);
        // Trading resolves the continuous row to its main contract: row 0 is RB主连, yet the result
        // is RB2405. The stored record keeps the row as it was picked.
        EXPECT_EQ(dialog.GetSelectedContract(), (ContractCodeName{"RB2405", "rb2405"}));
        EXPECT_EQ(ReadSelected().strCode, "RB主连    rbZL");
    }
    {
        // Reopened: the saved contract under "已选合约".
        CSelectContractDlg dialog(CSelectContractDlg::kModeQuote, false);
        dialog.SetInitialKey('M');
        Run(dialog, [&](CSelectContractDlg& d) {
            ui::HTREEITEM saved = d.Tree().GetRootItem();
            EXPECT_EQ(d.Tree().GetItemText(saved), u"已选合约"_s);
            EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetChildItem(saved)), u"螺纹钢"_s);
            EXPECT_THAT(Texts(d.List()), ElementsAre("RB主连    rbZL"));
            // The initial key reaches the search box some time after the dialog opens, in lower
            // case, hence the wait. The checks on the saved group stand before it because the
            // search then moves the tree to 豆粕.
            ASSERT_TRUE(ui::test::WaitUntil(
                [&] { return d.GetDlgItemText(CSelectContractDlg::kIdSearch) == u"m"_s; }));
            EXPECT_EQ(d.Tree().GetItemText(d.Tree().GetSelectedItem()), u"豆粕"_s);
        });
    }
    g_tradeEnv = ENV_NONE;
}

// The lookup works on a dialog that is const and was not opened. A dated code and a continuous
// alias both lead to the product's dated contracts in ascending order, without the alias itself;
// an unknown code gives an empty list.
TEST_F(SelectContractTest, ProductContractsOfAContractOrItsAlias) {
    const CSelectContractDlg dialog(CSelectContractDlg::kModePlain, false);
    EXPECT_THAT(dialog.GetProductContracts("rb2410"), ElementsAre("rb2405", "rb2410"));
    EXPECT_THAT(dialog.GetProductContracts("ruZL"), ElementsAre("ru2405", "ru2409", "ru2501"));
    EXPECT_THAT(dialog.GetProductContracts("zz01"), IsEmpty());
}

} // namespace
} // namespace quotes_test
