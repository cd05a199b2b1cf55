#pragma once

#include "ui/dialog.h"

// The go-to-line dialog (32772): asks for a line from 1 to the script's line count.
class CJumpToLineDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 32772;
    static constexpr int kIdLabel = 32774;
    static constexpr int kIdEdit = 32775;

    // `line` holds the line count on entry and the chosen line after OK.
    CJumpToLineDlg(int* line, ui::Wnd* parent);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int* line_;
    int maximum_ = 0;
};
