/*
 * Shows a text in a one-button warning box tied to its owner.
 */
#include "terminal/trading/trading_prompt.h"

#include "ui/seam.h"

void Trading_Tell(const QString& text, ui::Wnd* owner) {
    ui::MessageBox(text, QString::fromUtf16(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING, owner);
}
