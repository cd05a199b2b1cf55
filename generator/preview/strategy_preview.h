#pragma once

#include <map>
#include <memory>
#include <string>

class CDlgStrategyPreview;
namespace ui {
class Wnd;
}

// The main window's one preview for the whole run: made and shown maximised at the first
// preview; later previews show it again without activating it, and first reload it when another
// strategy is previewed or the strategy was built again. Before the first load and every reload
// the strategy's preview settings file is deleted, so that each starts from the defaults.
class GeneratorPreview {
public:
    GeneratorPreview();
    ~GeneratorPreview();
    GeneratorPreview(const GeneratorPreview&) = delete;
    GeneratorPreview& operator=(const GeneratorPreview&) = delete;

    // `indicators`: the strategy's indicator calls -> name, "|" and values.
    void Show(const std::string& name, std::map<std::string, std::string> indicators, bool rebuilt,
              ui::Wnd* owner);
    // Destroys the window (before its owner goes).
    void Close();
    CDlgStrategyPreview* Dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<CDlgStrategyPreview> dialog_;
    std::string lastName_;
};
