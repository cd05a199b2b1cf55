#include "generator/preview/strategy_preview.h"

#include <filesystem>

#include "editor/backtest/preview_command.h"
#include "foundation/file_helpers.h"
#include "foundation/formula_catalogue.h"

std::string Generator_PreviewSettingsPath(const std::string& name) {
    const std::string relative = File_GetFormulaJsonPath(name);
    return relative.empty() ? std::string() : File_GetFullPath(relative);
}

void Generator_ShowPreview(const std::string& name, bool rebuilt, ui::Wnd* owner) {
    static std::string lastName; // the strategy of the last preview, on the window thread
    if (rebuilt || name != lastName) {
        const std::string path = Generator_PreviewSettingsPath(name);
        std::error_code error;
        if (!path.empty()) std::filesystem::remove(path, error);
    }
    lastName = name;
    Preview_ShowForStrategy(name, owner);
}
