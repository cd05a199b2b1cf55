#pragma once

#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"

// Scrolls a window's content when it is smaller than what it shows: the page is the window's
// client size, the display size what the content needs; the position follows the scroll bars,
// the wheel and resizes, and the content moves by each change of position.
class ParamScrollHelper {
public:
    static constexpr int kLineStep = 60;
    // The ids of its two bars, whose scroll requests the window passes to OnScroll.
    static constexpr int kVBarId = 34698, kHBarId = 34699;

    // `content` moves the window's content by (dx, dy).
    void AttachWnd(ui::Wnd* wnd, std::function<void(int dx, int dy)> content);
    void DetachWnd();
    void SetDisplaySize(int width, int height);
    void OnSize(int width, int height);
    void OnScroll(bool vertical, const ui::ScrollRequest& request);
    // `pagePerNotch` when the system scrolls one screen per notch; else `linesPerNotch` lines.
    void OnMouseWheel(int delta, bool pagePerNotch = false, int linesPerNotch = 3);

    QSize PageSize() const { return page_; }
    QSize DisplaySize() const { return display_; }
    QPoint ScrollPos() const { return pos_; }
    // The scroll range (0 .. display - 1) in a direction, or 0 when it needs none.
    int RangeMax(bool vertical) const { return vertical ? rangeY_ : rangeX_; }

private:
    void UpdateScrollInfo(QSize oldPage);
    void MoveTo(bool vertical, int pos);
    void ShowBars();

    ui::Wnd* wnd_ = nullptr;
    std::function<void(int, int)> content_;
    ui::ScrollBar vbar_;
    ui::ScrollBar hbar_;
    QSize page_;
    QSize display_;
    QPoint pos_;
    int rangeX_ = 0, rangeY_ = 0;
};

// The parameter panel of the preview (346): one row per parameter, its name, its value and a spin;
// an accepted change goes to the owner at once as (index, value).
class CEditorParamDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 346;
    static constexpr int kIdLabel = 34601;
    static constexpr int kFirstNameId = 12001;
    static constexpr int kFirstSpinId = 12101;
    static constexpr int kFirstValueId = 12201;
    static constexpr int kLastValueId = 12301;

    explicit CEditorParamDlg(ui::Wnd* parent = nullptr);
    ~CEditorParamDlg() override;

    // The owner's handler of an accepted change.
    void SetChangeHandler(std::function<void(int index, int value)> handler) {
        onChange_ = std::move(handler);
    }
    // One row per (name, value), GBK texts in script order.
    void SetParams(const std::vector<std::pair<std::string, std::string>>& params);
    ParamScrollHelper& ScrollHelper() { return scroll_; }
    ui::Edit* NameEdit(int index) const;
    ui::Edit* ValueEdit(int index) const;
    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}     // Enter stays in the panel
    void OnCancel() override {} // and so does Escape
    void OnSize(int type, int cx, int cy) override;
    bool OnMouseWheel(const ui::MouseEvent& e) override;
    void OnDestroy() override;

private:
    void OnValueChanged(int id);
    void ClearRows();

    struct Row {
        std::unique_ptr<ui::Edit> name;
        std::unique_ptr<ui::Edit> value;
        std::unique_ptr<ui::SpinButton> spin;
    };
    std::vector<Row> rows_;
    QFont font_;
    bool ready_ = false;
    ParamScrollHelper scroll_;
    std::function<void(int, int)> onChange_;
};

// Whether a parameter text may go to the owner: ASCII letters and digits and non-ASCII characters
// other than the listed full-width marks (UTF-16). An empty text passes.
bool Param_IsAcceptedText(const QString& text);
