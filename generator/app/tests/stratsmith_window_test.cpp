// The generator's main window driven through its command message, over the shipped catalogue and
// indicator plug-ins, with the real translator, relay and g++ for the build.

#include <gtest/gtest.h>

#include "generator/app/func_param_dlg.h"
#include "generator/app/tests/generator_window_fixture.h"
#include "generator/panes/policy_info_dlg.h"
#include "generator/panes/policy_list_dlg.h"
#include "generator/panes/preview_condition_dlg.h"
#include "generator/panes/set_condition_dlg.h"
#include "platform/instance_lock.h"
#include "tools/testing/test_deadline.h"
#include "ui/text.h"

namespace {

using namespace generator_test;
using namespace std::chrono_literals;
using generator::AutoCreatIndicator;

const QString kChooseMa = kMaGroup + u'|' + kMa;
// The call of the indicator with the values the tests type into the parameter pane.
const QString kMaCall = kMa + QStringLiteral("(5,10,20,30,60)");

QStringList Items(ui::ComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.GetCount(); ++i)
        items << box.GetLBText(i);
    return items;
}

QStringList Texts(const std::vector<std::unique_ptr<ui::Button>>& boxes) {
    QStringList texts;
    for (const auto& box : boxes)
        texts << box->GetWindowText();
    return texts;
}

QStringList TreeTexts(ui::TreeCtrl& tree, ui::HTREEITEM parent = nullptr) {
    QStringList texts;
    for (ui::HTREEITEM item = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); item != nullptr;
         item = tree.GetNextSiblingItem(item))
        texts << tree.GetItemText(item);
    return texts;
}

class StratsmithWindowTest : public GeneratorWindowTest {
protected:
    // MA with the values 5, 10, 20, 30, 60 typed into the pane.
    void ChooseMa() {
        ASSERT_EQ(Command(kCmdChooseIndicator, kChooseMa), 0);
        CDlgFuncParam& pane = window_->FuncParam();
        ASSERT_EQ(pane.RowCount(), 5);
        const char* values[] = {"5", "10", "20", "30", "60"};
        for (int i = 0; i < 5; ++i)
            pane.ValueEdit(i)->SetWindowText(QString::fromLatin1(values[i]));
    }
    // Condition 1, the operator and condition 2 chosen as a person would.
    void Compose(const char16_t* one, const char16_t* word, const char16_t* two) {
        CDlgSetPolicyCondition& pane = window_->SetCondition();
        pane.Condition1Box().SetCurSel(Items(pane.Condition1Box()).indexOf(QString::fromUtf16(one)));
        pane.OperatorBox().SetCurSel(Items(pane.OperatorBox()).indexOf(QString::fromUtf16(word)));
        pane.OnCommand(CDlgSetPolicyCondition::kIdOperator, ui::CBN_SELCHANGE);
        if (two != nullptr) pane.Condition2Box().SetWindowText(QString::fromUtf16(two));
    }
    QStringList Model(const char* group) {
        QStringList keys;
        for (const auto& [key, entry] : *window_->Engine().GetConditions(group))
            keys << ui::Text_FromGbk(key);
        return keys;
    }
    QString Title() { return window_->GetWindowText(); }
};

