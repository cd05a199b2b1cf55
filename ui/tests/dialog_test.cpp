/*
 * Drives Dialog and its controls from a static table, without a person at the screen. OrderDlg
 * supplies the behaviour under test: its command map and its overrides of OnInitDialog and OnOK
 * raise counters or refuse input, and the tests read the outcome through the dialog's calls by id.
 * Modal runs go through a RecordingSeam, which must exist before DoModal; it plays a queued answer
 * in place of a user and keeps what was shown. Tests that run one dialog twice rely on the
 * counters and control texts carrying over between runs.
 */
#include <QDateTime>
#include <QPixmap>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/recording_seam.h"
#include "ui/tab_ctrl.h"
#include "ui/tree_ctrl.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// The ids count up by one from 1001, so IDC_SELL is 1006 and IDC_PLACE 1019. The two radio pairs
// must stay next to each other, because CheckRadioButton and GetCheckedRadioButton take a first
// and a last id and treat what lies between as the group.
enum : int {
    IDC_NAME = 1001,
    IDC_COUNT,
    IDC_LABEL,
    IDC_AGREE,
    IDC_BUY,
    IDC_SELL,
    IDC_FAST,
    IDC_SLOW,
    IDC_KIND,
    IDC_LIST,
    IDC_SPIN,
    IDC_TABS,
    IDC_TREE,
    IDC_DATE,
    IDC_GRID,
    IDC_PICTURE,
    IDC_REPORT,
    IDC_APPLY,
    IDC_PLACE,
};

// Rows place their control either by a grid cell such as {0, 1} or, with the cell left empty, by a
// fixed rectangle, as the picture and IDC_PLACE do. WS_GROUP on the first button of a pair starts
// a new radio group; without it on IDC_FAST the four radios would form one group. The false at the
// end of the IDC_APPLY row makes it start hidden, which two tests count on.
constexpr ControlSpec kControls[] = {
    {IDC_NAME, ControlKind::Edit, u"", {0, 1}},
    {IDC_COUNT, ControlKind::Edit, u"", {1, 1}, {}, ES_NUMBER},
    {IDC_LABEL, ControlKind::Static, u"合约", {0, 0}},
    {IDC_AGREE, ControlKind::Check, u"同意", {2, 0}},
    {IDC_BUY, ControlKind::Radio, u"买", {3, 0}, {}, WS_GROUP},
    {IDC_SELL, ControlKind::Radio, u"卖", {3, 1}},
    {IDC_FAST, ControlKind::Radio, u"快", {4, 0}, {}, WS_GROUP},
    {IDC_SLOW, ControlKind::Radio, u"慢", {4, 1}},
    {IDC_KIND, ControlKind::Combo, u"", {5, 0}, {}, CBS_SORT},
    {IDC_LIST, ControlKind::List, u"", {5, 1}},
    {IDC_SPIN, ControlKind::Spin, u"", {6, 0}},
    {IDC_TABS, ControlKind::Tab, u"", {6, 1}},
    {IDC_TREE, ControlKind::Tree, u"", {7, 0}},
    {IDC_DATE, ControlKind::DateTime, u"", {7, 1}},
    {IDC_GRID, ControlKind::Grid, u"", {8, 0, 1, 2}},
    {IDC_PICTURE, ControlKind::Picture, u"", {}, {10, 400, 40, 40}},
    {IDC_REPORT, ControlKind::ListCtrl, u"", {9, 0}},
    {IDC_APPLY, ControlKind::Button, u"应用", {10, 0}, {}, 0, false},
    {IDC_PLACE, ControlKind::Custom, u"", {}, {300, 400, 50, 20}},
    {IDOK, ControlKind::Button, u"确定", {11, 0}, {}, BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlKind::Button, u"取消", {11, 1}},
};

// The rectangles here are taken as pixels: IDC_PLACE comes back as 50 by 20. Only a template whose
// last flag is true has its numbers read as dialog units.
constexpr DialogTemplate kTemplate{4400, u"下单设置", {420, 520}, kControls};

// A dialog as the Parts write them: it fills its controls in OnInitDialog and checks its input
// when OK is pressed, refusing with a message box.
class OrderDlg : public Dialog {
public:
    // The handlers capture this, so the dialog has to stay at one address for as long as its
    // command map is used.
    explicit OrderDlg(Wnd* parent = nullptr) : Dialog(kTemplate, parent) {
        MapCommand(IDC_APPLY, BN_CLICKED, [this] { ++applied; });
        MapCommand(IDC_KIND, CBN_SELCHANGE, [this] { ++kindChanges; });
    }

