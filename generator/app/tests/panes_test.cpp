// The generator's small controls and dialogs on their own: the name rule, the parameter pane's
// rows and scrolling, the condition lists and the indicator tree's clicks, each reporting to a
// stand-in main window.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "generator/app/func_param_dlg.h"
#include "generator/app/generator_command.h"
#include "generator/app/new_policy_dlg.h"
#include "generator/app/policy_controls.h"
#include "generator/panes/policy_info_dlg.h"
#include "generator/panes/policy_list_dlg.h"
#include "generator/panes/set_condition_dlg.h"
#include "generator/app/tests/utf16_list.h"
#include "ui/recording_seam.h"
#include "ui/testing.h"

namespace {

using generator_test::Us;

// The main window's side of kGeneratorCommand: what came, answered with `answer`.
class CommandTarget : public ui::Dialog {
public:
    static constexpr ui::DialogTemplate kTemplate{1, u"", {400, 300}, {}};
    // The handler is mapped before CreateModeless, so the window never exists without it. It reads
    // `answer` when a command arrives, so a test can change the reply between two clicks.
    CommandTarget() : Dialog(kTemplate) {
        MapMessage(kGeneratorCommand, [this](std::intptr_t command, const QString& text) {
            received.emplace_back(static_cast<int>(command), text);
            return answer;
        });
        CreateModeless();
    }
    // Commands in order of arrival. Tests compare the whole vector or its size, so a command sent
    // twice or in the wrong order fails them.
    std::vector<std::pair<int, QString>> received;
    std::intptr_t answer = 0;
};

// The application must exist before `target_` is constructed, because that constructor creates a
// window. It is therefore made in SetUpTestSuite, which runs before the first fixture object;
// SetUp would be too late. `seam_` is declared first so that it is in place before the window and
// outlives it.
class PanesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    // The remembered click is static and outlasts a tree, so without this a leaf clicked in one
    // test could be swallowed in the next.
    void SetUp() override { CTreeCtrlSysPolicy::ForgetLastClick(); }
    ui::RecordingSeam seam_;
    CommandTarget target_;
};

TEST(NameRule, LettersDigitsUnderscoresAndChineseButNoLeadingDigitOrMarks) {
    // The pair "abc_1" and "1abc" shows that a digit is refused only in front. The brackets in the
    // last name are ASCII marks and spoil an otherwise valid Chinese name.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"abc_1", true}, {u"双均线", true}, {u"A", true},    {u"_x", true},    {u"1abc", false},
        {u"", false},     {u"a-b", false},  {u"a b", false}, {u"a.b", false}, {u"均线(5)", false}};
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(Fun_IsValidName(QString::fromUtf16(name)), valid) << QString::fromUtf16(name).toStdString();
}

