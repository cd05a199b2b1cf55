#pragma once

// The trader's quick contracts of the top bar: two parallel lists (names, codes) kept per user
// in user/<user id>/SaveTopCode.json as two texts joined with "|".

#include <cstdint>
#include <map>
#include <string>
#include <vector>

std::string TopCode_FilePath();
// Both lists stay empty when the file, either member or either text is missing.
void TopCode_Load(std::vector<std::string>& names, std::vector<std::string>& codes);
bool TopCode_Save(const std::vector<std::string>& names, const std::vector<std::string>& codes);
// The codes of `before` that `after` lacks, and those of `after` that `before` lacks.
void TopCode_Diff(const std::vector<std::string>& before, const std::vector<std::string>& after,
                  std::vector<std::string>& removed, std::vector<std::string>& added);
// Subscribes every code for quote-list ticks (its key kept in `keys`) or releases it.
void TopCode_SubscribeAll(const std::vector<std::string>& codes, bool subscribe, std::uintptr_t owner,
                          std::map<std::string, std::string>& keys);
