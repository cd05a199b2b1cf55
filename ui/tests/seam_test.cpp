/*
 * Checks that message boxes, file and colour dialogs, web links and menus can be answered and
 * recorded without a user. A RecordingSeam must exist before the calls under test; answers are
 * queued on it, used up by the next matching call, and the requests are read back in call order.
 * When no answer is left, a dialog or menu counts as cancelled, while a message box takes its
 * first button.
 */
#include "ui/menu.h"
#include "ui/recording_seam.h"
#include "ui/seam.h"
#include "ui/wnd.h"
#include "ui_fixture.h"

using namespace ui;
using namespace Qt::StringLiterals;

namespace {

class SeamTest : public UiTest {};

TEST_F(SeamTest, MessageBoxesAreReadAndAnsweredByTheTest) {
    RecordingSeam seam;
    EXPECT_EQ(MessageBox(u"行情适配器初始化失败,服务器不存在或者失去连接。"_s), IDOK);
    // Serves one box only: the next returns IDCANCEL, and the one after it falls back to IDYES.
    seam.AnswerMessageBox(IDCANCEL);
    EXPECT_EQ(MessageBox(u"确认下单?"_s, QString::fromUtf16(kMessageCaption), MB_OKCANCEL | MB_ICONQUESTION),
              IDCANCEL);
    // Unanswered boxes take their first button.
    EXPECT_EQ(MessageBox(u"重新加载?"_s, u"提示"_s, MB_YESNO), IDYES);

    ASSERT_EQ(seam.MessageTexts().size(), 3);
    EXPECT_EQ(seam.MessageTexts()[0], u"行情适配器初始化失败,服务器不存在或者失去连接。"_s);
    EXPECT_EQ(seam.Records()[0].caption, u"温馨提示"_s);
    EXPECT_EQ(seam.Records()[1].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(seam.Records()[2].caption, u"提示"_s);
}

TEST_F(SeamTest, CommonDialogsGoThroughTheSeam) {
    RecordingSeam seam;
    seam.AnswerFileDialog(u"/tmp/trades.csv"_s);
    FileDialogRequest request;
    request.save = true;
    request.filter = u"csv文档 (*.csv)|*.csv||"_s;
    EXPECT_EQ(FileDialog(request), u"/tmp/trades.csv"_s);
    EXPECT_EQ(FileDialog(request), std::nullopt); // cancelled
    // The recorded text is the converted filter, not the Windows form set in the request.
    EXPECT_EQ(seam.RecordsOf(SeamRecord::Kind::FileDialog).front().text, u"csv文档 (*.csv)"_s);

    seam.AnswerColorDialog(Rgb(255, 0, 0));
    EXPECT_EQ(ChooseColor(0), Rgb(255, 0, 0));
    EXPECT_EQ(ChooseColor(0), std::nullopt);
    EXPECT_EQ(ChooseFont({}), std::nullopt);
    // The cancelled call is recorded as well, hence two.
    EXPECT_EQ(seam.RecordsOf(SeamRecord::Kind::ColorDialog).size(), 2u);
}

TEST_F(SeamTest, WindowsFiltersBecomeQtFilters) {
    EXPECT_EQ(FileFilter_FromWindows(u"csv文档 (*.csv)|*.csv||"_s), u"csv文档 (*.csv)"_s);
    // The label without a pattern gets one added in brackets, while the label that already shows
    // it is left alone. The pairs are joined with two semicolons.
    EXPECT_EQ(FileFilter_FromWindows(u"策略包|*.cz|所有文件 (*.*)|*.*||"_s),
              u"策略包 (*.cz);;所有文件 (*.*)"_s);
    // Qt separates patterns with spaces, so the semicolon inside the brackets is replaced.
    EXPECT_EQ(FileFilter_FromWindows(u"图片 (*.bmp;*.png)|*.bmp;*.png||"_s), u"图片 (*.bmp *.png)"_s);
    EXPECT_EQ(FileFilter_FromWindows(u"Qt (*.txt)"_s), u"Qt (*.txt)"_s);
}

TEST_F(SeamTest, OnlyWebPagesAreOpenedInTheBrowser) {
    RecordingSeam seam;
    EXPECT_TRUE(OpenUrl(u"https://example.com/shop?appkey=1"_s));
    EXPECT_TRUE(OpenUrl(u"http://127.0.0.1:8080/Notice/infoE.aspx"_s));
    // The refused forms include other schemes, a bare path and an http address without a host.
    for (const QString& refused : {u"file:///etc/passwd"_s, u"javascript:alert(1)"_s, u"/usr/bin/xterm"_s,
                                   u"mailto:a@b.c"_s, u"http://"_s, u""_s}) {
        EXPECT_FALSE(OpenUrl(refused)) << refused.toStdString();
    }
    // A refused address leaves no record, so only the two accepted ones count.
    ASSERT_EQ(seam.RecordsOf(SeamRecord::Kind::Url).size(), 2u);
    EXPECT_EQ(seam.Records()[0].text, u"https://example.com/shop?appkey=1"_s);
}

TEST_F(SeamTest, TrackPopupMenuReturnsOrPostsTheChosenCommand) {
    RecordingSeam seam;
    Menu sub;
    sub.AppendMenu(MF_STRING, 11, u"日线"_s);
    Menu menu;
    menu.AppendMenu(MF_STRING, 10, u"刷新"_s);
    menu.AppendMenu(MF_SEPARATOR, 0, {});
    menu.AppendPopup(MF_STRING, &sub, u"周期"_s);
    EXPECT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(0), 10);
    EXPECT_EQ(menu.GetMenuItemID(1), 0);
    // An entry that opens a submenu has no id of its own and gives -1, while a separator gives 0.
    EXPECT_EQ(menu.GetMenuItemID(2), -1);
    // The result is the state before the call: 0 at first, then MF_CHECKED when the mark is
    // removed. An unknown id such as 99 gives all bits set.
    EXPECT_EQ(menu.CheckMenuItem(10, MF_BYCOMMAND | MF_CHECKED), 0u);
    EXPECT_EQ(menu.CheckMenuItem(10, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(menu.EnableMenuItem(99, MF_GRAYED), 0xFFFFFFFFu);

    seam.AnswerMenu(10);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, {0, 0}, nullptr), 10);
    // Rows are joined by a bar, and the separator's empty text leaves two bars side by side.
    EXPECT_EQ(seam.Records().back().text, u"刷新||周期"_s);

    // Without TPM_RETURNCMD the owner gets the command as WM_COMMAND, after the menu closes.
    class Owner : public Wnd {
    public:
        int command = 0;
        bool OnCommand(int id, int code) override {
            command = id;
            return code == 0;
        }
    } owner;
    owner.Create({}, 0, QRect(0, 0, 10, 10), nullptr);
    seam.AnswerMenu(11);
    EXPECT_EQ(menu.TrackPopupMenu(0, {0, 0}, &owner), 1);
    // The call has returned, but the command is still queued and arrives once events are
    // processed.
    EXPECT_EQ(owner.command, 0);
    ASSERT_TRUE(test::WaitUntil([&] { return owner.command == 11; }));
    EXPECT_EQ(menu.TrackPopupMenu(0, {0, 0}, &owner), 0); // dismissed
}

} // namespace
