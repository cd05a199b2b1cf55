/*
 * Checks the layer beneath the dialogs: colours, fonts, text conversion, resources and sounds,
 * then lists, menus, the browser, the tray icon and frames with their child windows. LayerTest
 * points the program directory at the build's output before the first test, so resources are
 * looked up there. The font tests judge by pixels: they draw text into an image and look for
 * columns of ink, since names and sizes alone do not show whether glyphs touch. Window tests wait
 * on a condition wherever a result may arrive through the event queue.
 */
#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/program_dir.h"
#include "ui/browser.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/gdi.h"
#include "ui/frame.h"
#include "ui/list_ctrl.h"
#include "ui/menu.h"
#include "ui/resource.h"
#include "ui/sound.h"
#include "ui/text.h"
#include "ui/tray.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

// The text's baseline is at y = 30, which leaves room for descenders within the 40 rows. The
// painter has its own block so that it has finished with the image before the image is returned.
QImage Drawn(const QFont& font, const QString& text) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter dc(&image);
        dc.setFont(font);
        dc.setPen(Qt::black);
        dc.drawText(4, 30, text);
    }
    return image;
}

// Blank columns between the ink runs of `text` drawn in `font`; empty when two glyphs touch.
std::vector<int> InkGaps(const QFont& font, const QString& text) {
    const QImage image = Drawn(font, text);
    std::vector<int> starts, ends;
    bool inInk = false;
    // Goes one column past the image. That column never has ink, so a run reaching the right edge
    // is closed as well; the test of x in the inner loop keeps the pixel access in range.
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inInk) starts.push_back(x);
        if (!ink && inInk) ends.push_back(x);
        inInk = ink;
    }
    // Expects one run for each character. Touching glyphs give fewer runs, and a glyph with a
    // blank column inside gives more; in both cases the gaps could not be matched to characters.
    if (starts.size() != static_cast<size_t>(text.size())) return {};
    std::vector<int> gaps;
    // An end is the first blank column after a run, so the difference is the number of blank
    // columns: ink in 4 to 8 ends at 9, and a next start at 11 leaves a gap of 2. Gap i lies
    // between characters i and i + 1.
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        gaps.push_back(starts[i + 1] - ends[i]);
    return gaps;
}

class LayerTest : public UiTest {
protected:
    // A static function of this name hides the one in UiTest, so the base version has to be called
    // here; it goes first.
    static void SetUpTestSuite() {
        UiTest::SetUpTestSuite();
        platform::SetProgramDirForTesting(SUITE_OUT_DIR);
    }
};

TEST_F(LayerTest, ColorRefHoldsRedInTheLowByte) {
    struct Case {
        ColorRef ref;
        QColor color;
    };
    // Each value is checked in both directions. 65535 is 0xFFFF, red and green both full, hence
    // yellow; 15198183 is 0xE7E7E7, a grey with 231 in each part.
    for (const Case& c :
         {Case{255, QColor(255, 0, 0)}, Case{65280, QColor(0, 255, 0)}, Case{0xFF0000, QColor(0, 0, 255)},
          Case{65535, QColor(255, 255, 0)}, Case{15198183, QColor(231, 231, 231)}}) {
        EXPECT_EQ(Color_FromRef(c.ref), c.color) << c.ref;
        EXPECT_EQ(Color_ToRef(c.color), c.ref);
    }
    // Red 41 is 0x29 in the low byte, green 88 is 0x58 and blue 122 is 0x7A on top.
    EXPECT_EQ(Rgb(41, 88, 122), 0x7A5829u);
}

