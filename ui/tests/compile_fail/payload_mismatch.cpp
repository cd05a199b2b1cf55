// Sends that must not compile: each case is built on its own and must fail on the payload check.
#include "ui/message.h"

namespace {

struct Record {
    int value = 0;
};

constexpr ui::Message<ui::WM_USER + 5, int> kCount;
constexpr ui::Message<ui::WM_USER + 6, Record*> kFill;
constexpr ui::Message<15001, QString, 3> kCodedText;

[[maybe_unused]] void Mismatch(ui::Wnd* target, ui::Hwnd handle) {
#if MISMATCH_CASE == 1
    ui::SendMessage(target, kCount, 0, u"三"); // text where a number is due
#elif MISMATCH_CASE == 2
    ui::SendMessage(target, kCount, 0, 2.5); // no silent narrowing
#elif MISMATCH_CASE == 3
    ui::PostMessage(handle, kFill, 0, static_cast<Record*>(nullptr)); // an address cannot be posted
#elif MISMATCH_CASE == 4
    ui::SendMessage(target, kCodedText, 7); // a number where text is due
#else
    ui::SendMessage(target, kCount, 0, 3);
    ui::SendMessage(target, kCodedText, u"交易此合约");
    (void)handle;
#endif
}

} // namespace