    // Counts runs rather than objects: one dialog shown twice ends with 2.
    int inits = 0;
    int applied = 0;
    int kindChanges = 0;

protected:
    // Leaves IDC_COUNT empty on purpose for the modal test, where the first press of OK has to be
    // refused.
    bool OnInitDialog() override {
        ++inits;
        SetDlgItemText(IDC_NAME, u"螺纹钢"_s);
        return true;
    }
    // An empty or non-numeric count reads as 0, so the single comparison refuses those along with
    // zero and negative numbers. Returning before Dialog::OnOK is what keeps the dialog open; the
    // base call is what ends it with IDOK.
    void OnOK() override {
        if (GetDlgItemInt(IDC_COUNT) <= 0) {
            MessageBox(u"固定手数不能为0"_s);
            return;
        }
        Dialog::OnOK();
    }
};

class DialogTest : public UiTest {};

TEST_F(DialogTest, TableControlsAnswerTheCallsById) {
    OrderDlg dlg;
    EXPECT_EQ(dlg.GetWindowText(), u"下单设置"_s);
    EXPECT_NE(dlg.GetItem<Edit>(IDC_NAME), nullptr);
    EXPECT_NE(dlg.GetItem<GridCtrl>(IDC_GRID), nullptr);
    EXPECT_NE(dlg.GetItem<ListCtrl>(IDC_REPORT), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDC_PLACE), nullptr); // a custom window comes later
    EXPECT_EQ(dlg.GetDlgItem(9999), nullptr);

    dlg.SetDlgItemText(IDC_NAME, u"铜"_s);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_NAME), u"铜"_s);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_LABEL), u"合约"_s);

    // GetDlgItemInt reads the leading integer, as Windows does.
    struct IntCase {
        // One text with the number it must give and whether the call must report a number at all.
        // The flag is what tells a text without a number from a real 0.
        const char16_t* text;
        long long value;
        bool translated;
    };
    for (const IntCase& c : {IntCase{u"  42abc", 42, true}, IntCase{u"-7", -7, true},
                             IntCase{u"abc", 0, false}, IntCase{u"", 0, false}}) {
        dlg.SetDlgItemText(IDC_NAME, QString::fromUtf16(c.text));
        // Starts as the opposite of the expected answer, so a call that never wrote to the flag
        // would fail the check below.
        bool translated = !c.translated;
        EXPECT_EQ(dlg.GetDlgItemInt(IDC_NAME, &translated), c.value)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(translated, c.translated);
    }
    // The number goes in as plain decimal text, with no grouping or padding.
    dlg.SetDlgItemInt(IDC_COUNT, 15);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_COUNT), u"15"_s);

    dlg.CheckDlgButton(IDC_AGREE, BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_AGREE), BST_CHECKED);

    // Two radio groups, each exclusive on its own.
    dlg.CheckRadioButton(IDC_BUY, IDC_SELL, IDC_SELL);
    // Checking a button in the second group must leave the first group's choice alone, which the
    // two reads below confirm.
    dlg.CheckRadioButton(IDC_FAST, IDC_SLOW, IDC_FAST);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_BUY, IDC_SELL), IDC_SELL);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_FAST, IDC_SLOW), IDC_FAST);
    // Takes the path of a user's click instead of setting the state directly: Buy becomes checked,
    // Sell is released by its group, and Fast stays as it was.
    dlg.ClickButton(IDC_BUY);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_BUY, IDC_SELL), IDC_BUY);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_FAST, IDC_SLOW), IDC_FAST);

    dlg.EnableItem(IDC_NAME, false);
    EXPECT_FALSE(dlg.IsItemEnabled(IDC_NAME));
    EXPECT_FALSE(dlg.IsItemVisible(IDC_APPLY)); // hidden by its table entry
    dlg.ShowItem(IDC_APPLY, true);
    EXPECT_TRUE(dlg.IsItemVisible(IDC_APPLY));
    // The click travels as BN_CLICKED through the command map to the handler that raises applied.
    dlg.ClickButton(IDC_APPLY);
    EXPECT_EQ(dlg.applied, 1);
}

