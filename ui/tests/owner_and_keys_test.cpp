#include <QWidget>

#include "ui/dialog.h"
#include "ui/wnd.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

constexpr DialogTemplate kMainTemplate{100, u"主窗口", QSize(400, 300)};
constexpr DialogTemplate kBoxTemplate{200, u"下单", QSize(120, 80)};

// A window that previews keys: it takes the keys in `takes` and records every key it saw.
class KeyProbe : public Wnd {
public:
    explicit KeyProbe(std::vector<int> takes) : takes_(std::move(takes)) {}
    std::vector<int> seen;

protected:
    bool PreTranslateKey(const KeyEvent& e) override {
        seen.push_back(e.virtualKey);
        return std::find(takes_.begin(), takes_.end(), e.virtualKey) != takes_.end();
    }

private:
    std::vector<int> takes_;
};

// The main window consumes every key, as the terminal's table does.
class MainProbe : public Dialog {
public:
    MainProbe() : Dialog(kMainTemplate) {}
    std::vector<int> seen;

protected:
    bool PreTranslateKey(const KeyEvent& e) override {
        seen.push_back(e.virtualKey);
        return true;
    }
};

class OwnerAndKeysTest : public UiTest {
protected:
    void TearDown() override { Dialog_SetMainWindow(nullptr); }
};

TEST_F(OwnerAndKeysTest, DialogsWithoutParentAreOwnedByTheMainWindow) {
    MainProbe main;
    main.CreateModeless();
    Dialog before(kBoxTemplate);
    before.CreateModeless();
    EXPECT_EQ(before.GetWidget()->parentWidget(), nullptr); // no main window yet: stands alone

    Dialog_SetMainWindow(&main);
    Dialog box(kBoxTemplate);
    box.CreateModeless();
    QWidget* host = box.GetWidget();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->parentWidget(), main.GetWidget());
    EXPECT_TRUE(host->isWindow()); // a window of its own above its owner, not a child control
    EXPECT_TRUE(host->isVisible());

    Dialog inner(kBoxTemplate, &box); // an explicit parent is kept
    inner.CreateModeless();
    EXPECT_EQ(inner.GetWidget()->parentWidget(), host);

    // The main window does not own itself, and a box ended and destroyed leaves it intact.
    EXPECT_EQ(main.GetWidget()->parentWidget(), nullptr);
    box.EndDialog(IDCANCEL);
    test::ProcessEvents(10);
    EXPECT_FALSE(box.IsWindow());
    EXPECT_TRUE(main.IsWindow());
}

TEST_F(OwnerAndKeysTest, OwnedBoxOutlivedByNothingWhenTheMainWindowGoesFirst) {
    auto main = std::make_unique<MainProbe>();
    main->CreateModeless();
    Dialog_SetMainWindow(main.get());
    Dialog box(kBoxTemplate);
    box.CreateModeless();
    ASSERT_TRUE(box.IsWindow());
    main.reset(); // takes the owned window with it
    EXPECT_FALSE(box.IsWindow());
}

// The focused control answers first; what it leaves reaches the main window's table, each key once.
TEST_F(OwnerAndKeysTest, FocusedWindowPreviewsKeysBeforeTheMainWindow) {
    MainProbe main;
    main.CreateModeless();
    main.EnableKeyPreview(true);
    KeyProbe chart({VK_UP, VK_DOWN});
    ASSERT_TRUE(chart.Create({}, WS_VISIBLE, QRect(10, 10, 200, 150), &main, 5001));
    chart.EnableKeyPreview(true);
    chart.GetWidget()->setFocusPolicy(Qt::StrongFocus);
    chart.SetFocus();

    const struct {
        int qtKey;
        int virtualKey;
        bool chartTakes;
    } cases[] = {
        {Qt::Key_Up, VK_UP, true},
        {Qt::Key_Down, VK_DOWN, true},
        {Qt::Key_F12, VK_F1 + 11, false},
        {Qt::Key_Escape, VK_ESCAPE, false},
    };
    for (const auto& c : cases) {
        chart.seen.clear();
        main.seen.clear();
        test::SendKey(chart, c.qtKey, {});
        EXPECT_EQ(chart.seen, std::vector<int>{c.virtualKey}) << c.virtualKey;
        EXPECT_EQ(main.seen, c.chartTakes ? std::vector<int>{} : std::vector<int>{c.virtualKey})
            << c.virtualKey;
    }
    chart.EnableKeyPreview(false);
    main.seen.clear();
    test::SendKey(chart, Qt::Key_Up, {});
    EXPECT_EQ(main.seen, std::vector<int>{VK_UP}); // without its preview the chart takes nothing
    main.EnableKeyPreview(false);
}

// Keys typed in an owned box stay with the box: the walk ends at the box's own window.
TEST_F(OwnerAndKeysTest, KeysInAnOwnedBoxNeverReachTheMainWindowsTable) {
    MainProbe main;
    main.CreateModeless();
    main.EnableKeyPreview(true);
    Dialog_SetMainWindow(&main);
    Dialog box(kBoxTemplate);
    box.CreateModeless();
    KeyProbe field({});
    ASSERT_TRUE(field.Create({}, WS_VISIBLE, QRect(5, 5, 60, 20), &box, 6001));
    field.EnableKeyPreview(true);
    field.GetWidget()->setFocusPolicy(Qt::StrongFocus);
    field.SetFocus();
    test::SendKey(field, Qt::Key_A, u"a"_s);
    EXPECT_EQ(field.seen, std::vector<int>{'A'});
    EXPECT_TRUE(main.seen.empty());
    main.EnableKeyPreview(false);
}

} // namespace