TEST_F(StratsmithWindowTest, ChoosingAnIndicatorOffersANewStrategyThenFillsTheBoxesAndQuickSelections) {
    // Declined: nothing changes and the tree forgets the click, so the same item asks again.
    seam_.AnswerMessageBox(ui::IDCANCEL);
    CTreeCtrlSysPolicy& tree = window_->PolicyList().IndicatorTree();
    ui::HTREEITEM trend = nullptr;
    for (ui::HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemText(item) == kMaGroup) trend = item;
    ASSERT_NE(trend, nullptr);
    ui::HTREEITEM ma = nullptr;
    for (ui::HTREEITEM item = tree.GetChildItem(trend); item != nullptr; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemText(item) == kMa) ma = item;
    ASSERT_NE(ma, nullptr);
    tree.OnClickItem(ma);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("当前没有打开策略，是否要新建？")});
    EXPECT_EQ(window_->FuncParam().RowCount(), 0);

    AnswerName(QStringLiteral("双均线"));
    tree.OnClickItem(ma); // asks again, creates the strategy and takes the indicator
    EXPECT_EQ(window_->OpenName(), QStringLiteral("双均线"));
    EXPECT_TRUE(Title().endsWith(QStringLiteral("雀弓快捷组合策略生成器-u1 [双均线]")));
    EXPECT_EQ(TreeTexts(window_->PolicyList().StrategyTree()), QStringList{QStringLiteral("双均线(未编译)")});
    CDlgSetPolicyCondition& pane = window_->SetCondition();
    const QStringList outputs = {"MA1", "MA2", "MA3", "MA4", "MA5"}; // ASCII
    EXPECT_EQ(Items(pane.Condition1Box()).mid(0, 5), outputs);
    EXPECT_TRUE(Items(pane.Condition1Box()).contains(QStringLiteral("现价"))); // a main-chart indicator
    EXPECT_EQ(Items(pane.OperatorBox()),
              (Us({u"上穿", u"下穿", u">=", u"<=", u"=", u">", u"<", u"向上", u"向下"})));
    EXPECT_EQ(pane.Condition1(), QStringLiteral("MA1"));
    EXPECT_EQ(pane.Condition2(), QStringLiteral("MA1"));
    EXPECT_EQ(Texts(pane.LongSide()), (Us({u"MA1上穿MA2", u"MA2上穿MA3", u"现价上穿MA1"})));
    EXPECT_EQ(Texts(pane.ShortSide()), (Us({u"MA1下穿MA2", u"MA2下穿MA3", u"现价下穿MA1"})));
    CDlgFuncParam::Params params;
    window_->FuncParam().ReadParams(params);
    // The names of the plug-in, the values of the indicator's settings file.
    const CDlgFuncParam::Params defaults = {{"MA1", 5}, {"MA2", 10}, {"MA3", 20}, {"MA4", 30}, {"MA5", 60}};
    EXPECT_EQ(params, defaults);

    // Used once, it stands under "常用指标" and shows the same parameters from there.
    seam_.Clear();
    Command(kCmdAddOpenLong); // the same operand on both sides: refused, but the use counts
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("条件1和条件2不能重复。")});
    CDlgPolicyList& list = window_->PolicyList();
    EXPECT_EQ(TreeTexts(list.IndicatorTree(), list.CommonRoot()), QStringList{kMa});
    ASSERT_EQ(Command(kCmdChooseIndicator, QStringLiteral("常用指标|") + kMa), 0);
    CDlgFuncParam::Params again;
    window_->FuncParam().ReadParams(again);
    EXPECT_EQ(again, params);

    // An indicator the catalogue lacks: no rows, empty boxes.
    ASSERT_EQ(Command(kCmdChooseIndicator, kMaGroup + QStringLiteral("|无此指标")), 0);
    EXPECT_EQ(window_->FuncParam().RowCount(), 0);
    EXPECT_EQ(pane.Condition1Box().GetCount(), 0);
}

// Without a system menu the about box is a button of the command row.
TEST_F(StratsmithWindowTest, TheAboutButtonShowsTheAboutBox) {
    ASSERT_NE(window_->SetCondition().GetDlgItem(kCmdAbout), nullptr);
    EXPECT_EQ(window_->SetCondition().GetDlgItem(kCmdAbout)->GetWindowText(), QStringLiteral("关于"));
    seam_.Clear();
    EXPECT_EQ(Command(kCmdAbout), 0);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("Stratsmith\n版本 1.88")});
}

