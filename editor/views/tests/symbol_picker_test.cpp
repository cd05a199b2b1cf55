/*
 * Checks CEmotionWnd from its layout arithmetic up to a pick that reaches its owner. The geometry
 * functions are tested on plain numbers; the other tests load folders of bitmaps into a real
 * window, and the long one calls its mouse handlers directly. Steps in that test build on each
 * other: the current page and the column hovered last decide what the next expectation must be.
 */
#include "editor/views/symbol_picker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include "ui/snapshot.h"
#include "ui/testing.h"

using namespace Qt::StringLiterals;

namespace {

// The editing view as the picker sees it: it keeps the picks.
class Owner : public ui::Wnd {
public:
    Owner() {
        Create({}, ui::WS_VISIBLE, QRect(0, 0, 10, 10), nullptr);
        MapNotify(kSymbolPickerId, kSymbolPicked,
                  [this](const SymbolPickNotify& pick) { picks.push_back(pick); });
    }
    std::vector<SymbolPickNotify> picks;
};

// The grid has six columns of 30 pixels: slot 8 is column 2, row 1, hence kLeft + 75 and kTop +
// 45. Slots count within the current page, not over all images.
QPoint CellCentre(int slot) {
    return QPoint(CEmotionWnd::kLeft + (slot % 6) * 30 + 15, CEmotionWnd::kTop + (slot / 6) * 30 + 15);
}

ui::MouseEvent At(const QPoint& point) {
    ui::MouseEvent e;
    e.point = point;
    return e;
}

class SymbolPickerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ui::test::EnsureApplication(); }
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder;
        // anything left under that name is removed first.
        folder_ = QDir::temp().filePath(u"symbol-picker-%1"_s.arg(QCoreApplication::applicationPid()));
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        // 37 images are one more than the 36 cells of a page. Hues run up to 36 * 9 = 324, so each
        // image has its own colour.
        for (int i = 0; i < 37; ++i) {
            QImage image(i == 0 ? 10 : 20, i == 0 ? 40 : 20, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 9, 200, 230));
            // Two digits keep name order equal to number order, and zz_broken sorts behind them
            // all, at index 37.
            ASSERT_TRUE(image.save(QDir(folder_).filePath(u"s%1.bmp"_s.arg(i, 2, 10, QChar(u'0'))), "BMP"));
        }
        QFile broken(QDir(folder_).filePath(u"zz_broken.bmp"_s));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a bitmap");
    }
    void TearDown() override { QDir(folder_).removeRecursively(); }
    QString folder_;
};

TEST(SymbolPickerGeometry, FittingCellsAndPreviewSides) {
    EXPECT_EQ(CEmotionWnd::FitImage(QSize(10, 40), 30, 30), QSize(7, 27)); // 26 / 40 = 0.65
    EXPECT_EQ(CEmotionWnd::FitImage(QSize(20, 20), 30, 30), QSize(20, 20));
    EXPECT_EQ(CEmotionWnd::CellRect(0), QRect(QPoint(9, 25), QPoint(37, 53)));
    EXPECT_EQ(CEmotionWnd::CellRect(36 + 7), QRect(QPoint(39, 55), QPoint(67, 83)));
    // Each entry is the hovered column, the previous one and the expected side. Column 4 depends
    // on where the pointer came from: left after column 3, right after column 4 itself.
    const std::vector<std::tuple<int, int, PreviewSide>> sides = {
        {-1, 2, kPreviewNone}, {2, -1, kPreviewRight}, {5, 2, kPreviewLeft},
        {4, 3, kPreviewLeft},  {4, 4, kPreviewRight},  {0, 5, kPreviewRight},
    };
    for (const auto& [column, previous, side] : sides)
        EXPECT_EQ(CEmotionWnd::PreviewSideFor(column, previous), side) << column << " after " << previous;
}

