#pragma once

#include <QPoint>
#include <QString>
#include <optional>

#include "ui/color.h"
#include "ui/font.h"
#include "ui/win_constants.h"

namespace ui {

class Dialog;
class Menu;
class Wnd;

// The caption of the suite's message boxes (the application title of every program).
inline constexpr char16_t kMessageCaption[] = u"温馨提示";

struct MessageBoxRequest {
    QString text;
    QString caption;
    unsigned type = MB_OK; // MB_* buttons and icon
};

struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter; // Windows form "csv文档 (*.csv)|*.csv||" or Qt form "csv文档 (*.csv)"
    QString defaultName;
    QString defaultExt; // added to a chosen name that has none ("csv")
    QString folder;
};

struct FontChoice {
    LogFont font;
    ColorRef color = 0;
};

// Everything that waits for a person: message boxes, the common dialogs, modal runs of the
// suite's dialogs, popup menus and pages opened in the desktop's browser. One seam, so that
// tests read what was shown and answer it.
class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    virtual int ShowMessageBox(const MessageBoxRequest& request, Wnd* owner) = 0; // IDOK, IDYES, ...
    virtual std::optional<QString> ShowFileDialog(const FileDialogRequest& request, Wnd* owner) = 0;
    virtual std::optional<ColorRef> ShowColorDialog(ColorRef initial, Wnd* owner) = 0;
    virtual std::optional<FontChoice> ShowFontDialog(const FontChoice& initial, Wnd* owner) = 0;
    virtual int RunModal(Dialog& dialog) = 0; // the end code of the dialog
    virtual int TrackPopupMenu(Menu& menu, const QPoint& screenPoint, Wnd* owner) = 0; // command, 0 none
    virtual bool OpenUrl(const QString& url) = 0;
};

// MessageBox: from any thread; a call from another thread waits for the UI thread's answer.
int MessageBox(const QString& text, const QString& caption = QString::fromUtf16(kMessageCaption),
               unsigned type = MB_OK, Wnd* owner = nullptr);

// GetOpenFileName / GetSaveFileName: the chosen path, nothing when cancelled.
std::optional<QString> FileDialog(const FileDialogRequest& request, Wnd* owner = nullptr);

// ChooseColor with the full dialog open; ChooseFont with its colour.
std::optional<ColorRef> ChooseColor(ColorRef initial, Wnd* owner = nullptr);
std::optional<FontChoice> ChooseFont(const FontChoice& initial, Wnd* owner = nullptr);

// The shell's open verb for a web page: the desktop's browser (xdg-open). Only http and https
// addresses are opened; false for any other.
bool OpenUrl(const QString& url);
// The shell's "explore" verb: an existing local folder in the desktop's file manager; false for
// anything else.
bool OpenFolder(const QString& folder);

// The Qt filter of a Windows filter text.
QString FileFilter_FromWindows(const QString& filter);

// The seam in use, and the test seam's installation (nullptr restores the real one).
DialogSeam& Seam_Current();
void SetDialogSeamForTesting(DialogSeam* seam);

} // namespace ui
