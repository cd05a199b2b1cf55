#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Call templates come from formula.db: they are filled by this substitution, never handed to
// printf as a format.

namespace generator {

// The template with its "%s" replaced by the values in order and "%%" by "%"; nullopt when it
// holds another conversion or a number of "%s" other than the number of values.
std::optional<std::string> Generator_FillTemplate(std::string_view text, std::span<const std::string> values);

} // namespace generator
