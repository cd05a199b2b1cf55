#pragma once

#include <string>

namespace ui {
class Wnd;
}

// The generator's preview of a compiled strategy on K-lines: the script editor's preview, with its
// chart, signals, parameter panel and money curve. A strategy previewed for the first time, or
// built again since its last preview, starts from the preview's default settings: its settings
// file is deleted first.
void Generator_ShowPreview(const std::string& name, bool rebuilt, ui::Wnd* owner);

// The strategy's preview settings file below the program folder; empty when the catalogue has
// no entry for it.
std::string Generator_PreviewSettingsPath(const std::string& name);