TEST_F(StratsmithWindowTest, ComposedAndQuickConditionsReachTheirListAndTheModelOnce) {
    NewStrategy(QStringLiteral("双均线"));
    ChooseMa();
    Compose(u"MA1", u"上穿", u"MA2");
    EXPECT_EQ(Command(kCmdAddOpenLong), 0);
    EXPECT_EQ(Command(kCmdAddOpenLong), 0); // a repeat is shown once
    const QString key = kMaCall + QStringLiteral(":MA1上穿MA2");
    EXPECT_EQ(window_->PreviewCondition().OpenLong().Entries(), QStringList{key});
    EXPECT_EQ(window_->PreviewCondition().OpenLong().GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Model(generator::kOpenLongGroup), QStringList{key});

    // A one-operand word leaves condition 2 out; a typed number is taken as it stands.
    Compose(u"MA1", u"向上", nullptr);
    EXPECT_FALSE(window_->SetCondition().IsCondition2Enabled());
    Command(kCmdAddOpenShort);
    Compose(u"MA1", u">=", u"20");
    Command(kCmdAddOpenShort);
    EXPECT_EQ(window_->PreviewCondition().OpenShort().Entries(),
              (QStringList{kMaCall + QStringLiteral(":MA1向上"), kMaCall + QStringLiteral(":MA1>=20")}));

    // The ticked quick selections: the short side goes to close long.
    window_->SetCondition().ShortSide()[0]->SetCheck(ui::BST_CHECKED);
    window_->SetCondition().ShortSide()[2]->SetCheck(ui::BST_CHECKED);
    Command(kCmdQuickCloseLong);
    EXPECT_EQ(Model(generator::kCloseLongGroup),
              (QStringList{kMaCall + QStringLiteral(":MA1下穿MA2"), kMaCall + QStringLiteral(":现价下穿MA1")}));

    // The list's own deletions reach the model.
    CListCtrlPopupMenu& shorts = window_->PreviewCondition().OpenShort();
    seam_.AnswerMenu(CListCtrlPopupMenu::kMenuDelete);
    shorts.OnRightClick(0, {});
    EXPECT_EQ(Model(generator::kOpenShortGroup), QStringList{kMaCall + QStringLiteral(":MA1>=20")});
    EXPECT_EQ(shorts.GetItemText(0, 0), QStringLiteral("1"));
    seam_.AnswerMenu(CListCtrlPopupMenu::kMenuDeleteAll);
    window_->PreviewCondition().CloseLong().OnRightClick(1, {});
    EXPECT_TRUE(Model(generator::kCloseLongGroup).isEmpty());
}

TEST_F(StratsmithWindowTest, SavingWritesTheSettingsRowAndCompilingBuildsAndMarksTheStrategy) {
    EXPECT_EQ(Command(kCmdSave), kCommandRefused);
    EXPECT_EQ(Command(kCmdSaveCompile), kCommandRefused);
    EXPECT_EQ(Command(kCmdPreview), kCommandRefused);
    EXPECT_EQ(seam_.MessageTexts(),
              (Us({u"请新建策略或载入策略!", u"请新建或打开策略!", u"请新建或打开策略!"})));

    NewStrategy(QStringLiteral("双均线"));
    ChooseMa();
    Compose(u"MA1", u"上穿", u"MA2");
    Command(kCmdAddOpenLong);
    Compose(u"MA1", u"下穿", u"MA2");
    Command(kCmdAddCloseLong);
    CDlgPolicyInfo& info = window_->PolicyInfo();
    info.SetContent(QStringLiteral("五日线穿十日线"));

    // Lots run 1 to 10000 and slippage 0 to 10000.
    const std::tuple<const char*, const char*, bool> ranges[] = {
        {"0", "1", false}, {"10001", "1", false}, {"2", "-1", false}, {"2", "10001", false}, {"x", "1", false},
        {"10000", "0", true}, {"3", "2", true}};
    for (const auto& [lots, slippage, accepted] : ranges) {
        SCOPED_TRACE(std::string(lots) + "/" + slippage);
        seam_.Clear();
        info.SetDlgItemText(CDlgPolicyInfo::kIdLots, QString::fromLatin1(lots));
        info.SetDlgItemText(CDlgPolicyInfo::kIdSlippage, QString::fromLatin1(slippage));
        EXPECT_EQ(Command(kCmdSave), accepted ? 0 : kCommandRefused);
        if (accepted) {
            EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("策略已保存。")});
        }
    }
    EXPECT_EQ(Rows(kStorePath, "select openCloseVol, addPrice, content, longBuyOption from ModalOption "
                               "where modalName='双均线'"),
              std::vector<std::string>{"3|2|五日线穿十日线|" + ui::Text_ToGbk(kMaCall) + ":MA1上穿MA2"});

    EXPECT_EQ(Command(kCmdPreview), kCommandRefused);
    EXPECT_EQ(seam_.MessageTexts().last(), QStringLiteral("策略修改后还没有编译,请编译再重试!"));
    seam_.Clear();
    EXPECT_EQ(Command(kCmdSaveCompile), 0);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("策略编译成功!")});
    EXPECT_EQ(TreeTexts(window_->PolicyList().StrategyTree()), QStringList{QStringLiteral("双均线(已编译)")});
    EXPECT_TRUE(window_->Engine().IsCompiled());
    std::string preview;
    bool rebuilt = false;
    window_->SetPreviewHandler([&](CStratsmithDlg&, const std::string& name, bool again) {
        preview = name;
        rebuilt = again;
    });
    EXPECT_EQ(Command(kCmdPreview), 0);
    EXPECT_EQ(preview, "双均线");
    EXPECT_TRUE(rebuilt);
    Command(kCmdPreview);
    EXPECT_FALSE(rebuilt); // only the first preview after a build reloads
}