// The edit selection as Windows sets it: -1 as the end runs to the end of the text, -1 as the
// start takes the selection away with the caret where it ended, so typing goes on behind text
// just set ("h" then "si" is "hsi").
TEST_F(DialogTest, EditSelectionsAndTypingAfterTheCaret) {
    OrderDlg dlg;
    // GetItem gives a typed pointer, null when the id or the type does not fit; the table makes
    // IDC_NAME an Edit, so it can be dereferenced here.
    Edit& edit = *dlg.GetItem<Edit>(IDC_NAME);
    edit.SetWindowText(u"hsi2"_s);
    struct Case {
        int start, end;
        std::pair<int, int> selected;
    };
    // The order of the cases matters, since they share one edit. With four characters in it, {0,
    // -1} selects 0 to 4; {1, 3} then leaves the caret at 3, and that is why {-1, -1} gives an
    // empty selection at 3.
    for (const Case& c : {Case{0, -1, {0, 4}}, Case{1, 3, {1, 3}}, Case{-1, -1, {3, 3}}}) {
        edit.SetSel(c.start, c.end);
        EXPECT_EQ(edit.GetSel(), c.selected) << c.start << "," << c.end;
    }
    edit.SetWindowText(u"h"_s);
    edit.SetSel(0, -1);
    // Without this step the "h" would still be selected and the typed text would replace it,
    // leaving "si".
    edit.SetSel(-1, -1);
    test::TypeText(edit, u"si"_s);
    EXPECT_EQ(edit.GetWindowText(), u"hsi"_s);
}

TEST_F(DialogTest, SelectionsOfListsCombosTabsTreesAndPickers) {
    OrderDlg dlg;
    auto& combo = *dlg.GetItem<ComboBox>(IDC_KIND);
    combo.AddString(u"郑商所"_s);
    combo.AddString(u"大商所"_s);
    combo.AddString(u"上期所"_s);
    EXPECT_EQ(combo.GetCurSel(), -1); // nothing chosen until someone chooses
    combo.SetCurSel(1);
    // CBS_SORT decides which exchange stands at index 1, so the test compares the item's text with
    // the window text and does not name a string.
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), combo.GetWindowText());
    EXPECT_EQ(dlg.kindChanges, 0); // calls are not reported

    auto& list = *dlg.GetItem<ListBox>(IDC_LIST);
    // The searches below depend on these positions: three entries match "rb" at 0, 1 and 3, and
    // one that does not sits between them at 2.
    for (const char16_t* text : {u"rb2405", u"RB2410", u"cu2405", u"rb2501"})
        list.AddString(QString::fromUtf16(text));
    // Prefix search ignores case, starts after `start` and wraps round.
    EXPECT_EQ(list.FindString(-1, u"rb"_s), 0);
    // The item at `start` is looked at last, so starting from 0 finds "RB2410" at 1 although item
    // 0 matches too.
    EXPECT_EQ(list.FindString(0, u"rb"_s), 1);
    // Nothing follows item 3, so the search goes on from the top and finds item 0.
    EXPECT_EQ(list.FindString(3, u"rb"_s), 0);
    EXPECT_EQ(list.FindString(-1, u"al"_s), -1);
    // Searches like FindString and also selects the hit: from 1 it passes "cu2405" at 2 and stops
    // at 3.
    EXPECT_EQ(list.SelectString(1, u"rb"_s), 3);
    EXPECT_EQ(list.GetCurSel(), 3);
    list.SetItemData(2, 77);
    EXPECT_EQ(list.GetItemData(2), 77);

    auto& spin = *dlg.GetItem<SpinButton>(IDC_SPIN);
    spin.SetRange(1, 20);
    // A position outside the range is pulled to the nearer end, so 50 becomes 20.
    spin.SetPos(50);
    EXPECT_EQ(spin.GetPos(), 20);

    auto& tabs = *dlg.GetItem<TabCtrl>(IDC_TABS);
    tabs.InsertItem(0, u"持仓"_s);
    tabs.InsertItem(1, u"委托"_s);
    // SetCurSel returns the tab that was selected before. The 0 shows that the first tab inserted
    // became the selected one by itself.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(tabs.GetItemState(1), TCIS_BUTTONPRESSED);
    // -1 selects none, until a tab is selected again.
    EXPECT_EQ(tabs.SetCurSel(-1), 1);
    EXPECT_EQ(tabs.GetCurSel(), -1);
    EXPECT_EQ(tabs.GetItemState(1), 0u);
    // The earlier selection was none, so the call returns -1 although it succeeds; the result must
    // not be read as an error.
    EXPECT_EQ(tabs.SetCurSel(1), -1);
    EXPECT_EQ(tabs.GetItemState(1), TCIS_BUTTONPRESSED);

    auto& tree = *dlg.GetItem<TreeCtrl>(IDC_TREE);
    const HTREEITEM root = tree.InsertItem(u"指标"_s);
    const HTREEITEM child = tree.InsertItem(u"均线"_s, root);
    // The third argument names the sibling to insert behind, which puts this item after `child`
    // and not merely somewhere under the root.
    tree.InsertItem(u"布林"_s, root, child);
    EXPECT_EQ(tree.GetCount(), 3);
    // Walks from the root to its first child and one sibling on, so it checks the order as well as
    // the parent links.
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetChildItem(root))), u"布林"_s);
    EXPECT_EQ(tree.GetParentItem(child), root);
    tree.SelectItem(child);
    EXPECT_EQ(tree.GetSelectedItem(), child);

    auto& date = *dlg.GetItem<DateTimeCtrl>(IDC_DATE);
    date.SetTime(1483200000); // 2017-01-01 00:00 in UTC+8
    EXPECT_EQ(date.GetTime(), 1483200000);
    // The text is the local short date, with no leading zeros for month and day.
    EXPECT_EQ(date.GetWindowText(), u"2017/1/1"_s);

    QPixmap square(8, 8);
    square.fill(Qt::black);
    auto& picture = *dlg.GetItem<Picture>(IDC_PICTURE);
    picture.SetBitmap(square);
    EXPECT_EQ(picture.GetBitmap().size(), QSize(8, 8));
    // This overload takes a picture number instead of a pixmap and reports through its result
    // whether one was found.
    EXPECT_FALSE(picture.SetBitmap(123456)); // no such picture
}

