/*
 * Opens the gallery's dialogs and its live menu, grabs them as images and saves these under
 * SUITE_OUT_DIR for a person to look at. The checks beside that are few: the window's size, some
 * colours, and how many menu levels open. The fixture sets the program folder and the application
 * once for the suite, before a window is created.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QWidget>
#include <vector>

#include "platform/program_dir.h"
#include "tools/gallery/gallery_window.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

QString OutPath(const QString& name) {
    return QString::fromUtf8(SUITE_OUT_DIR) + u"/"_s + name;
}

class GalleryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::SetProgramDirForTesting(SUITE_OUT_DIR);
        ui::test::EnsureApplication();
    }
};

TEST_F(GalleryTest, ShowsEveryControlAndSavesItsScreenshot) {
    GalleryDlg gallery;
    ASSERT_TRUE(gallery.CreateModeless());
    ui::test::ProcessEvents(50);
    const QImage shot = ui::Window_Grab(gallery);
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    const QString path = OutPath(u"gallery.png"_s);
    ASSERT_TRUE(shot.save(path));

    // The money curve's pen (red, 255) and the top bar's latched face are on the picture.
    QSet<QRgb> colours;
    // Collects the distinct colours of one region, so the test does not depend on where the curve
    // runs. Masking both sides drops the alpha byte before comparing.
    for (int y = 440; y < 690; ++y) {
        for (int x = 320; x < 750; ++x)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_TRUE(colours.contains(qRgb(255, 0, 0) & 0xFFFFFF));
    EXPECT_EQ(shot.pixelColor(597, 12), QColor(255, 204, 153));
    EXPECT_FALSE(QImage(path).isNull());
}

TEST_F(GalleryTest, TheDarkAndTheBeigeDialogAreSavedForAPersonToLookAt) {
    for (const auto scheme : {PaletteSampleDlg::Scheme::Dark, PaletteSampleDlg::Scheme::Beige}) {
        PaletteSampleDlg dialog(scheme);
        ASSERT_TRUE(dialog.CreateModeless());
        ui::test::ProcessEvents(20);
        const QImage shot = ui::Window_Grab(dialog);
        const bool dark = scheme == PaletteSampleDlg::Scheme::Dark;
        // The background is the palette's, away from every control.
        EXPECT_EQ(shot.pixelColor(295, 220), dark ? QColor(0, 0, 0) : QColor(236, 233, 216));
        ASSERT_TRUE(shot.save(OutPath(dark ? u"gallery_dark.png"_s : u"gallery_beige.png"_s)));
    }
}

TEST_F(GalleryTest, TheLiveOwnerDrawnMenuOpensItsSubMenuAndIsSaved) {
    GalleryDlg gallery;
    ASSERT_TRUE(gallery.CreateModeless());
    CMenuEx& menu = gallery.SampleMenu();
    QImage picture;
    int levels = 0;
    // Registered beforehand because TrackPopupMenu returns only once the menu is closed; the steps
    // here run while it is open. If they did not run, levels would stay 0 and picture null, and
    // the checks below would fail.
    ui::test::WhenPopupOpens([&] {
        QWidget* root = ui::test::ActivePopup();
        // The sub-menu item is the fourth: two items and a separator above it.
        const std::vector<QRect> rects = menu.ItemRects();
        ui::test::SendScreenMouse(ui::test::Mouse::Move, root->mapToGlobal(rects[3].center()));
        ui::test::WaitUntil([] { return ui::test::OpenPopupCount() == 2; });
        levels = ui::test::OpenPopupCount();
        QWidget* sub = ui::test::ActivePopup();
        const QRect both = root->geometry().united(sub->geometry());
        // The canvas covers both popups plus 8 pixels; drawing each at its offset plus 4 leaves a
        // white border of 4 on each side.
        picture = QImage(both.size() + QSize(8, 8), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter dc(&picture);
        dc.drawImage(root->geometry().topLeft() - both.topLeft() + QPoint(4, 4), root->grab().toImage());
        dc.drawImage(sub->geometry().topLeft() - both.topLeft() + QPoint(4, 4), sub->grab().toImage());
        dc.end();
        // One Escape for each open level. Nothing has been chosen, so the call below is expected
        // to return 0.
        ui::test::SendPopupKey(Qt::Key_Escape);
        ui::test::SendPopupKey(Qt::Key_Escape);
    });
    EXPECT_EQ(menu.TrackPopupMenu(ui::TPM_RETURNCMD, QPoint(200, 200), &gallery), 0);
    EXPECT_EQ(levels, 2);
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(picture.save(OutPath(u"gallery_menu.png"_s)));
}

} // namespace
