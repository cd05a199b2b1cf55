/*
 * Tests the dialog layer on one small order box made from a template: spin buttons and their
 * buddies, data exchange, control colours, palettes and the end of a modeless dialog. PriceBox
 * supplies the handlers, and the tests create it modeless, act on it through clicks, steps or
 * member calls, then read back control texts, geometry, palettes and its public fields. The first
 * two tests contrast a spin whose steps the dialog computes with one that writes integers itself.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <memory>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/recording_seam.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// IDC_OPEN and IDC_CLOSE must stay neighbours: Radio and CheckRadioButton are given them as the
// two ends of a range.
enum : int { IDC_PRICE = 6010, IDC_PRICE_SPIN, IDC_LOTS, IDC_LOTS_SPIN, IDC_CAPTION, IDC_OPEN, IDC_CLOSE };

// The order of the rows matters. UDS_AUTOBUDDY pairs a spin with the control just before it, so
// the lots spin must follow the lots edit. Its rectangle is empty because UDS_ALIGNRIGHT places it
// against that edit, and WS_GROUP marks where the radio group begins.
constexpr ControlSpec kOrderControls[] = {
    {IDC_CAPTION, ControlKind::Static, u"价格", {}, {10, 10, 40, 20}},
    {IDC_PRICE, ControlKind::Edit, u"3500.0", {}, {60, 10, 100, 22}},
    {IDC_PRICE_SPIN, ControlKind::Spin, u"", {}, {160, 10, 16, 22}},
    {IDC_LOTS, ControlKind::Edit, u"", {}, {60, 40, 100, 22}},
    {IDC_LOTS_SPIN, ControlKind::Spin, u"", {}, {}, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT},
    {IDC_OPEN, ControlKind::Radio, u"开仓", {}, {10, 70, 60, 20}, WS_GROUP},
    {IDC_CLOSE, ControlKind::Radio, u"平仓", {}, {80, 70, 60, 20}},
};
constexpr DialogTemplate kOrderTemplate{6000, u"下单", {260, 110}, kOrderControls};

// A box whose price spin steps a decimal price by one tick, as the order boxes do.
class PriceBox : public Dialog {
public:
    PriceBox() : Dialog(kOrderTemplate) {
        // The step comes from the edit's text, not from the spin's position, so a price typed by
        // hand is the next starting point. With "3500.0" and a delta of 1, 3500.0 + 1 * 0.2 is
        // written as "3500.2"; the single decimal also hides binary rounding.
        MapNotify(IDC_PRICE_SPIN, kUdnDeltaPos, [this](const SpinDelta& step) {
            const double price = GetDlgItemText(IDC_PRICE).toDouble();
            SetDlgItemText(IDC_PRICE, QString::number(price + step.delta * tick, 'f', 1));
            return 0;
        });
    }
    bool OnInitDialog() override {
        auto& price = *GetItem<SpinButton>(IDC_PRICE_SPIN);
        price.SetBuddy(GetDlgItem(IDC_PRICE));
        price.SetRange(0, 0); // the price spin has no range of its own
        GetItem<SpinButton>(IDC_LOTS_SPIN)->SetRange(1, 10000);
        return true;
    }
    // The order is part of the behaviour: a field that fails to convert ends the exchange, leaving
    // later members untouched while earlier ones are already stored.
    void DoDataExchange(DataExchange& dx) override {
        dx.Double(IDC_PRICE, price, 1);
        dx.Int(IDC_LOTS, lots);
        dx.Radio(IDC_OPEN, IDC_CLOSE, direction);
    }
    // The empty answer for other kinds leaves their default colours, which the colour test checks
    // on the edit.
    CtlColors OnCtlColor(Wnd& control, CtlColorKind kind) override {
        if (kind == CtlColorKind::Static) return {Rgb(0, 0, 255), Rgb(193, 193, 193)};
        if (kind == CtlColorKind::Dialog) return {CLR_DEFAULT, Rgb(236, 233, 216)};
        (void)control;
        return {};
    }
    void PostNcDestroy() override {
        // Counted ahead of the base call, and no member is used after it: the owner's callback in
        // the last test expects a count of 1 and then deletes the box.
        ++destroyed;
        Dialog::PostNcDestroy();
    }
    double tick = 0.2;
    double price = 0;
    int lots = 0;
    // -1 means no radio button is chosen; otherwise it is the position in the group, 0 for
    // IDC_OPEN and 1 for IDC_CLOSE.
    int direction = -1;
    int destroyed = 0;
};

class DialogConventionsTest : public UiTest {};

TEST_F(DialogConventionsTest, PriceSpinStepsItsBuddyByOneTickAndIsNeverDisabled) {
    PriceBox box;
    ASSERT_TRUE(box.CreateModeless());
    auto& spin = *box.GetItem<SpinButton>(IDC_PRICE_SPIN);
    EXPECT_EQ(spin.GetBuddy(), box.GetDlgItem(IDC_PRICE));
    QWidget* arrows = spin.GetWidget();
    // Three pixels from the top and bottom edges, so each click lands on the intended arrow.
    const QPoint up(arrows->width() / 2, 3);
    const QPoint down(arrows->width() / 2, arrows->height() - 3);
    test::Click(spin, up);
    EXPECT_EQ(box.GetDlgItemText(IDC_PRICE), u"3500.2"_s);
    test::Click(spin, down);
    test::Click(spin, down);
    EXPECT_EQ(box.GetDlgItemText(IDC_PRICE), u"3499.8"_s);
    // The range is 0..0 and the position at its minimum: both arrows still work.
    EXPECT_TRUE(spin.IsWindowEnabled());
    for (QWidget* arrow : arrows->findChildren<QWidget*>())
        EXPECT_TRUE(arrow->isEnabled());
}

TEST_F(DialogConventionsTest, IntegerSpinWritesIntoItsAutoBuddyAndStopsAtTheRangeEnds) {
    PriceBox box;
    ASSERT_TRUE(box.CreateModeless());
    auto& spin = *box.GetItem<SpinButton>(IDC_LOTS_SPIN);
    EXPECT_EQ(spin.GetBuddy(), box.GetDlgItem(IDC_LOTS));
    // It sits at the right edge of the field, which gave up that room.
    EXPECT_EQ(spin.GetRectInParent(), QRect(144, 40, 16, 22));
    EXPECT_EQ(box.GetDlgItem(IDC_LOTS)->GetRectInParent(), QRect(60, 40, 84, 22));
    EXPECT_EQ(box.GetDlgItemText(IDC_LOTS), u"1"_s);
    spin.Step(1);
    spin.Step(1);
    EXPECT_EQ(box.GetDlgItemText(IDC_LOTS), u"3"_s);
    box.SetDlgItemText(IDC_LOTS, u"10000"_s); // typed by hand
    // The spin has to take up the typed 10000 first; stepping from its former position 3 would
    // give 4. At the upper end of the range the step up changes nothing, and the step down gives
    // 9999.
    spin.Step(1);
    EXPECT_EQ(spin.GetPos(), 10000);
    spin.Step(-1);
    EXPECT_EQ(box.GetDlgItemText(IDC_LOTS), u"9999"_s);
}

TEST_F(DialogConventionsTest, UpdateDataExchangesBothWaysAndStopsAtATextThatIsNoNumber) {
    // Has to be in place before the failing UpdateData, whose message box would otherwise wait for
    // a person.
    RecordingSeam seam;
    PriceBox box;
    ASSERT_TRUE(box.CreateModeless());
    box.price = 3612.4;
    box.lots = 5;
    box.direction = 1;
    ASSERT_TRUE(box.UpdateData(false));
    EXPECT_EQ(box.GetDlgItemText(IDC_PRICE), u"3612.4"_s);
    EXPECT_EQ(box.GetDlgItemText(IDC_LOTS), u"5"_s);
    EXPECT_EQ(box.IsDlgButtonChecked(IDC_CLOSE), BST_CHECKED);

    box.SetDlgItemText(IDC_PRICE, u"3600"_s);
    box.SetDlgItemText(IDC_LOTS, u"三手"_s);
    // Makes the buttons differ from the member: had the exchange gone on past the lots, direction
    // would become 0 instead of staying 1.
    box.CheckRadioButton(IDC_OPEN, IDC_CLOSE, IDC_OPEN);
    EXPECT_FALSE(box.UpdateData(true));
    EXPECT_DOUBLE_EQ(box.price, 3600);
    EXPECT_EQ(box.lots, 5);      // not converted: kept
    EXPECT_EQ(box.direction, 1); // after the failure: not read
    EXPECT_EQ(seam.MessageTexts(), QStringList{u"请输入一个整数。"_s});
    EXPECT_EQ(seam.Records()[0].caption, u"温馨提示"_s);
}

TEST_F(DialogConventionsTest, CtlColorAnswersColourTheDialogAndItsStatics) {
    PriceBox box;
    ASSERT_TRUE(box.CreateModeless());
    const QWidget* label = box.GetDlgItem(IDC_CAPTION)->GetWidget();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(193, 193, 193));
    // Without this flag Qt does not fill a plain child label with its Window colour, so the
    // palette entry alone would not show.
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(box.GetWidget()->palette().color(QPalette::Window), QColor(236, 233, 216));
    // The edit kept the default field colours.
    const QWidget* edit = box.GetDlgItem(IDC_PRICE)->GetWidget();
    EXPECT_NE(edit->palette().color(QPalette::Base), QColor(193, 193, 193));
}

TEST_F(DialogConventionsTest, APaletteSetOnceColoursEveryControlInside) {
    PriceBox box;
    // Set before the window exists, so this also checks that controls created later take the
    // palette up.
    box.SetWindowPalette(Palette_Dark());
    ASSERT_TRUE(box.CreateModeless());
    const QWidget* edit = box.GetDlgItem(IDC_PRICE)->GetWidget();
    EXPECT_EQ(edit->palette().color(QPalette::Base), Color_FromRef(Palette_Dark().fieldBackground));
    EXPECT_EQ(edit->palette().color(QPalette::Text), Color_FromRef(Palette_Dark().fieldText));
}

TEST_F(DialogConventionsTest, AnEndedModelessDialogIsDestroyedAfterItsHandlerAndTellsItsOwner) {
    auto box = std::make_unique<PriceBox>();
    bool released = false;
    ASSERT_TRUE(box->CreateModeless([&] {
        released = true;
        EXPECT_FALSE(box->IsWindow());
        EXPECT_EQ(box->destroyed, 1);
        // Comes last because the checks above still read the box.
        box.reset(); // the owner lets it go inside the call
    }));
    ASSERT_TRUE(box->IsWindowVisible());
    box->ClickButton(IDCANCEL); // as the close box
    ASSERT_NE(box, nullptr);    // still there while its own handler runs
    EXPECT_TRUE(box->IsWindow());
    // The destruction is left to the event loop, so events must run before the callback is
    // reached.
    ASSERT_TRUE(test::WaitUntil([&] { return released; }));
    EXPECT_EQ(box, nullptr);
}

} // namespace