TEST_F(LayerTest, WindowsFacesMapOntoAnInstalledCjkFont) {
    for (const QString& face : {u"宋体"_s, u"黑体"_s, u"Microsoft Sans Serif"_s, u"MS Shell Dlg"_s}) {
        const QString family = Font_MapFace(face);
        EXPECT_NE(family, face);
        // QFontInfo tells what Qt really uses, so a family that is not installed would show up
        // under a substitute's name.
        EXPECT_TRUE(QFontInfo(QFont(family)).exactMatch() || QFontInfo(QFont(family)).family() == family)
            << family.toStdString();
    }
    // A face that is not one of the Windows ones passes through unchanged.
    EXPECT_EQ(Font_MapFace(u"DejaVu Sans"_s), u"DejaVu Sans"_s);
    // LOGFONT heights and point sizes at 96 dots per inch.
    LogFont lf;
    lf.height = 13;
    lf.faceName = u"宋体"_s;
    EXPECT_EQ(Font_FromLogFont(lf).pixelSize(), 13);
    // The sign is dropped for the pixel size: 13 gives 13 and -16 gives 16.
    lf.height = -16;
    lf.weight = kFontWeightBold;
    EXPECT_EQ(Font_FromLogFont(lf).pixelSize(), 16);
    EXPECT_TRUE(Font_FromLogFont(lf).bold());
    // Sizes are in tenths of a point, and a point is 96/72 of a pixel: 9 points give 12 pixels, 10
    // points give 13.3, rounded to 13, and 18 points give 24.
    EXPECT_EQ(Font_Point(90, u"宋体"_s).pixelSize(), 12);
    EXPECT_EQ(Font_Point(100, u"宋体"_s).pixelSize(), 13);
    EXPECT_EQ(Font_Point(180, u"黑体"_s).pixelSize(), 24);

    // Chinese text draws glyphs, not empty boxes: two different characters differ.
    const QFont font = Font_Point(120, u"宋体"_s);
    const auto draw = [&](const QString& text) {
        QImage image(40, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter dc(&image);
        dc.setFont(font);
        dc.setPen(Qt::black);
        dc.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    };
    EXPECT_NE(draw(u"买"_s), draw(u"卖"_s));
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(u'温')));
}

TEST_F(LayerTest, GbkAndWideTextConvert) {
    // GBK uses two bytes for each of these characters, so eight bytes make four.
    const std::string gbk = "\xce\xc2\xdc\xb0\xcc\xe1\xca\xbe"; // 温馨提示
    EXPECT_EQ(Text_FromGbk(gbk), u"温馨提示"_s);
    EXPECT_EQ(Text_ToGbk(u"温馨提示"_s), gbk);
    // The width of wchar_t depends on the platform, two bytes on Windows and four on Linux, so the
    // conversion must not assume either.
    EXPECT_EQ(Text_FromWide(L"螺纹钢"), u"螺纹钢"_s);
    EXPECT_EQ(Text_ToWide(u"螺纹钢"_s), std::wstring(L"螺纹钢"));
}

TEST_F(LayerTest, PicturesAndSoundsComeFromTheResourceFolder) {
    EXPECT_TRUE(Resource_Dir().endsWith(u"/resource/"_s));
    const QImage check = Resource_Image(309);
    ASSERT_FALSE(check.isNull());
    EXPECT_EQ(check.size(), QSize(13, 13));
    EXPECT_EQ(qAlpha(check.pixel(6, 6)), 255);
    // An unknown number is answered with a null image and an empty path, so callers can test for
    // it.
    EXPECT_TRUE(Resource_Image(999999).isNull());
    EXPECT_TRUE(Resource_ImagePath(999999).isEmpty());
    EXPECT_FALSE(Resource_Pixmap(162).isNull()); // the logo
    EXPECT_TRUE(QFileInfo::exists(Resource_SoundPath(u"下单.wav"_s)));

    // The sink is handed to no call; it has to be alive before the first sound is played in order
    // to receive it.
    RecordingSoundSink sink;
    Sound_PlayFile(Resource_SoundPath(u"成交声音.wav"_s));
    Sound_Stop();
    ASSERT_EQ(sink.Played().size(), 1u);
    EXPECT_TRUE(sink.Played()[0].endsWith(u"resource/sound/成交声音.wav"_s));
    EXPECT_EQ(sink.Stops(), 1);
}

TEST_F(LayerTest, ReportListInsertsColumnsItemsAndReportsClicks) {
    class Owner : public Wnd {
    public:
        std::vector<ListItemActivate> clicks;
        std::intptr_t OnNotify(int, int code, const Payload& data) override {
            if (code == NM_CLICK) clicks.push_back(*data.Get<ListItemActivate>());
            return 0;
        }
    } owner;
    owner.Create({}, WS_VISIBLE, QRect(0, 0, 300, 200), nullptr);
    ListCtrl list;
    list.Create({}, WS_VISIBLE, QRect(0, 0, 300, 200), &owner, 5);
    list.InsertColumn(0, u"服务器"_s, LVCFMT_CENTER, 100);
    list.InsertColumn(1, u"延时"_s, LVCFMT_RIGHT, 80);
    EXPECT_EQ(list.InsertItem(0, u"上海"_s), 0);
    list.SetItemText(0, 1, u"12ms"_s);
    // Inserting at 0 again moves the first row down to 1, and its second column must move with it.
    EXPECT_EQ(list.InsertItem(0, u"北京"_s), 0);
    EXPECT_EQ(list.GetItemText(1, 1), u"12ms"_s);
    EXPECT_EQ(list.GetItemCount(), 2);
    // The first argument lists the styles to remove and the second those to add. With the header
    // gone, a click at y = 8 falls on the first row and not on a heading.
    list.ModifyStyle(0, LVS_NOCOLUMNHEADER);
    EXPECT_FALSE(list.IsHeaderVisible());
    test::Click(list, QPoint(20, 8));
    // Below the two rows there is no item; the click is still reported, with -1.
    test::Click(list, QPoint(20, 190));
    ASSERT_EQ(owner.clicks.size(), 2u);
    EXPECT_EQ(owner.clicks[0].item, 0);
    EXPECT_EQ(owner.clicks[1].item, -1);
}

