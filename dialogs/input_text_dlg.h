#pragma once

#include <QString>

#include "ui/color.h"
#include "ui/dialog.h"
#include "ui/font.h"

// The text remark dialog of the charts ("输入"): the remark's text, font, colour and whether it
// gets a frame. The opener reads the four after the modal run, whatever its result.
class CInputTextDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 234;
    enum : int { kIdText = 1042, kIdFont = 1043, kIdFrame = 1044 };

    CInputTextDlg();

    const ui::LogFont& GetFont() const { return font_; }
    const QString& GetText() const { return text_; }
    ui::ColorRef GetColor() const { return color_; }
    // False after 取消: the flag is only taken by 确定.
    bool HasFrame() const { return frame_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnChooseFont();

    ui::LogFont font_;
    QString text_;
    ui::ColorRef color_;
    bool frame_ = false;
};
