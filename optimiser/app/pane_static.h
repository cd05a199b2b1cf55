#pragma once

// A pane of the optimiser's window: a frame around one content window, which it keeps covering
// its whole client area whenever its size changes. The curve's reports of a point under the
// pointer (15001 code 3) go on to the pane's parent; its other reports are dropped.

#include "ui/wnd.h"

class CStaticEx : public ui::Wnd {
public:
    CStaticEx();
    void SetContent(ui::Wnd* content);
    ui::Wnd* Content() const { return content_; }

protected:
    void OnSize(int type, int cx, int cy) override;

private:
    ui::Wnd* content_ = nullptr;
};
