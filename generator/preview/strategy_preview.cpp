/*
 * Owns the single preview dialog and decides on each show whether to create it, reload it or only
 * show it again.
 */
#include "generator/preview/strategy_preview.h"

#include "editor/backtest/preview_entries.h"
#include "generator/preview/strategy_preview_dlg.h"

GeneratorPreview::GeneratorPreview() = default;

GeneratorPreview::~GeneratorPreview() {
    Close();
}

void GeneratorPreview::Show(const std::string& name, std::map<std::string, std::string> indicators,
                            bool rebuilt, ui::Wnd* owner) {
    const bool fresh = dialog_ == nullptr;
    const bool reload = !fresh && (rebuilt || name != lastName_);
    if (fresh || reload) {
        // The deletion must come before CreateModeless and Reload, because both load the
        // strategy's settings.
        PreviewSettings_Delete(name);
        if (fresh) dialog_ = std::make_unique<CDlgStrategyPreview>(owner);
        dialog_->SetStrategyName(name);
        // This empties the local map; a show without a reload ignores it.
        dialog_->SetStrategyIndicators(indicators);
    }
    lastName_ = name;
    if (fresh) {
        dialog_->CreateModeless();
        dialog_->ShowWindow(ui::SW_SHOWMAXIMIZED);
        return;
    }
    if (reload) dialog_->Reload();
    dialog_->ShowWindow(ui::SW_SHOWNOACTIVATE);
}

void GeneratorPreview::Close() {
    dialog_.reset();
}
