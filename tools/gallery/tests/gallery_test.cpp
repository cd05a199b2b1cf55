#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "platform/program_dir.h"
#include "tools/gallery/gallery_window.h"
#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

TEST(GalleryTest, ShowsEveryControlAndSavesItsScreenshot) {
    platform::SetProgramDirForTesting(SUITE_OUT_DIR);
    ui::test::EnsureApplication();
    GalleryDlg gallery;
    ASSERT_TRUE(gallery.CreateModeless());
    ui::test::ProcessEvents(50);
    const QImage shot = ui::Window_Grab(gallery);
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    const QString path = QString::fromUtf8(SUITE_OUT_DIR) + u"/gallery.png"_s;
    ASSERT_TRUE(shot.save(path));

    // The money curve's pen (red, 255) and the top bar's latched face are on the picture.
    QSet<QRgb> colours;
    for (int y = 440; y < 690; ++y) {
        for (int x = 320; x < 750; ++x)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_TRUE(colours.contains(qRgb(255, 0, 0) & 0xFFFFFF));
    EXPECT_EQ(shot.pixelColor(597, 12), QColor(255, 204, 153));
    EXPECT_FALSE(QImage(path).isNull());
}

} // namespace
