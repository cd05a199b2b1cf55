/*
 * Routes message boxes, file, colour and font dialogs and link openings through one replaceable
 * DialogSeam. The free functions pass requests to Seam_Current, which picks an installed test seam
 * or else the ScreenSeam that shows Qt dialogs. Only MessageBox moves to the UI thread by itself;
 * the other functions run the seam on the caller's thread. Windows flags, filters and colours are
 * translated to Qt's on the way in, and answers back on the way out.
 */
#include "ui/seam.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>

#include "platform/debug_output.h"
#include "ui/application.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/wnd.h"
#include "ui/wnd_internal.h"

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Uses the owner's top-level window as the dialog's parent. Without one it falls back to the
// active window, which is null when no window of the application has focus.
QWidget* OwnerWidget(Wnd* owner) {
    if (owner != nullptr && owner->GetWidget() != nullptr) return owner->GetWidget()->window();
    return QApplication::activeWindow();
}

// The buttons of a message box type, each with the text of a Chinese Windows and its answer.
struct BoxButton {
    const char16_t* text;
    int answer;
    QMessageBox::ButtonRole role;
};

// The order matters to ShowMessageBox: entry 0 is the usual default button, entry 1 the one
// MB_DEFBUTTON2 selects, and the last one a fallback answer.
std::vector<BoxButton> ButtonsOf(unsigned type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{u"确定", IDOK, QMessageBox::AcceptRole}, {u"取消", IDCANCEL, QMessageBox::RejectRole}};
    case MB_ABORTRETRYIGNORE:
        return {{u"中止(&A)", IDABORT, QMessageBox::RejectRole},
                {u"重试(&R)", IDRETRY, QMessageBox::AcceptRole},
                {u"忽略(&I)", IDIGNORE, QMessageBox::AcceptRole}};
    case MB_YESNOCANCEL:
        return {{u"是(&Y)", IDYES, QMessageBox::YesRole},
                {u"否(&N)", IDNO, QMessageBox::NoRole},
                {u"取消", IDCANCEL, QMessageBox::RejectRole}};
    case MB_YESNO:
        return {{u"是(&Y)", IDYES, QMessageBox::YesRole}, {u"否(&N)", IDNO, QMessageBox::NoRole}};
    case MB_RETRYCANCEL:
        return {{u"重试(&R)", IDRETRY, QMessageBox::AcceptRole},
                {u"取消", IDCANCEL, QMessageBox::RejectRole}};
    default:
        return {{u"确定", IDOK, QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box at least as wide as its caption with the title bar's buttons: a short text made the
// window manager cut "温馨提示" to "温… 示".
void WidenForCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    const int width = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 160;
    // A spacer of no height in an extra row across all columns sets the least width: a caption 64
    // pixels wide asks for 224. The layout takes ownership of it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The seam of a person at the screen.
class ScreenSeam : public DialogSeam {
public:
    int ShowMessageBox(const MessageBoxRequest& request, Wnd* owner) override {
        QMessageBox box(IconOf(request.type), request.caption, request.text, QMessageBox::NoButton,
                        OwnerWidget(owner));
        // Changing a window flag hides a widget already shown, so this comes before exec.
        if ((request.type & (MB_SYSTEMMODAL | MB_TOPMOST)) != 0) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        const std::vector<BoxButton> buttons = ButtonsOf(request.type);
        std::vector<QPushButton*> made;
        for (const BoxButton& b : buttons)
            made.push_back(box.addButton(QString::fromUtf16(b.text), b.role));
        // The size check keeps a box with a single button on index 0.
        const size_t defaultIndex = (request.type & MB_DEFBUTTON2) != 0 && made.size() > 1 ? 1 : 0;
        box.setDefaultButton(made[defaultIndex]);
        WidenForCaption(box);
        box.exec();
        for (size_t i = 0; i < made.size(); ++i) {
            if (box.clickedButton() == made[i]) return buttons[i].answer;
        }
        // Closed without a button: the cancel answer, or the only button's.
        for (const BoxButton& b : buttons) {
            if (b.answer == IDCANCEL) return IDCANCEL;
        }
        // Without a cancel entry the last button answers, which is IDNO for MB_YESNO and IDIGNORE
        // for MB_ABORTRETRYIGNORE.
        return buttons.back().answer;
    }

    std::optional<QString> ShowFileDialog(const FileDialogRequest& request, Wnd* owner) override {
        const QString start =
            request.folder.isEmpty() ? request.defaultName : request.folder + u'/' + request.defaultName;
        const QString filter = FileFilter_FromWindows(request.filter);
        QString path = request.save
                           ? QFileDialog::getSaveFileName(OwnerWidget(owner), request.title, start, filter)
                           : QFileDialog::getOpenFileName(OwnerWidget(owner), request.title, start, filter);
        if (path.isEmpty()) return std::nullopt;
        // Adds the default extension only where the name has none: with txt, report becomes
        // report.txt, while report.v2 stays.
        if (!request.defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += u'.' + request.defaultExt;
        return path;
    }

    std::optional<ColorRef> ShowColorDialog(ColorRef initial, Wnd* owner) override {
        const QColor color = QColorDialog::getColor(Color_FromRef(initial), OwnerWidget(owner));
        if (!color.isValid()) return std::nullopt;
        return Color_ToRef(color);
    }

    std::optional<FontChoice> ShowFontDialog(const FontChoice& initial, Wnd* owner) override {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, Font_FromLogFont(initial.font), OwnerWidget(owner));
        // Cancelling the font cancels the whole choice; cancelling the colour that follows keeps
        // the initial colour with the new font.
        if (!ok) return std::nullopt;
        // The Windows font dialog chooses the colour as well.
        const std::optional<ColorRef> color = ShowColorDialog(initial.color, owner);
        return FontChoice{Font_ToLogFont(font), color.value_or(initial.color)};
    }

    int RunModal(Dialog& dialog) override { return dialog.ExecModal(); }

    int TrackPopupMenu(Menu& menu, const QPoint& screenPoint, Wnd* /*owner*/) override {
        return menu.ExecPopup(screenPoint);
    }

    bool OpenUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
};

DialogSeam*& OwnTestSeam() {
    static DialogSeam* seam = nullptr;
    return seam;
}

// The test seam stands for the person at the screen, so it is the whole process's: it is also
// kept on the application object, where a loaded module with its own copy of this layer
// (Panekit.so) finds it.
constexpr char kTestSeamProperty[] = "suiteTestDialogSeam";

// This copy's own pointer wins; the application property is asked only when it is null. A null
// result means that no test seam was found.
DialogSeam* TestSeam() {
    if (OwnTestSeam() != nullptr) return OwnTestSeam();
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr ? nullptr
                          : static_cast<DialogSeam*>(app->property(kTestSeamProperty).value<void*>());
}

} // namespace

// The test seam is looked up at every request, so setting or clearing it takes effect with the
// next one.
DialogSeam& Seam_Current() {
    static ScreenSeam screen;
    DialogSeam* test = TestSeam();
    return test != nullptr ? *test : screen;
}

// Does not take ownership: the seam must stay alive until this is called again with another one or
// nullptr. Without an application object only this copy's pointer is set.
void SetDialogSeamForTesting(DialogSeam* seam) {
    OwnTestSeam() = seam;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kTestSeamProperty, QVariant::fromValue(static_cast<void*>(seam)));
}