TEST_F(DialogTest, ModalRunInitialisesChecksInputAndEndsWithOk) {
    RecordingSeam seam;
    OrderDlg dlg;
    // The answer runs inside DoModal, once the dialog has been initialised, and acts on it as a
    // user would.
    seam.AnswerModal([](Dialog& d) {
        // The refusal calls MessageBox, which the seam records without waiting for anybody.
        d.ClickButton(IDOK); // refused: the count is empty
        EXPECT_FALSE(d.HasEnded());
        d.SetDlgItemInt(IDC_COUNT, 3);
        d.ClickButton(IDOK);
        return IDCANCEL; // not used: the dialog ended itself
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.inits, 1);
    // Exactly one message: the second press finds a count of 3 and passes without a word.
    ASSERT_EQ(seam.MessageTexts(), QStringList{u"固定手数不能为0"_s});
    // The dialog's own record comes before that of the message box opened from inside it.
    EXPECT_EQ(seam.Records().front().kind, SeamRecord::Kind::Modal);
    EXPECT_EQ(seam.Records().front().caption, u"下单设置"_s);

    // Without an answer the run is cancelled; OnInitDialog runs again.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The answer above served one run only, so this run had none, yet it was still initialised in
    // full.
    EXPECT_EQ(dlg.inits, 2);
}

TEST_F(DialogTest, EnterEscapeAndTheCloseBoxRouteToOkAndCancel) {
    RecordingSeam seam;
    OrderDlg dlg;
    seam.AnswerModal([](Dialog& d) {
        // OnOK would refuse an empty count, and Enter could then not end the dialog.
        d.SetDlgItemInt(IDC_COUNT, 1);
        // With the focus in an edit, Enter has no button of its own to press and must fall to the
        // default button, OK.
        d.GotoDlgCtrl(IDC_NAME);
        KeyEvent enter;
        enter.virtualKey = VK_RETURN;
        d.HandleKeyDown(enter);
        // The 0 is not what DoModal returns, because Enter has already ended the dialog with IDOK.
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);

    seam.AnswerModal([](Dialog& d) {
        KeyEvent escape;
        escape.virtualKey = VK_ESCAPE;
        d.HandleKeyDown(escape);
        return 0;
    });
    // The same object runs again with its count still filled in; Escape gives IDCANCEL regardless
    // of the input.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ModelessDialogClosesByItsCloseBox) {
    OrderDlg dlg;
    // Returns at once instead of waiting for the dialog to end, with OnInitDialog already run.
    ASSERT_TRUE(dlg.CreateModeless());
    EXPECT_FALSE(dlg.IsModal());
    EXPECT_EQ(dlg.inits, 1);
    // Closing follows the cancel route: the dialog is marked as ended and hidden, while the object
    // lives on and can still be asked for its result.
    SendMessage(&dlg, kWmClose);
    EXPECT_TRUE(dlg.HasEnded());
    EXPECT_EQ(dlg.GetResult(), IDCANCEL);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(DialogTest, SubclassingPutsTheDialogsOwnClassesInPlace) {
    // A button class of the dialog's own that counts its clicks, and a custom window.
    class CountingButton : public Button {
    public:
        int attached = 0;

    protected:
        // Called when the object takes over a control, which makes it the place for set-up that
        // needs the window to be there.
        void PreSubclassWindow() override { ++attached; }
    };
    OrderDlg dlg;
    // Declared after the dialog, the two windows are destroyed before it, as C++ destroys locals
    // in reverse order.
    CountingButton apply;
    Wnd custom;
    // The new object takes over the control's place under its id, together with its caption, and
    // GetDlgItem returns it from then on.
    ASSERT_TRUE(dlg.SubclassDlgItem(IDC_APPLY, apply));
    EXPECT_EQ(apply.attached, 1);
    EXPECT_EQ(dlg.GetDlgItem(IDC_APPLY), &apply);
    EXPECT_EQ(apply.GetWindowText(), u"应用"_s);
    dlg.ShowItem(IDC_APPLY, true);
    apply.Click();
    EXPECT_EQ(dlg.applied, 1); // the click still reaches the dialog's command map

    // IDC_PLACE had no window until now; the call gives `custom` the rectangle reserved in the
    // table.
    ASSERT_TRUE(dlg.SubclassDlgItem(IDC_PLACE, custom));
    EXPECT_EQ(dlg.GetDlgItem(IDC_PLACE), &custom);
    EXPECT_EQ(custom.GetRectInParent(), QRect(300, 400, 50, 20));
    EXPECT_FALSE(dlg.SubclassDlgItem(IDC_NAME, apply)); // a button class cannot take an edit
}

TEST_F(DialogTest, TimersByIdReachOnTimerUntilKilled) {
    class TimedDlg : public OrderDlg {
    public:
        int ticks = 0;

    protected:
        void OnTimer(int id) override {
            // The id is tested first, so ticks of other timers are not counted. The timer is
            // killed from inside its own third tick, which has to work without a fourth following.
            if (id == 7 && ++ticks == 3) KillTimer(7);
        }
    };
    TimedDlg dlg;
    dlg.SetTimer(7, 5);
    int once = 0;
    // A timer set with a callback reports to that callback, while the one above without it goes to
    // OnTimer.
    dlg.SetTimer(1, 5, [&] {
        ++once;
        dlg.KillTimer(1);
    });
    ASSERT_TRUE(test::WaitUntil([&] { return dlg.ticks == 3 && once == 1; }));
    // Gives a timer that survived its kill time to fire again; the counts below must not have
    // moved.
    test::ProcessEvents(30);
    EXPECT_EQ(dlg.ticks, 3);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(dlg.HasTimer(7));
}

TEST_F(DialogTest, DialogUnitsFollowTheOneRule) {
    constexpr ControlSpec controls[] = {{IDC_NAME, ControlKind::Edit, u"", {}, {10, 8, 40, 12}}};
    // The final true switches the template to dialog units.
    const DialogTemplate tpl{1, u"", {100, 80}, controls, true};
    Dialog dlg(tpl);
    // Across, a unit is 1.5 pixels, so 10 gives 15 and 40 gives 60. Down, it is 13/8 of a pixel,
    // so 8 gives 13 and 12 gives 19.5, rounded to 20. The client area follows the same rule: 100
    // by 80 becomes 150 by 130.
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->GetRectInParent(), QRect(15, 13, 60, 20));
    EXPECT_EQ(dlg.GetClientRect().size(), QSize(150, 130));
}

} // namespace
