/*
 * Checks two window services against real objects: whether a handle counts as valid as its window
 * is created, destroyed, created again and finally goes out of scope, and how an owned bitmap is
 * drawn through a painter. The drawing test renders into an in-memory image and reads single
 * pixels back.
 */
#include "ui/window_services.h"

#include <QImage>
#include <QPainter>

#include "ui/wnd.h"
#include "ui_fixture.h"

namespace {

class WindowServicesTest : public UiTest {};

TEST_F(WindowServicesTest, AWindowIsValidFromCreationUntilDestroyed) {
    EXPECT_FALSE(UI_IsWindowValid(0));
    ui::Hwnd handle = 0;
    {
        ui::Wnd window;
        EXPECT_FALSE(UI_IsWindowValid(window.GetSafeHwnd())); // not created yet
        ASSERT_TRUE(window.Create({}, ui::WS_VISIBLE, QRect(0, 0, 20, 20), nullptr));
        handle = window.GetSafeHwnd();
        EXPECT_TRUE(UI_IsWindowValid(handle));
        window.DestroyWindow();
        EXPECT_FALSE(UI_IsWindowValid(handle));
        // One object can be created again after DestroyWindow, so the handle is read afresh
        // instead of reusing the earlier value.
        ASSERT_TRUE(window.Create({}, ui::WS_VISIBLE, QRect(0, 0, 20, 20), nullptr));
        handle = window.GetSafeHwnd();
        EXPECT_TRUE(UI_IsWindowValid(handle));
    }
    EXPECT_FALSE(UI_IsWindowValid(handle)); // the object itself is gone
}

TEST_F(WindowServicesTest, ABitmapsTopLeftPartIsDrawnOneToOneAndReleasedUnlessKept) {
    QImage source(8, 8, QImage::Format_RGB32);
    source.fill(Qt::red);
    for (int x = 0; x < 8; ++x)
        for (int y = 4; y < 8; ++y)
            source.setPixelColor(x, y, Qt::green); // the lower half is not asked for
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    auto bitmap = std::make_unique<QPixmap>(QPixmap::fromImage(source));
    {
        // The painter lives in its own scope so that painting on the image has ended before pixels
        // are read.
        QPainter dc(&target);
        // Columns 10 to 17 and rows 10 to 13 get painted, which makes (17,13) the last red pixel.
        // The true argument leaves the bitmap with the caller.
        UI_DrawBitmap(true, dc, bitmap, 10, 10, 8, 4);
        ASSERT_TRUE(bitmap);
        UI_DrawBitmap(false, dc, bitmap, 0, 0, 2, 2);
        EXPECT_FALSE(bitmap);
        UI_DrawBitmap(false, dc, bitmap, 5, 5, 2, 2); // nothing left to draw
    }
    EXPECT_EQ(target.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(17, 13), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(17, 14), QColor(Qt::white)); // only four rows
    EXPECT_EQ(target.pixelColor(18, 10), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));
}

} // namespace
