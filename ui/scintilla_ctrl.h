#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/wnd.h"

class QsciScintillaBase;

namespace ui {

// The Scintilla editing control (CScintillaCtrl) on QScintilla, driven by SCI_ messages as the
// Parts do; texts passed to and from it are the control's own bytes (UTF-8 in code page 65001).
class ScintillaCtrl : public Wnd {
public:
    std::intptr_t SendScintilla(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    std::intptr_t SendScintilla(unsigned message, std::uintptr_t wParam, const char* text) const;
    std::intptr_t SendScintilla(unsigned message, const char* wParam, const char* lParam) const;

    std::string GetText() const;
    void SetText(const std::string& text);
    // The bytes of [start, end).
    std::string GetTextRange(std::intptr_t start, std::intptr_t end) const;

    // Notifications of the control (SCN_CHARADDED, SCN_MODIFIED with its modification type).
    std::function<void(int character)> onCharAdded;
    std::function<void(int modificationType, std::intptr_t position)> onModified;

protected:
    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    QsciScintillaBase* editor_ = nullptr;
};

} // namespace ui