TEST_F(SymbolPickerTest, PagesHoverAndPick) {
    Owner owner;
    CEmotionWnd picker;
    ASSERT_TRUE(picker.CreatePicker(&owner, kSymbolPickerId));
    EXPECT_FALSE(picker.IsWindowVisible());
    EXPECT_EQ(picker.LoadFolder(folder_, true), 38); // the unreadable file keeps its cell
    EXPECT_EQ(picker.PageCount(), 2);

    const auto press = [&](const QPoint& point) {
        picker.OnLButtonDown(At(point));
        picker.OnLButtonUp(At(point));
    };
    press(picker.ButtonRect(kPlacePrevPage).center());
    EXPECT_EQ(picker.CurrentPage(), 0); // nothing before the first page
    press(picker.ButtonRect(kPlaceNextPage).center());
    EXPECT_EQ(picker.CurrentPage(), 1);
    press(picker.ButtonRect(kPlaceNextPage).center());
    EXPECT_EQ(picker.CurrentPage(), 1); // nothing after the last
    int index = -1, column = -1;
    // Slot 1 of the second page is 36 + 1 = 37, the broken file, which still counts as an image.
    EXPECT_EQ(picker.HitTest(CellCentre(1), index, column), kPlaceImage);
    EXPECT_EQ(index, 37);
    EXPECT_EQ(picker.HitTest(CellCentre(2), index, column), kPlaceNone); // past the last image
    // Back on the first page, slot and image index are the same number, which the hover and pick
    // steps below rely on.
    press(picker.ButtonRect(kPlacePrevPage).center());
    EXPECT_EQ(picker.CurrentPage(), 0);

    picker.Toggle(100, 100);
    EXPECT_TRUE(picker.IsWindowVisible());
    picker.OnMouseMove(At(CellCentre(2)));
    EXPECT_EQ(picker.Preview(), kPreviewRight);
    picker.OnMouseMove(At(CellCentre(5)));
    EXPECT_EQ(picker.Preview(), kPreviewLeft);
    // Passing over column 3 first makes it the previous column. Slot 10 is then column 4 entered
    // from column 4, so the side flips.
    picker.OnMouseMove(At(CellCentre(3)));
    picker.OnMouseMove(At(CellCentre(4)));
    EXPECT_EQ(picker.Preview(), kPreviewLeft);
    picker.OnMouseMove(At(CellCentre(4 + 6)));
    EXPECT_EQ(picker.Preview(), kPreviewRight);
    // The preview box shows the hovered image (s10, drawn in its colour), framed in blue.
    QImage stored(1, 1, QImage::Format_RGB32);
    stored.fill(QColor::fromHsv(10 * 9, 200, 230));
    EXPECT_EQ(picker.Display().pixel(143, 69), stored.pixel(0, 0));
    EXPECT_EQ(picker.Display().pixel(99, 25), qRgb(0, 0, 255));

    const QString snapshots = QString::fromUtf8(SUITE_OUT_DIR) + u"/../snapshots"_s;
    QDir().mkpath(snapshots);
    picker.Invalidate();
    ui::test::ProcessEvents();
    EXPECT_TRUE(ui::Window_SavePng(picker, snapshots + u"/editor_symbol_picker.png"_s));

    // Pressed on one image, moved to another, released there: the second is picked.
    picker.OnLButtonDown(At(CellCentre(7)));
    picker.OnMouseMove(At(CellCentre(8)));
    picker.OnLButtonUp(At(CellCentre(8)));
    ASSERT_EQ(owner.picks.size(), 1u);
    EXPECT_EQ(owner.picks[0].id, kSymbolPickerId);
    EXPECT_EQ(owner.picks[0].fileName, L"s08.bmp");
    EXPECT_EQ(owner.picks[0].address, (u"file://"_s + QDir(folder_).filePath(u"s08.bmp"_s)).toStdWString());
    EXPECT_FALSE(picker.IsWindowVisible());
}

TEST_F(SymbolPickerTest, TheInstalledSymbols) {
    CEmotionWnd picker;
    ASSERT_TRUE(picker.CreatePicker(nullptr, kSymbolPickerId));
    const QDir installed(QString::fromUtf8(SUITE_OUT_DIR) + u"/resource/graphBmp"_s);
    const int files = static_cast<int>(installed.entryList({u"*.bmp"_s}, QDir::Files).size());
    // Without a single file the checks below would only compare zero with zero.
    ASSERT_GT(files, 0);
    EXPECT_EQ(picker.LoadFolder(installed.path(), false), files);
    // Rounds up: 36 files give 71 / 36 = 1 page, 37 give 72 / 36 = 2.
    EXPECT_EQ(picker.PageCount(), (files + 35) / 36);
    // A missing folder must also drop the images loaded before, not just return 0.
    EXPECT_EQ(picker.LoadFolder(QDir::temp().filePath(u"no-such-symbols"_s), false), 0);
    EXPECT_EQ(picker.PageCount(), 0);
}

} // namespace