TEST_F(StratsmithWindowTest, EqualOpenAndCloseOrNoConditionsAreNotGenerated) {
    NewStrategy(QStringLiteral("空策略"));
    seam_.Clear();
    Command(kCmdSaveCompile);
    ChooseMa();
    Compose(u"MA1", u"上穿", u"MA2");
    Command(kCmdAddOpenLong);
    Command(kCmdAddCloseLong);
    Command(kCmdSaveCompile);
    EXPECT_EQ(seam_.MessageTexts(), (Us({u"没有开平仓条件数据,请确认!", u"开仓区域和平仓区域的条件单相同,会导致开平仓错误,请确认!"})));
    EXPECT_EQ(TreeTexts(window_->PolicyList().StrategyTree()), QStringList{QStringLiteral("空策略(未编译)")});
}

TEST_F(StratsmithWindowTest, AProtectedStrategyOpensOnlyWithItsPasswordAndSwitchingSavesTheOpenOne) {
    NewStrategy(QStringLiteral("甲"));
    // Two different entries are refused in the dialog, two equal ones set the password.
    seam_.AnswerModal([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.GetWindowText(), QStringLiteral("设置密码"));
        dialog.SetDlgItemText(1034, QStringLiteral("abc"));
        dialog.SetDlgItemText(1033, QStringLiteral("abd"));
        dialog.ClickButton(ui::IDOK);
        EXPECT_FALSE(dialog.HasEnded());
        dialog.SetDlgItemText(1033, QStringLiteral("abc"));
        dialog.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(Command(kCmdPassword), 0);
    ChooseMa();
    Compose(u"MA1", u"上穿", u"MA2");
    Command(kCmdAddOpenLong);
    AnswerName(QStringLiteral("乙")); // the switch saves 甲 with its password
    EXPECT_EQ(Command(kCmdNewPolicy), 0);
    EXPECT_TRUE(window_->PreviewCondition().OpenLong().Entries().isEmpty());
    EXPECT_EQ(Rows(kStorePath, "select passWord='' or passWord='abc' from ModalOption where modalName='甲'"),
              std::vector<std::string>{"0"});

    // Cancelled: 乙 stays open as it was.
    seam_.Clear();
    EXPECT_EQ(Command(kCmdOpenPolicy, QStringLiteral("甲(未编译)")), kCommandRefused);
    EXPECT_EQ(window_->OpenName(), QStringLiteral("乙"));
    // A wrong password keeps asking, as often as the trader types; the right one opens.
    int tries = 0;
    seam_.AnswerModal([&tries](ui::Dialog& dialog) {
        for (const char* typed : {"x", "ab", "abc "}) {
            dialog.SetDlgItemText(1033, QString::fromLatin1(typed));
            dialog.ClickButton(ui::IDOK);
            tries += dialog.HasEnded() ? 0 : 1;
        }
        dialog.SetDlgItemText(1033, QStringLiteral("abc"));
        dialog.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    EXPECT_EQ(Command(kCmdOpenPolicy, QStringLiteral("甲(未编译)")), 0);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(seam_.MessageTexts().count(QStringLiteral("密码不正确！")), 3);
    EXPECT_TRUE(Title().endsWith(QStringLiteral("[甲]")));
    EXPECT_EQ(window_->PreviewCondition().OpenLong().Entries(), QStringList{kMaCall + QStringLiteral(":MA1上穿MA2")});
    EXPECT_EQ(Model(generator::kOpenLongGroup), window_->PreviewCondition().OpenLong().Entries());
    // The open one again, and an item without a name part: refused silently.
    seam_.Clear();
    EXPECT_EQ(Command(kCmdOpenPolicy, QStringLiteral("甲(未编译)")), kCommandRefused);
    EXPECT_EQ(Command(kCmdOpenPolicy, QStringLiteral("甲")), kCommandRefused);
    EXPECT_TRUE(seam_.Records().empty());

    // Both entries empty remove the password: the next open asks for none.
    seam_.AnswerModal([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.GetWindowText(), QStringLiteral("修改密码"));
        dialog.ClickButton(ui::IDOK);
        return ui::IDCANCEL;
    });
    Command(kCmdPassword);
    Command(kCmdSave);
    Command(kCmdOpenPolicy, QStringLiteral("乙(未编译)"));
    seam_.Clear();
    EXPECT_EQ(Command(kCmdOpenPolicy, QStringLiteral("甲(未编译)")), 0);
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Modal).empty());
}

