#pragma once

#include <vector>

#include "ui/dialog.h"

namespace ui {
class MdiArea;
}

// The frame's windows dialog (command 131): the open document windows by title; one is brought
// to the front or closed.
class CWindowsDlg : public ui::Dialog {
public:
    static constexpr int kIdList = 1001;
    static constexpr int kIdActivate = 1002;
    static constexpr int kIdCloseWindow = 1003;

    CWindowsDlg(ui::MdiArea& mdi, ui::Wnd* parent);

protected:
    bool OnInitDialog() override;

private:
    void Fill();
    ui::Wnd* Selected() const;

    ui::MdiArea& mdi_;
    std::vector<ui::Wnd*> windows_;
};
