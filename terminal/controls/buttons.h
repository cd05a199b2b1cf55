#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <optional>

#include "ui/color.h"
#include "ui/controls.h"
#include "ui/font.h"

// The flat caption button of the order dialogs: a face of one of two colours, a thin frame and
// the caption centred, on one line or split into two at a blank.
class CButtonEx : public ui::Button {
public:
    CButtonEx();
    void SetBkColors(ui::ColorRef hover, ui::ColorRef face);
    void SetCaptionFont(const ui::LogFont& font);
    bool IsHover() const { return hover_; }

protected:
    void PreSubclassWindow() override;
    void DrawItem(QPainter& dc, const ui::DrawItemInfo& item) override;
    bool OnMouseMove(const ui::MouseEvent& e) override;
    void OnMouseHover(const ui::MouseEvent& e) override;
    void OnMouseLeave() override;

private:
    bool hover_ = false;
    ui::ColorRef hoverBrush_ = ui::Rgb(223, 222, 236);
    ui::ColorRef faceBrush_ = ui::Rgb(222, 223, 236);
    ui::LogFont captionFont_;
};

// The flat button of the terminal's top bar: a coloured face, one frame colour or four edge
// colours, an optional own font, and a latched or momentary active look.
class CXPButton : public ui::Button {
public:
    CXPButton();

    void SetFitToText();
    void SetBorderColor(ui::ColorRef color);
    void SetBorderColors(ui::ColorRef left, ui::ColorRef top, ui::ColorRef right, ui::ColorRef bottom);
    // A point-size font of that face; on failure (no face, a face longer than a LOGFONT holds, a
    // size that is not positive) the button has no own font and uses the dialog's.
    void SetFontByPointSize(int tenthsOfPoint, const QString& face, bool redraw);
    void SetFontFrom(const QFont& font, bool flag);
    void SetFontIndirect(const ui::LogFont& font, bool flag); // height read as tenths of a point
    void SetFaceColor(ui::ColorRef color);
    void FitToText();

    // The owner's settings after creation.
    void SetLatch(bool latch) { latch_ = latch; }
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    void SetActiveFaceColor(ui::ColorRef color) { activeFace_ = color; }
    void SetTextColor(ui::ColorRef color) { text_ = color; }
    void SetActiveTextColor(ui::ColorRef color) { activeText_ = color; }
    bool HasOwnFont() const { return font_.has_value(); }
    QSize GetTextSize() const { return textSize_; }

protected:
    void PreSubclassWindow() override;
    int OnCreate() override;
    void DrawItem(QPainter& dc, const ui::DrawItemInfo& item) override;

private:
    QFont CaptionFont() const;

    QString caption_;
    QSize textSize_{0, 0};
    bool fitToText_ = false;
    bool customBorder_ = false;
    ui::ColorRef border_ = 0;
    ui::ColorRef borderLeft_ = 0;
    ui::ColorRef borderTop_ = 0;
    ui::ColorRef borderRight_ = 0;
    ui::ColorRef borderBottom_ = 0;
    bool latch_ = true;
    bool active_ = false;
    ui::ColorRef activeFace_ = ui::Rgb(41, 88, 122);
    ui::ColorRef face_ = ui::kColorButtonFace;
    ui::ColorRef text_ = ui::Rgb(0, 0, 0);
    ui::ColorRef activeText_ = ui::Rgb(0, 0, 0);
    std::optional<QFont> font_;
};