TEST_F(PanesTest, TheNewStrategyDialogStaysOpenOnAnInvalidName) {
    CDlgNewPolicy dialog;
    QString name;
    // The answer runs inside DoModal. The first OK is refused because 9 is a digit; the second
    // passes because 九 is a Chinese character. The returned IDCANCEL is not the result, since the
    // dialog has by then ended itself with IDOK.
    seam_.AnswerModal([](ui::Dialog& d) {
        d.SetDlgItemText(CDlgNewPolicy::kIdName, QStringLiteral("9日线"));
        d.ClickButton(ui::IDOK);
        EXPECT_FALSE(d.HasEnded());
        d.SetDlgItemText(CDlgNewPolicy::kIdName, QStringLiteral("九日线"));
        d.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.GetName(), QStringLiteral("九日线"));
    // Exactly one message: the second OK must not raise another.
    EXPECT_EQ(seam_.MessageTexts(),
              QStringList{QStringLiteral("请检查策略名。策略名不允许出现英文特殊字符，也不允许第一个字符为数字。")});
}

TEST_F(PanesTest, EveryParameterRowCanBeScrolledToAndValuesReadAsTheirLeadingInteger) {
    CDlgFuncParam pane(&target_);
    // At 250 high the pane cannot show 25 rows, so the last ones are reachable only by scrolling.
    pane.MoveWindow(QRect(0, 0, 260, 250));
    CDlgFuncParam::Params params;
    for (int i = 0; i < 25; ++i)
        params.emplace_back(QStringLiteral("P%1").arg(i + 1), i);
    ASSERT_TRUE(pane.ShowParams(QStringLiteral("XA"), params));
    ASSERT_EQ(pane.RowCount(), 25);
    EXPECT_EQ(pane.Title(), QStringLiteral("XA参数设置："));
    // The last row's bottom is 25 x 24 + 60 = 660; the scroll range reaches it.
    EXPECT_GE(pane.Scroller().DisplaySize().height(), 660);
    // 10000 is far past the range, so the position has to be limited to the end. Taken as it
    // stands, it would push the last row above the pane, which the check on its top would catch.
    pane.Scroller().OnScroll(true, {ui::SB_THUMBTRACK, 10000});
    const QRect last = pane.ValueEdit(24)->GetRectInParent();
    EXPECT_LE(last.bottom(), pane.GetClientRect().bottom());
    EXPECT_GE(last.top(), 0);

    // Both rows are scrolled out of view here, and their values must still be read. "12ab" gives
    // 12, and "x", having no leading digits, gives 0.
    pane.ValueEdit(0)->SetWindowText(QStringLiteral("12ab"));
    pane.ValueEdit(1)->SetWindowText(QStringLiteral("x"));
    CDlgFuncParam::Params read;
    pane.ReadParams(read);
    EXPECT_EQ(read[0], std::make_pair(QStringLiteral("P1"), 12));
    EXPECT_EQ(read[1], std::make_pair(QStringLiteral("P2"), 0));

    // Another indicator replaces the rows from the top; one without parameters empties the pane.
    ASSERT_TRUE(pane.ShowParams(QStringLiteral("XC"), {{QStringLiteral("N"), 3}}));
    EXPECT_EQ(pane.RowCount(), 1);
    // The pane was still scrolled to its end, so a first row at kRowTop shows that the scroll
    // position went back to zero with the new rows.
    EXPECT_EQ(pane.ValueEdit(0)->GetRectInParent().top(), CDlgFuncParam::kRowTop);
    EXPECT_FALSE(pane.ShowParams(QStringLiteral("XD"), {}));
    EXPECT_EQ(pane.RowCount(), 0);
    EXPECT_TRUE(pane.Title().isEmpty());
}

TEST_F(PanesTest, AConditionListHoldsEachTextOnceNumbersFromOneAndReportsItsDeletions) {
    CListCtrlPopupMenu list;
    list.Create({}, ui::WS_VISIBLE, QRect(0, 0, 300, 200), &target_, 1035);
    list.InsertColumn(0, QStringLiteral("序号"));
    list.InsertColumn(1, QStringLiteral("条件"));
    list.SetTarget(&target_);
    list.SetKind(QStringLiteral("开多条件"));
    // The second "a" is dropped, which leaves "b" in row 1 for the deletion below.
    for (const char16_t* text : {u"a", u"b", u"a", u"c"})
        list.AddEntry(QString::fromUtf16(text));
    EXPECT_EQ(list.Entries(), (QStringList{"a", "b", "c"}));

    seam_.AnswerMenu(CListCtrlPopupMenu::kMenuDelete);
    list.OnRightClick(1, {});
    EXPECT_EQ(list.Entries(), (QStringList{"a", "c"}));
    // "c" was number 3 and moves up to 2, so the numbers stay without gaps after a deletion.
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("2"));
    EXPECT_TRUE(list.AddEntry(QStringLiteral("b"))); // deleted, so it can come back
    list.SetReadOnly(true);
    list.OnRightClick(0, {});
    // The count stays at the one menu of the deletion above: a read-only list opens none.
    // Read-only is then lifted so that row -1 alone is the reason for the next refusal.
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 1u);
    list.SetReadOnly(false);
    list.OnRightClick(-1, {}); // below the rows
    EXPECT_EQ(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).size(), 1u);

    list.DeleteAll();
    list.DeleteAll(); // an empty list still tells the window
    // A deletion carries the entry, a bar and the list's kind; clearing carries the kind alone.
    // Added entries are not reported.
    const std::vector<std::pair<int, QString>> expected = {{kCmdDeleteEntry, QStringLiteral("b|开多条件")},
                                                           {kCmdClearList, QStringLiteral("开多条件")},
                                                           {kCmdClearList, QStringLiteral("开多条件")}};
    EXPECT_EQ(target_.received, expected);
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(PanesTest, TheIndicatorTreeSendsALeafOnceUntilTheWindowRefusesIt) {
    CDlgPolicyList pane(&target_, &target_);
    std::vector<FormulaCategory> groups(6);
    const char* names[] = {"K线指标", "趋势指标", "摆动指标", "量仓指标", "下载的策略", "自编的策略"};
    for (int i = 0; i < 6; ++i) {
        groups[static_cast<std::size_t>(i)].name = names[i];
        FormulaInfo entry;
        entry.displayName = std::string("指标") + std::to_string(i);
        groups[static_cast<std::size_t>(i)].list.push_back(entry);
    }
    // Fewer than six groups: nothing.
    pane.FillIndicatorTree({groups.begin(), groups.begin() + 5}, {});
    EXPECT_EQ(pane.IndicatorTree().GetCount(), 0);
    pane.FillIndicatorTree(groups, {QStringLiteral("指标1")});
    CTreeCtrlSysPolicy& tree = pane.IndicatorTree();
    QStringList roots;
    for (ui::HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
        roots << tree.GetItemText(item);
    // Of the six groups only four become roots: the first appears as 常用指标, filled from the second
    // argument, and the last two are left out.
    EXPECT_EQ(roots, (Us({u"常用指标", u"趋势指标", u"摆动指标", u"量仓指标"})));

    const ui::HTREEITEM common = tree.GetRootItem();
    const ui::HTREEITEM trend = tree.GetNextSiblingItem(common);
    tree.OnClickItem(trend);   // a group
    tree.OnClickItem(nullptr); // empty space
    tree.OnClickItem(tree.GetChildItem(trend));
    tree.OnClickItem(tree.GetChildItem(common)); // the same text under another group
    // Four clicks give one command. The group and the empty space send nothing, and the last click
    // is dropped because the leaf's text is compared without its group.
    EXPECT_EQ(target_.received, (std::vector<std::pair<int, QString>>{{kCmdChooseIndicator, QStringLiteral("趋势指标|指标1")}}));
    target_.answer = kCommandRefused;
    tree.OnClickItem(tree.GetChildItem(tree.GetNextSiblingItem(trend)));
    tree.OnClickItem(tree.GetChildItem(tree.GetNextSiblingItem(trend))); // refused: asked again
    // One accepted click plus two refused ones make three: a refused leaf is not remembered.
    EXPECT_EQ(target_.received.size(), 3u);

    pane.RefreshCommonIndicators({QStringLiteral("指标3"), QStringLiteral("指标2")});
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(common)), QStringLiteral("指标3"));
    pane.FillMyStrategies({QStringLiteral("abc(未编译)"), QStringLiteral("abcd(未编译)")});
    // "abc" is also the start of "abcd", so the name has to match as a whole or both strategies
    // would be marked.
    pane.MarkCompiled(QStringLiteral("abc"));
    CTreeCtrlMyPolicy& mine = pane.StrategyTree();
    EXPECT_EQ(mine.GetItemText(mine.GetRootItem()), QStringLiteral("abc(已编译)"));
    EXPECT_EQ(mine.GetItemText(mine.GetNextSiblingItem(mine.GetRootItem())), QStringLiteral("abcd(未编译)"));
}

