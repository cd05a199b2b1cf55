#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The chunked history of the model loader: the newest bars arrive with the history reply as
// the current file hisdata/<c>/<code>-<c>.dat, older ones as chunk files <name>_<i>-<c>.dat
// (1 oldest) on the file server. A per-contract cache remembers how far back a model has been
// handed bars, so each call pages further back in time.

// Requests the newest history; fills the chunk lists (oldest first, the current file last with
// remote path "No"). The relative path of the current file when it was written, else empty.
std::string Read_TodayJsonData(const std::string& code, char letter, std::vector<std::string>& remote,
                               std::vector<std::string>& local);
// Bar count of the chunk file, fetched unless `reuse` and on disk, or made locally ("No");
// -1 when the fetch failed.
std::int32_t Data_FetchHisChunk(const std::string& code, char letter, const std::string& local,
                                const std::string& remote, bool reuse);
// The next older files holding at least `wanted` bars (derived files for a multi-unit period),
// oldest first. False when nothing older is left for the same count or no chunk list could be
// had. Other letters get the whole file of the period (always true).
bool Data_LoadHisDayFile(std::int32_t count, char letter, std::int32_t wanted, std::vector<std::string>& out,
                         const std::string& code);
void Data_ClearHisCache(const std::string& code, std::int32_t periodSeconds);
