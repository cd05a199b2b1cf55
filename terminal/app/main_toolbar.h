#pragma once

// The main window's toolbar: the terminal's 42 commands (3001-3042) as picture buttons under the
// top bar, each with its caption as tool tip, four of them with their key. A click sends the
// command to the owner as a menu choice does (WM_COMMAND with the id).

#include <QImage>
#include <QString>
#include <map>
#include <string>

#include "ui/wnd.h"

// The process-wide map from command id to caption, made on first use.
const std::map<int, std::u16string>& UI_GetCommandCaptionMap();

class CMyMFCToolBar : public ui::Wnd {
public:
    static constexpr int kFirstCommand = 3001;
    static constexpr int kLastCommand = 3042;
    static constexpr int kImageWidth = 28;
    static constexpr int kImageHeight = 26;
    static constexpr int kButtonWidth = 35;
    static constexpr int kSignalCommand = 3028;
    static constexpr int kSoundCommand = 3029;

    CMyMFCToolBar();

    // The window the commands go to.
    void SetOwnerWnd(ui::Wnd* owner) { owner_ = owner; }
    // The caption of the command, with the key of four of them; false for no command.
    static bool GetButtonToolTip(int id, QString& text);
    // The user image (0-3: signals off, on, sound off, on) of button 3028 or 3029.
    void SetUserImage(int id, int image);
    int GetUserImage(int id) const;
    // The button under a client point, 0 for none; its rectangle.
    int ButtonAt(const QPoint& point) const;
    QRect ButtonRect(int id) const;
    // As a click of the button.
    void PressButton(int id);

    // The picture of a command, and the four user images.
    static QImage CommandImage(int id);
    static QImage UserImage(int image);

protected:
    void OnPaint(QPainter& dc) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    bool OnLButtonDown(const ui::MouseEvent& e) override;
    bool OnLButtonUp(const ui::MouseEvent& e) override;
    void OnMouseLeave() override;

private:
    ui::Wnd* owner_ = nullptr;
    int hot_ = 0;
    int pressed_ = 0;
    int signalImage_ = 1;
    int soundImage_ = 3;
};