TEST_F(LayerTest, MenusMeasureAndPaintTheirItems) {
    class Painted : public Menu {
    protected:
        QSize MeasureItem(const MenuItemInfo&) override { return {50, 10}; }
        void DrawItem(QPainter& dc, const MenuDrawInfo& info) override {
            dc.fillRect(info.rect, (info.state & ODS_SELECTED) != 0 ? Qt::red : Qt::gray);
        }
    } menu;
    menu.AppendMenu(MF_OWNERDRAW, 1, u"a"_s);
    menu.AppendMenu(MF_OWNERDRAW, 2, u"b"_s);
    // The widest item sets the width and the heights add up: two items of 50 by 10 give 50 by 20,
    // with no border.
    EXPECT_EQ(menu.PopupSize(), QSize(50, 20));
    // The argument is a position, not a command id: it is the second item, whose id is 2, that
    // comes out red.
    const QImage image = menu.Render(1);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(5, 15), QColor(Qt::red));
}

TEST_F(LayerTest, BrowserShowsFetchedPagesAndDecodesGbk) {
    const QByteArray gbk("<html><head><meta charset=\"gb2312\"></head><body>\xcd\xa8\xd6\xaa</body></html>");
    EXPECT_TRUE(BrowserWnd::DecodePage(gbk).contains(u"通知"_s));
    // This page declares no character set and is read as UTF-8.
    EXPECT_TRUE(BrowserWnd::DecodePage(u"<p>公告</p>"_s.toUtf8()).contains(u"公告"_s));

    BrowserWnd browser;
    browser.Create({}, WS_VISIBLE, QRect(0, 0, 300, 200), nullptr);
    EXPECT_FALSE(browser.Navigate(u"http://127.0.0.1/Notice/info.aspx"_s)); // no fetcher yet
    // An empty optional means that the page could not be fetched, which Navigate turns into false.
    browser.SetPageFetcher([&](const QString& url) -> std::optional<QByteArray> {
        if (url.endsWith(u"missing"_s)) return std::nullopt;
        return gbk;
    });
    EXPECT_TRUE(browser.Navigate(u"http://127.0.0.1/Notice/info.aspx?s=1"_s));
    EXPECT_EQ(browser.GetPlainText().trimmed(), u"通知"_s);
    EXPECT_FALSE(browser.Navigate(u"http://127.0.0.1/missing"_s));
    // The failed call must leave the address of the last page that was shown.
    EXPECT_EQ(browser.GetLocationUrl(), u"http://127.0.0.1/Notice/info.aspx?s=1"_s);
}

TEST_F(LayerTest, TrayIconReportsToItsOwnerAndFlashes) {
    class Owner : public Wnd {
    public:
        std::vector<unsigned> events;
    } owner;
    owner.Create({}, 0, QRect(0, 0, 10, 10), nullptr);
    // The second type is that of the message's second argument, so the handler receives it as an
    // unsigned number without a cast.
    constexpr Message<0x465, unsigned> kTrayMessage;
    owner.MapMessage(kTrayMessage, [&](std::intptr_t wParam, unsigned mouseMessage) {
        EXPECT_EQ(wParam, 1);
        owner.events.push_back(mouseMessage);
    });
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    TrayIcon tray(owner, kTrayMessage);
    ASSERT_TRUE(tray.Add(icon, u"消息中心"_s));
    EXPECT_TRUE(tray.IsShown());
    EXPECT_EQ(tray.GetTip(), u"消息中心"_s);
    // Stands in for the mouse event that the desktop would send to the icon.
    tray.Activate(WM_LBUTTONDBLCLK);
    tray.Activate(WM_RBUTTONDOWN);
    ASSERT_TRUE(test::WaitUntil([&] { return owner.events.size() == 2; }));
    // 515 and 516 are the values of WM_LBUTTONDBLCLK and WM_RBUTTONDOWN, in the order they were
    // sent.
    EXPECT_EQ(owner.events, (std::vector<unsigned>{515, 516}));
    tray.SetFlashing(true, 10);
    ASSERT_TRUE(test::WaitUntil([&] { return !tray.IsShowingIcon(); }));
    // Flashing is stopped just when the icon is blank, so stopping has to bring the picture back.
    tray.SetFlashing(false);
    EXPECT_TRUE(tray.IsShowingIcon());
    tray.Delete();
    EXPECT_FALSE(tray.IsShown());
}

