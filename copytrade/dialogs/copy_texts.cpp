/*
 * Shows the copy dialogs' message boxes, warnings with an icon under the common caption and
 * notices under the program's title.
 */
#include "copytrade/dialogs/copy_texts.h"

#include "ui/seam.h"

void Copy_Warn(const char16_t* text, ui::Wnd* owner) {
    ui::MessageBox(QString::fromUtf16(text), QString::fromUtf16(ui::kMessageCaption), ui::MB_OK | ui::MB_ICONWARNING,
                   owner);
}

void Copy_Tell(const char16_t* text, ui::Wnd* owner) {
    ui::MessageBox(QString::fromUtf16(text), QString::fromUtf16(kMirrordeskTitle), ui::MB_OK, owner);
}
