/*
 * Drives real windows with synthetic mouse and key input and checks what reaches the window's
 * handlers and what state the underlying Qt widget ends up in. Most tests create a probe that logs
 * its events as short strings, send input through the test helpers, and then compare the log, the
 * widget or a grabbed image. Creation itself can log events such as a size change, so tests that
 * compare the whole log clear it first.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "ui/controls.h"
#include "ui/snapshot.h"
#include "ui/wnd.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// A window that paints itself and keeps the events it got.
class Probe : public Wnd {
public:
    // Entries stand in order of arrival, so back() is the latest event.
    std::vector<QString> events;
    // Becomes the return value of the click handler; the default false reports the click as not
    // handled.
    bool swallowClicks = false;

protected:
    void OnPaint(QPainter& dc) override { dc.fillRect(GetClientRect(), Qt::blue); }
    bool OnLButtonDown(const MouseEvent& e) override {
        events.push_back(u"down %1,%2"_s.arg(e.point.x()).arg(e.point.y()));
        return swallowClicks;
    }
    // Asks for a hover after 20 ms of rest, but only when no request is pending, so a stream of
    // moves does not pile up requests. Moves themselves are not logged.
    bool OnMouseMove(const MouseEvent&) override {
        if (!IsTrackingMouse()) TrackMouseHover(20);
        return false;
    }
    void OnMouseHover(const MouseEvent&) override { events.push_back(u"hover"_s); }
    void OnMouseLeave() override { events.push_back(u"leave"_s); }
    // Logs each previewed key and claims only X. Returning true keeps the key from the focused
    // control.
    bool PreTranslateKey(const KeyEvent& e) override {
        events.push_back(u"key %1"_s.arg(e.virtualKey));
        return e.virtualKey == 'X';
    }
    void OnSize(int type, int cx, int cy) override {
        events.push_back(u"size %1 %2x%3"_s.arg(type).arg(cx).arg(cy));
    }
};

class WndTest : public UiTest {};

TEST_F(WndTest, PaintsItselfAndSavesAsPng) {
    Probe probe;
    ASSERT_TRUE(probe.Create({}, WS_VISIBLE, QRect(0, 0, 40, 30), nullptr));
    // The window has no child and fills its client area, so the centre pixel proves that OnPaint
    // ran.
    const QImage image = Window_Grab(probe);
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::blue));
    const QString path = QString::fromUtf8(SUITE_OUT_DIR) + u"/wnd_test.png"_s;
    ASSERT_TRUE(Window_SavePng(probe, path));
    EXPECT_EQ(QImage(path).size(), QSize(40, 30));
    // A window that was never created has nothing to grab, so saving must report failure.
    Wnd none;
    EXPECT_FALSE(Window_SavePng(none, path));
}

TEST_F(WndTest, ChildrenFindTheirParentAndClicksStayWithTheChild) {
    Probe parent;
    parent.Create({}, WS_VISIBLE, QRect(0, 0, 200, 100), nullptr);
    Probe child;
    ASSERT_TRUE(child.Create(u"edge"_s, WS_VISIBLE, QRect(50, 20, 40, 30), &parent, 1000));
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetDlgCtrlID(), 1000);
    EXPECT_EQ(child.GetWindowText(), u"edge"_s);
    // Drops whatever creation logged, so that the count of one below covers the click alone.
    child.events.clear();
    // The point is in the parent's coordinates: (60,30) less the child's origin (50,20) gives the
    // (10,10) expected below.
    test::Click(parent, QPoint(60, 30));
    ASSERT_EQ(child.events.size(), 1u);
    EXPECT_EQ(child.events[0], u"down 10,10"_s); // client coordinates of the child
    EXPECT_TRUE(std::none_of(parent.events.begin(), parent.events.end(),
                             [](const QString& e) { return e.startsWith(u"down"_s); }));
}

TEST_F(WndTest, HoverIsReportedOnceAfterTheRestAndLeaveEndsTheRequest) {
    Probe probe;
    probe.Create({}, WS_VISIBLE, QRect(0, 0, 50, 50), nullptr);
    probe.events.clear();
    test::SendMouse(probe, test::Mouse::Move, QPoint(5, 5));
    EXPECT_TRUE(probe.IsTrackingMouse());
    ASSERT_TRUE(test::WaitUntil([&] { return !probe.events.empty(); }));
    // Exactly one entry: the hover fired once, and delivering it also ended the tracking.
    EXPECT_EQ(probe.events, std::vector<QString>{u"hover"_s});
    EXPECT_FALSE(probe.IsTrackingMouse());
    // This move starts a second request, which the leave must cancel before its 20 ms are over.
    test::SendMouse(probe, test::Mouse::Move, QPoint(6, 6));
    test::Leave(probe);
    EXPECT_EQ(probe.events.back(), u"leave"_s);
    // 40 ms is twice the hover time, long enough for a request that was still alive to fire.
    test::ProcessEvents(40);
    EXPECT_EQ(probe.events.size(), 2u); // the leave ended the request: no late hover
}

TEST_F(WndTest, FramelessWindowIsDraggedByItsCaptionBand) {
    Probe window;
    window.Create({}, WS_VISIBLE, QRect(100, 100, 300, 200), nullptr);
    window.SetFrameless(true);
    window.SetCaptionBand(QRect(0, 0, 300, 30));
    // The start position is read back from the widget rather than assumed to be (100,100), and the
    // check below compares against it.
    const QPoint start = window.GetWidget()->pos();
    test::SendMouse(window, test::Mouse::LeftDown, QPoint(10, 10));
    // The move comes in screen terms: the pointer moved 40 right and 25 down.
    test::SendMouse(window, test::Mouse::Move, QPoint(50, 35));
    test::SendMouse(window, test::Mouse::LeftUp, QPoint(50, 35));
    EXPECT_EQ(window.GetWidget()->pos(), start + QPoint(40, 25));
    EXPECT_TRUE(std::none_of(window.events.begin(), window.events.end(),
                             [](const QString& e) { return e.startsWith(u"down"_s); })); // the band took it
    // Row 100 lies below the 30 pixel band, so this press reaches the window's own handler as an
    // ordinary click.
    test::SendMouse(window, test::Mouse::LeftDown, QPoint(10, 100));
    EXPECT_EQ(window.events.back(), u"down 10,100"_s);
}

TEST_F(WndTest, MaskFromABitmapCutsOutTheKeyColour) {
    Probe window;
    window.Create({}, 0, QRect(0, 0, 20, 20), nullptr);
    QImage shape(20, 20, QImage::Format_RGB32);
    shape.fill(qRgb(255, 0, 0));
    // The temporary painter is destroyed at the end of this statement, so the black square is
    // complete before the mask is built.
    QPainter(&shape).fillRect(QRect(5, 5, 10, 10), Qt::black);
    window.SetWindowMaskFromImage(shape, qRgb(255, 0, 0));
    // (7,7) lies in the black square and stays part of the window; (1,1) has the key colour and is
    // cut out.
    const QRegion mask = window.GetWidget()->mask();
    EXPECT_TRUE(mask.contains(QPoint(7, 7)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
}

TEST_F(WndTest, ShowWithoutActivatingAndKeyPreview) {
    Probe window;
    window.Create({}, 0, QRect(0, 0, 100, 60), nullptr);
    // The window was created without WS_VISIBLE. As on Windows, the result tells whether it was
    // visible before the call, hence false.
    EXPECT_FALSE(window.ShowWindow(SW_SHOWNOACTIVATE));
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_TRUE(window.GetWidget()->testAttribute(Qt::WA_ShowWithoutActivating));

    Edit edit;
    ASSERT_TRUE(edit.Create({}, WS_VISIBLE, QRect(0, 0, 80, 20), &window, 5));
    window.EnableKeyPreview(true);
    edit.SetFocus();
    // The preview sees this key too but returns false, so the edit still receives the letter.
    test::SendKey(edit, Qt::Key_A, u"a"_s);
    test::SendKey(edit, Qt::Key_X, u"x"_s); // swallowed by the window's preview
    EXPECT_EQ(edit.GetWindowText(), u"a"_s);
    // Qt::Key_X arrives as virtual key 88, the character code of 'X', which is what the probe
    // compares with.
    EXPECT_EQ(window.events.back(), u"key 88"_s);
    window.EnableKeyPreview(false);
}

// SW_SHOWNORMAL restores a minimised or maximised window, SW_SHOW keeps its state.
TEST_F(WndTest, ShowNormalRestoresAMinimisedWindow) {
    Probe window;
    window.Create({}, WS_VISIBLE, QRect(0, 0, 100, 60), nullptr);
    // Both states run through the same window; the restore at the end of each round gives the next
    // one a normal start.
    for (const int state : {SW_MINIMIZE, SW_SHOWMAXIMIZED}) {
        window.ShowWindow(state);
        window.ShowWindow(SW_SHOW);
        EXPECT_NE(window.GetWidget()->windowState(), Qt::WindowNoState) << state;
        window.ShowWindow(SW_SHOWNORMAL);
        EXPECT_EQ(window.GetWidget()->windowState(), Qt::WindowNoState) << state;
        EXPECT_TRUE(window.IsWindowVisible());
    }
}

TEST_F(WndTest, ToolTipShowsAfterItsDelay) {
    Probe window;
    window.Create({}, WS_VISIBLE, QRect(0, 0, 100, 60), nullptr);
    window.SetToolTip(u"进入产品官网"_s, 50);
    test::SendMouse(window, test::Mouse::Move, QPoint(10, 10));
    // Right after the move the 50 ms delay is still running, so no tip may be visible yet.
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(test::WaitUntil([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), u"进入产品官网"_s);
    // Qt's tooltip is shared by the whole application, so it is hidden here to keep it out of
    // later tests.
    QToolTip::hideText();
}

} // namespace
