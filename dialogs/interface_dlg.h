#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "terminal/app/main_messages.h" // kMsgPanelEntry: the entry of the clicked button in wParam
#include "ui/dialog.h"
#include "ui/message.h"

// A narrow floating panel with one column of picture buttons, shown beside the cursor. Each entry
// is both the picture's resource id and the code posted to the parent when its button is clicked.
// The panel never keeps the activation: a click hands it back to the parent. It goes away with
// the choice, or with a press anywhere outside it.
class CInterfaceDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 4000;
    static constexpr int kFirstButtonId = 1000;
    static constexpr int kLastButtonId = 2000;
    static constexpr int kButtonPitch = 48;

    explicit CInterfaceDlg(std::vector<std::int32_t> entries, ui::Wnd* parent = nullptr);
    ~CInterfaceDlg() override;

    // Top-left 30 pixels left of and below the cursor, 63 by 230 pixels.
    void ShowAtCursor();

    std::size_t GetEntryCount() const { return entries_.size(); }
    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    void OnPaint(QPainter& dc) override;

private:
    void OnButton(int id);
    void Hide();

    ui::Wnd* parent_;
    std::unique_ptr<QObject> outsidePress_; // watches the application's presses while shown
    std::vector<std::int32_t> entries_;
    std::map<int, std::int32_t> entryOfId_;
};