TEST_F(LayerTest, FramesHoldDockPanesAndMdiChildren) {
    FrameWnd frame;
    frame.Create(u"雀弓策略编辑器"_s, WS_VISIBLE, QRect(0, 0, 800, 600), nullptr);
    MdiArea mdi;
    // The rectangle can be empty because the frame lays the area out once it is the central
    // window.
    mdi.Create({}, WS_VISIBLE, QRect(), &frame);
    frame.SetCentralWnd(mdi);
    Wnd pane;
    pane.Create({}, WS_VISIBLE, QRect(0, 0, 200, 100), &frame);
    ASSERT_TRUE(frame.AddDockPane(pane, u"输出"_s, DockSide::Bottom));
    // Hides the pane without removing it from the frame.
    frame.ShowPane(pane, false);
    EXPECT_FALSE(frame.IsPaneVisible(pane));
    frame.SetStatusText(u"就绪"_s);
    EXPECT_EQ(frame.GetStatusText(), u"就绪"_s);

    mdi.SetTabbed(true);
    Wnd first;
    Wnd second;
    first.Create({}, 0, QRect(0, 0, 100, 100), &mdi);
    second.Create({}, 0, QRect(0, 0, 100, 100), &mdi);
    ASSERT_TRUE(mdi.AddChild(first, u"a.zep"_s));
    ASSERT_TRUE(mdi.AddChild(second, u"b.zep"_s));
    EXPECT_EQ(mdi.GetChildren().size(), 2u);
    // The second child was added last, so making the first one active shows that the call has an
    // effect.
    mdi.ActivateChild(first);
    EXPECT_EQ(mdi.GetActiveChild(), &first);
    mdi.CloseChild(second);
    // The window may close later than the call returns. Only the window goes; the Wnd object stays
    // on the stack and can be asked.
    EXPECT_TRUE(test::WaitUntil([&] { return !second.IsWindow(); }));
    EXPECT_EQ(mdi.GetChildren().size(), 1u);
}

// A document reopened before the frame is first shown is the active one once it shows, alone
// or with others (Qt's tabbed area left a lone tab added while hidden never active).
TEST_F(LayerTest, TabsAddedBeforeTheFrameShowsBecomeActive) {
    for (int count : {1, 2}) {
        FrameWnd frame;
        // Style 0 leaves the frame hidden while the tabs are added.
        frame.Create(u"雀弓策略编辑器"_s, 0, QRect(0, 0, 800, 600), nullptr);
        MdiArea mdi;
        mdi.Create({}, WS_VISIBLE, QRect(), &frame);
        frame.SetCentralWnd(mdi);
        mdi.SetTabbed(true);
        // Held by pointer, the windows keep their addresses when the vector grows; the area goes
        // on referring to them.
        std::vector<std::unique_ptr<Wnd>> children;
        for (int i = 0; i < count; ++i) {
            children.push_back(std::make_unique<Wnd>());
            children.back()->Create({}, WS_CHILD | WS_VISIBLE, QRect(0, 0, 100, 100), &mdi);
            ASSERT_TRUE(mdi.AddChild(*children.back(), u"a.zep"_s));
            mdi.ActivateChild(*children.back());
        }
        frame.ShowWindow(SW_SHOW);
        frame.SetForegroundWindow();
        // Activation comes from the window system and takes time, so the check waits for it, and
        // the events still queued are handled before the active child is read.
        ASSERT_TRUE(test::WaitUntil([&] { return frame.GetWidget()->isActiveWindow(); }));
        QApplication::processEvents();
        EXPECT_EQ(mdi.GetActiveChild(), children.back().get()) << count;
        EXPECT_EQ(static_cast<QMdiArea*>(mdi.GetWidget())->viewMode(), QMdiArea::TabbedView);
    }
}