TEST_F(PanesTest, QuickSelectionsMakeRowsOfFiveAndButtonsOnlyForAGroupWithTexts) {
    CDlgSetPolicyCondition pane(&target_, &target_);
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("Q%1").arg(i);
    pane.BuildQuickSelections(eleven, {});
    ASSERT_EQ(pane.LongSide().size(), 11u);
    // Buttons fill rows of five, 25 apart: index 4 ends the first row, 5 starts the second, and 10
    // stands alone in the third, 2 x 25 = 50 lower.
    const auto top = [&](int i) { return pane.LongSide()[static_cast<std::size_t>(i)]->GetRectInParent().top(); };
    EXPECT_EQ(top(0), CDlgSetPolicyCondition::kQuickTop + 25);
    EXPECT_EQ(top(4), top(0));
    EXPECT_EQ(top(5), top(0) + 25);
    EXPECT_EQ(top(10), top(0) + 50);
    EXPECT_EQ(pane.LongSide()[0]->GetDlgCtrlID(), CDlgSetPolicyCondition::kFirstQuickId);
    QStringList others;
    for (const auto& control : pane.QuickControls())
        others << control->GetWindowText();
    // The empty short side still gets its frame but neither of its two buttons.
    EXPECT_EQ(others, (Us({u"加入开多条件", u"加入平空条件", u"开多平空条件快捷选择", u"开空平多条件快捷选择"})));

    // Clicks reach the boxes and buttons inside the group's frame, which is made after them.
    // A check box takes a click on its box or text: near its left edge.
    const auto clickOn = [&](ui::Wnd& control) {
        // The point is mapped into the pane and clicked there, not sent to the control directly,
        // so a frame lying over the control would take the click and fail the test.
        const QRect rect = control.GetWidget()->rect();
        ui::test::Click(pane, control.GetWidget()->mapTo(pane.GetWidget(), QPoint(rect.left() + 6, rect.center().y())));
    };
    clickOn(*pane.LongSide()[3]);
    EXPECT_EQ(pane.LongSide()[3]->GetCheck(), ui::BST_CHECKED);
    clickOn(*pane.LongSide()[7]);
    ui::Wnd* add = nullptr;
    for (const auto& control : pane.QuickControls())
        if (control->GetWindowText() == u"加入开多条件") add = control.get();
    ASSERT_NE(add, nullptr);
    clickOn(*add);
    // The command may arrive after the click returns, so the test waits up to five seconds for it.
    EXPECT_TRUE(ui::test::WaitUntil([&] { return !target_.received.empty(); }, 5000));
    QStringList ticked;
    pane.GetCheckedLongSide(ticked);
    EXPECT_EQ(ticked, (QStringList{"Q3", "Q7"}));

    // A missing list leaves the three boxes empty.
    pane.FillOperands({QStringLiteral("A")}, {}, {QStringLiteral("上穿")});
    EXPECT_EQ(pane.Condition1Box().GetCount(), 0);
    EXPECT_EQ(pane.OperatorBox().GetCount(), 0);
}

TEST_F(PanesTest, ACodeWhoseTextIsNoItemKeepsTheListsSelection) {
    CDlgPolicyInfo pane(&target_, &target_);
    pane.FillPriceTypes({QStringLiteral("对手价"), QStringLiteral("现价")}, QStringLiteral("现价"));
    EXPECT_EQ(pane.GetPriceType(), QStringLiteral("现价"));
    pane.SetPriceType({}); // a code without a text
    EXPECT_EQ(pane.GetPriceType(), QStringLiteral("现价"));
    // Unlike the price type above, a freshly filled list has no earlier selection to keep, so an
    // unknown text leaves nothing selected, not the first item.
    pane.FillPromptTypes({QStringLiteral("开仓不提示声音")}, QStringLiteral("没有"));
    EXPECT_TRUE(pane.GetPromptType().isEmpty());
}

} // namespace