TEST_F(StratsmithWindowTest, DeletingAnotherStrategyLeavesTheOpenOneAndADeletedOpenOneIsClosed) {
    NewStrategy(QStringLiteral("乙"));
    NewStrategy(QStringLiteral("甲"));
    ChooseMa();
    Compose(u"MA1", u"上穿", u"MA2");
    Command(kCmdAddOpenLong);
    const QStringList entries = window_->PreviewCondition().OpenLong().Entries();

    // Through the strategies tree: the item goes once the strategy is gone.
    CTreeCtrlMyPolicy& tree = window_->PolicyList().StrategyTree();
    ASSERT_EQ(TreeTexts(tree), (Us({u"乙(未编译)", u"甲(未编译)"})));
    seam_.Clear();
    seam_.AnswerMenu(CTreeCtrlMyPolicy::kMenuDelete);
    tree.OnRightClickItem(tree.GetRootItem(), {});
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("删除策略乙成功")});
    EXPECT_EQ(TreeTexts(tree), QStringList{QStringLiteral("甲(未编译)")});
    EXPECT_EQ(window_->PreviewCondition().OpenLong().Entries(), entries);
    EXPECT_EQ(Model(generator::kOpenLongGroup), entries);
    EXPECT_TRUE(Title().endsWith(QStringLiteral("[甲]")));

    // A strategy the store does not hold: the failure is told and nothing goes.
    seam_.Clear();
    EXPECT_EQ(Command(kCmdDeletePolicy, QStringLiteral("丙(未编译)")), kCommandRefused);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("删除策略丙失败")});

    // The open one: asked first; refused keeps it, confirmed closes it for good.
    seam_.Clear();
    seam_.AnswerMessageBox(ui::IDCANCEL);
    seam_.AnswerMenu(CTreeCtrlMyPolicy::kMenuDelete);
    tree.OnRightClickItem(tree.GetRootItem(), {});
    EXPECT_EQ(TreeTexts(tree), QStringList{QStringLiteral("甲(未编译)")});
    EXPECT_EQ(window_->OpenName(), QStringLiteral("甲"));
    seam_.Clear();
    EXPECT_EQ(Command(kCmdDeletePolicy, QStringLiteral("甲(未编译)")), 0);
    EXPECT_EQ(seam_.MessageTexts(), (Us({u"确定要删除正在编辑的策略吗?", u"删除策略甲成功"})));
    EXPECT_TRUE(window_->PreviewCondition().OpenLong().Entries().isEmpty());
    EXPECT_FALSE(Title().contains(u'['));
    EXPECT_EQ(Command(kCmdSave), kCommandRefused); // cannot be saved back
    EXPECT_TRUE(Rows(kStorePath, "select modalName from ModalOption").empty());
}

