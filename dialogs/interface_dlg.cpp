/*
 * Shows a frameless panel with a column of picture buttons near the cursor and reports the chosen
 * entry to the parent. The buttons are built from the entry list when the window is initialised,
 * and entryOfId_ maps each button id back to its entry. A click runs through OnCommand to
 * OnButton, which hides the panel and posts the entry. An application-wide event filter hides it
 * on a press elsewhere.
 */
#include "dialogs/interface_dlg.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <functional>

#include "ui/color.h"
#include "ui/controls.h"
#include "ui/resource.h"

namespace {

// The control list is empty because OnInitDialog adds the buttons from the entries.
const ui::DialogTemplate kTemplate{CInterfaceDlg::kIdd, u"", QSize(63, 230), {}};

constexpr ui::ColorRef kPanelColour = ui::Rgb(236, 233, 216);

// Calls `outside` for a mouse press anywhere in the application that lands outside `panel`.
class OutsidePress : public QObject {
public:
    OutsidePress(ui::Wnd& panel, std::function<void()> outside) : panel_(panel), outside_(std::move(outside)) {}

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && target->isWidgetType() && panel_.IsWindowVisible() &&
            !panel_.GetWindowRect().contains(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
            outside_();
        // Returning false lets the press go on to its target, so the click that dismisses the
        // panel still does its normal work.
        return false;
    }

private:
    ui::Wnd& panel_;
    std::function<void()> outside_;
};

} // namespace

CInterfaceDlg::CInterfaceDlg(std::vector<std::int32_t> entries, ui::Wnd* parent)
    : Dialog(kTemplate, parent), parent_(parent), entries_(std::move(entries)) {
    SetOwnerPaint(true);
    SetFrameless(true);
    SetToolWindow(true);
}

CInterfaceDlg::~CInterfaceDlg() {
    // The filter refers to this panel, so it is taken off the application first. qApp is null once
    // the application object is gone.
    if (outsidePress_ != nullptr && qApp != nullptr) qApp->removeEventFilter(outsidePress_.get());
}

void CInterfaceDlg::Hide() {
    if (IsWindow()) ShowWindow(ui::SW_HIDE);
}

bool CInterfaceDlg::OnCommand(int id, int code) {
    if (code != ui::BN_CLICKED || id < kFirstButtonId || id > kLastButtonId) return Dialog::OnCommand(id, code);
    OnButton(id);
    return true;
}

bool CInterfaceDlg::OnInitDialog() {
    if (!entryOfId_.empty()) return true; // the window is made once; later creations keep the buttons
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int id = kFirstButtonId + static_cast<int>(i);
        // With a pitch of 48, button 0 starts at 10, button 1 at 58 and button 3 at 154. That one
        // ends at 192, inside the panel's height of 230.
        const int top = 10 + kButtonPitch * static_cast<int>(i);
        // Client rectangle (10, top) to (48, top + 38).
        ui::Wnd* button = AddControl({id, ui::ControlKind::Button, u"", {}, QRect(10, top, 38, 38)});
        if (auto* b = dynamic_cast<ui::Button*>(button)) b->SetIcon(ui::Resource_Pixmap(entries_[i]));
        entryOfId_[id] = entries_[i];
    }
    return true;
}

void CInterfaceDlg::OnPaint(QPainter& dc) {
    dc.fillRect(GetClientRect(), ui::Color_FromRef(kPanelColour));
}

void CInterfaceDlg::OnButton(int id) {
    const auto it = entryOfId_.find(id);
    if (it == entryOfId_.end() || parent_ == nullptr) return;
    Hide();
    parent_->SetForegroundWindow();
    ui::PostMessage(parent_->GetSafeHwnd(), kMsgPanelEntry, it->second);
}

void CInterfaceDlg::ShowAtCursor() {
    const QPoint cursor = QCursor::pos();
    MoveWindow(cursor.x() - 30, cursor.y() + 30, 63, 230);
    Invalidate();
    // The filter is installed on the first showing and kept. While the panel is hidden, its
    // visibility test makes it ignore presses.
    if (outsidePress_ == nullptr && qApp != nullptr) {
        outsidePress_ = std::make_unique<OutsidePress>(*this, [this] { Hide(); });
        qApp->installEventFilter(outsidePress_.get());
    }
}
