/*
 * Wraps a QsciScintillaBase widget: attaching caches the typed pointer and forwards two editor
 * signals to the callbacks, and text access goes through Scintilla messages. Until a widget is
 * attached, messages return 0 and texts read as empty.
 */
#include "ui/scintilla_ctrl.h"

#include "ui/qsci_base.h"

namespace ui {

QWidget* ScintillaCtrl::CreateWidget(QWidget* parent, unsigned) {
    return new QsciScintillaBase(parent);
}

bool ScintillaCtrl::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QsciScintillaBase*>(widget) != nullptr;
}

void ScintillaCtrl::OnAttached() {
    editor_ = qobject_cast<QsciScintillaBase*>(GetWidget());
    // Mouse events of a scroll area arrive at its viewport, so it is registered too.
    AddInputWidget(editor_->viewport());
    QObject::connect(editor_, &QsciScintillaBase::SCN_CHARADDED, SignalContext(), [this](int character) {
        // The callback is tested when the signal fires, so it may be set or replaced after
        // attaching.
        if (onCharAdded) onCharAdded(character);
    });
    QObject::connect(editor_, &QsciScintillaBase::SCN_MODIFIED, SignalContext(),
                     [this](int position, int type, const char*, int, int, int, int, int, int, int) {
                         if (onModified) onModified(type, position);
                     });
}

std::intptr_t ScintillaCtrl::SendScintilla(unsigned message, std::uintptr_t wParam,
                                           std::intptr_t lParam) const {
    return editor_ != nullptr ? editor_->SendScintilla(message, static_cast<unsigned long>(wParam),
                                                       static_cast<long>(lParam))
                              : 0;
}

std::intptr_t ScintillaCtrl::SendScintilla(unsigned message, std::uintptr_t wParam, const char* text) const {
    return editor_ != nullptr ? editor_->SendScintilla(message, static_cast<unsigned long>(wParam), text) : 0;
}

std::intptr_t ScintillaCtrl::SendScintilla(unsigned message, const char* wParam, const char* lParam) const {
    return editor_ != nullptr ? editor_->SendScintilla(message, wParam, lParam) : 0;
}

std::string ScintillaCtrl::GetText() const {
    const std::intptr_t length = SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return GetTextRange(0, length);
}

void ScintillaCtrl::SetText(const std::string& text) {
    // The typed zero picks the integer overload; a plain 0 would also fit the const char* one and
    // be ambiguous. The text ends at its first zero byte.
    SendScintilla(QsciScintillaBase::SCI_SETTEXT, std::uintptr_t{0}, text.c_str());
}

std::string ScintillaCtrl::GetTextRange(std::intptr_t start, std::intptr_t end) const {
    if (editor_ == nullptr || end <= start) return {};
    // SCI_GETTEXTRANGE also writes a terminating zero: for [2, 5) the buffer has 4 bytes and is
    // cut to 3 afterwards.
    std::string text(static_cast<std::size_t>(end - start) + 1, '\0');
    editor_->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(static_cast<std::size_t>(end - start));
    return text;
}

} // namespace ui