// Times and prices stay readable at every size: in "0:0.0" each glyph keeps at least one blank
// column from its neighbours (some bitmap strikes put ':' and '.' against the next digit).
TEST_F(LayerTest, ClearFontsKeepPunctuationApartFromTheDigitsAtEverySize) {
    // Counts a run where it starts, so unlike InkGaps it needs no column past the edge. The two
    // dots of ':' share their columns and make one run; five glyphs kept apart therefore give 5,
    // and each pair that touches takes one away.
    const auto inkRuns = [](const QFont& font) {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter dc(&image);
            dc.setFont(font);
            dc.setPen(Qt::black);
            dc.drawText(4, 30, u"0:0.0"_s);
        }
        int runs = 0;
        bool inInk = false;
        for (int x = 0; x < image.width(); ++x) {
            bool ink = false;
            for (int y = 0; y < image.height() && !ink; ++y)
                ink = qGray(image.pixel(x, y)) < 128;
            if (ink && !inInk) ++runs;
            inInk = ink;
        }
        return runs;
    };
    for (int pixels = 9; pixels <= 24; ++pixels) {
        // A pixel is 7.5 tenths of a point at 96 dots per inch. 9 pixels give 67.5, rounded to 68,
        // and the check below makes sure that this converts back to 9.
        const int tenths = static_cast<int>(std::lround(pixels * 7.5));
        ASSERT_EQ(Font_PointToPixels(tenths), pixels);
        LogFont bold = Font_LogFont(pixels, u"宋体"_s); // a price button's caption
        bold.weight = kFontWeightBold;
        for (const QFont& font :
             {Font_Clear(Font_Point(tenths, u"黑体"_s)), Font_Clear(Font_FromLogFont(bold))}) {
            // Font_Clear may choose another face but must keep the size.
            EXPECT_EQ(font.pixelSize(), pixels);
            EXPECT_EQ(inkRuns(font), 5)
                << pixels << " px " << (font.bold() ? "bold " : "") << "in " << font.family().toStdString();
        }
    }
}

// Prices and times in SimSun's small sizes: '.' and ':' keep the digits' own spacing (the bitmap
// strikes gave "3000 .00" and "10 :00"), the digit runs are no wider than the strikes drew them (the
// layouts were fitted with those), and the Chinese is still the strikes' own pixels.
TEST_F(LayerTest, SmallSimSunSetsPunctuationAtTheDigitsSpacing) {
    struct Case {
        int pixels;
        int slack; // blank columns '.' or ':' may leave beyond the widest gap between two digits
    };
    // 18 px and bold keep the strikes: no installed face measured better there.
    for (const Case c : {Case{9, 0}, Case{10, 0}, Case{11, 0}, Case{12, 0}, Case{13, 0}, Case{14, 0},
                         Case{15, 1}, Case{16, 1}, Case{17, 0}}) {
        const QFont font = Font_FromLogFont(Font_LogFont(c.pixels, u"宋体"_s));
        // The reference: the same size in the bitmap face, unsmoothed so that its pixels can be
        // compared exactly.
        QFont strike(u"WenQuanYi Zen Hei Sharp"_s);
        strike.setPixelSize(c.pixels);
        strike.setStyleStrategy(QFont::NoAntialias);
        for (const QString& text : {u"3000.00"_s, u"10:00:00"_s}) {
            const std::vector<int> gaps = InkGaps(font, text);
            // InkGaps returned nothing usable. The failure is noted and the loop goes on, so the
            // other strings and sizes are still measured.
            if (gaps.size() != static_cast<size_t>(text.size() - 1)) {
                ADD_FAILURE() << c.pixels << " px: glyphs touch in " << text.toStdString();
                continue;
            }
            int betweenDigits = 0;
            int beforePunctuation = 0;
            for (size_t i = 0; i < gaps.size(); ++i) {
                // In "3000.00" gap 3 lies before the point, and gaps 0 to 2 and 5 lie between
                // digits. Gap 4, after the point, is in neither group.
                if (!text[i + 1].isDigit())
                    beforePunctuation = std::max(beforePunctuation, gaps[i]);
                else if (text[i].isDigit())
                    betweenDigits = std::max(betweenDigits, gaps[i]);
            }
            EXPECT_LE(beforePunctuation, betweenDigits + c.slack) << c.pixels << " px " << text.toStdString();
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), QFontMetrics(strike).horizontalAdvance(text))
                << c.pixels << " px " << text.toStdString();
        }
        // Compares whole images, so a single differing pixel, even in the full-width comma or
        // brackets, fails the size.
        EXPECT_EQ(Drawn(font, u"开盘价最高，委托（手）"_s), Drawn(strike, u"开盘价最高，委托（手）"_s)) << c.pixels;
        EXPECT_EQ(Gdi_TextCell(font).height, c.pixels);
        // A font handed back as a LOGFONT (a font dialog's choice) comes back the same.
        EXPECT_EQ(Font_FromLogFont(Font_ToLogFont(font)).families(), font.families()) << c.pixels;
    }
}

} // namespace