TEST_F(StratsmithWindowTest, AFollowingCloseListTakesItsSourcesEntriesIntoTheModelAndKeepsThemOnReopening) {
    NewStrategy(QStringLiteral("镜像"));
    ChooseMa();
    Compose(u"MA1", u"上穿", u"MA2");
    Command(kCmdAddOpenLong);
    Compose(u"MA1", u"下穿", u"MA2");
    Command(kCmdAddOpenShort);
    CDlgPreviewCondition& pane = window_->PreviewCondition();

    // Declined: the box is unticked again and the list stays open to edits.
    seam_.AnswerMessageBox(ui::IDCANCEL);
    pane.ClickButton(CDlgPreviewCondition::kIdCloseLongSame);
    EXPECT_FALSE(pane.GetCloseLongSame());
    EXPECT_FALSE(pane.CloseLong().IsReadOnly());

    const QString up = kMaCall + QStringLiteral(":MA1上穿MA2"), down = kMaCall + QStringLiteral(":MA1下穿MA2");
    seam_.Clear();
    pane.ClickButton(CDlgPreviewCondition::kIdCloseShortSame); // close short follows open long
    pane.ClickButton(CDlgPreviewCondition::kIdCloseLongSame);  // close long follows open short
    EXPECT_EQ(seam_.MessageTexts(), (Us({u"此操作将清除所有平空条件，是否要继续操作？",
                                                 u"此操作将清除所有平多条件，是否要继续操作？"})));
    EXPECT_EQ(pane.CloseShort().Entries(), QStringList{up});
    EXPECT_EQ(pane.CloseLong().Entries(), QStringList{down});
    EXPECT_TRUE(pane.CloseShort().IsReadOnly());
    EXPECT_EQ(Model(generator::kCloseShortGroup), QStringList{up});
    EXPECT_EQ(Model(generator::kCloseLongGroup), QStringList{down});
    // A locked list offers no menu.
    seam_.Clear();
    pane.CloseShort().OnRightClick(0, {});
    EXPECT_TRUE(seam_.RecordsOf(ui::SeamRecord::Kind::Menu).empty());

    // Later entries of the source follow too, into the list and the model.
    Compose(u"MA2", u"上穿", u"MA3");
    Command(kCmdAddOpenLong);
    const QString up2 = kMaCall + QStringLiteral(":MA2上穿MA3");
    EXPECT_EQ(pane.CloseShort().Entries(), (QStringList{up, up2}));
    EXPECT_EQ(Model(generator::kCloseShortGroup), (QStringList{up, up2}));

    // Saved and opened again: the boxes, the lists and the model come back.
    Command(kCmdSave);
    NewStrategy(QStringLiteral("另一个"));
    ASSERT_EQ(Command(kCmdOpenPolicy, QStringLiteral("镜像(未编译)")), 0);
    EXPECT_TRUE(pane.GetCloseShortSame());
    EXPECT_TRUE(pane.GetCloseLongSame());
    EXPECT_EQ(pane.CloseShort().Entries(), (QStringList{up, up2}));
    EXPECT_EQ(Model(generator::kCloseShortGroup), (QStringList{up, up2}));
    EXPECT_EQ(Rows(kStorePath, "select longSellSameFlag, shortSellSameFlag from ModalOption where modalName='镜像'"),
              std::vector<std::string>{"1|1"});
}

TEST_F(StratsmithWindowTest, BackTestAsksTheRunningDeskAndRecordsTellAMissingLibrary) {
    // A stand-in for the desk's instance lock: it hears the user and no second desk starts.
    std::unique_ptr<platform::InstanceLock> desk;
    std::string heard;
    std::mutex mutex;
    ASSERT_TRUE(suite_testing::WaitUntil(
        [&] {
            desk = platform::InstanceLock::Acquire("Assaydesk", [&](const std::string& user) {
                const std::lock_guard<std::mutex> guard(mutex);
                heard = user;
            });
            return desk != nullptr;
        },
        60s));
    EXPECT_EQ(Command(kCmdBacktest), 0);
    desk.reset(); // joins the listener
    EXPECT_EQ(heard, "u1");
    EXPECT_TRUE(seam_.MessageTexts().isEmpty());

    EXPECT_EQ(Command(kCmdRecords), 0);
    EXPECT_EQ(seam_.MessageTexts(), QStringList{QStringLiteral("Panekit.so 加载失败")});
}

} // namespace