int MessageBox(const QString& text, const QString& caption, unsigned type, Wnd* owner) {
    const MessageBoxRequest request{text, caption, type};
    // A window belongs to the UI thread, so another thread's box has no owner.
    Wnd* boxOwner = IsUiThread() ? owner : nullptr;
    int answer = IDCANCEL;
    // The lambda refers to this frame's variables, so it must have run before the function
    // returns; answer stays IDCANCEL if it never runs.
    detail::RunOnUiThread([&] { answer = Seam_Current().ShowMessageBox(request, boxOwner); }, true);
    return answer;
}

std::optional<QString> FileDialog(const FileDialogRequest& request, Wnd* owner) {
    return Seam_Current().ShowFileDialog(request, owner);
}

std::optional<ColorRef> ChooseColor(ColorRef initial, Wnd* owner) {
    return Seam_Current().ShowColorDialog(initial, owner);
}

std::optional<FontChoice> ChooseFont(const FontChoice& initial, Wnd* owner) {
    return Seam_Current().ShowFontDialog(initial, owner);
}

// Accepts only http and https addresses with a host; others, such as a file address, are logged
// and refused before the seam is reached.
bool OpenUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || parsed.host().isEmpty()) {
        platform::DebugOutput("ui::OpenUrl refused an address that is not a web page\n");
        return false;
    }
    return Seam_Current().OpenUrl(parsed.toString());
}

bool OpenFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    // Calls the seam directly because ui::OpenUrl would refuse a file address. The path is made
    // absolute first, so the URL does not depend on the current directory.
    return Seam_Current().OpenUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()).toString());
}

QString FileFilter_FromWindows(const QString& filter) {
    if (!filter.contains(u'|')) return filter;
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList entries;
    // Parts go in pairs of description and patterns; a last one without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const qsizetype open = description.lastIndexOf(u'(');
        // Cuts the bracketed end of the description, since the patterns are added again below; a
        // description that begins with its last bracket is kept whole.
        if (open > 0 && description.endsWith(u')')) description = description.left(open).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        entries << description + u" ("_s + patterns + u')';
    }
    return entries.join(u";;"_s);
}

} // namespace ui
