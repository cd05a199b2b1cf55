#pragma once

// History for a view before it runs live: the view's series loaded into the tick and K-line
// store (downloaded first where needed) and every formula recalculated bar by bar in history
// mode. Downloads run before the engine lock is taken, so live passes never wait for the network.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "strategy/policy_info.h"

// Loads and recalculates the view and the imported-indicator view; answers `start`.
std::string Pm_UseHisCalPolicy(std::int32_t kind, std::int32_t bars, const std::string& start,
                               const std::string& end, ViewKey key);
// The same for one date (`time` 0: now; kind 1 takes the day before); nothing when the view's
// first entry holds 10000 bars already. Empty for key 0.
std::string Pm_UseHisCalPolicyFromKbarNum(std::int64_t time, std::int32_t bars, std::int32_t kind,
                                          ViewKey key);
// Loads the view's history and recalculates its entries of the kind in history mode.
void Pm_CalcViewFromHis(ViewKey key, const std::string& start, const std::string& end, std::int32_t kind,
                        std::int32_t bars);
// Loads the series of the view's first valid entry of the kind; answers `start`.
std::string Pm_LoadViewHisData(ViewKey key, std::int32_t kind, std::int32_t bars, const std::string& start,
                               const std::string& end);
// Loads one entry's series once per `loaded` set: downloads (or local day files) into the store.
void Pm_LoadPolicyHisData(ViewKey key, int position, std::set<std::string>& loaded, std::int32_t bars,
                          const std::string& start, const std::string& end);
// The day files of a span of the period for the single-period test (files into `target`).
bool Pm_RequestHisData(std::vector<std::string>& target, std::int32_t period, const std::string& code,
                       const std::string& start, const std::string& end);
bool Pm_RecalcPolicyFromStore(std::int32_t kind, ViewKey key, int position);
// Hands the bars of the files (newest file first, oldest bars first within a file) to the series;
// false for an empty list.
bool Pm_GetHisDataToStore(const std::string& seriesKey, std::int32_t period,
                          const std::vector<std::string>& files);
bool Pm_GetHisDataToStoreFix(const std::string& seriesKey, std::int32_t period,
                             const std::vector<std::string>& files);
// Bars to ask for when `bars` bars of `period` seconds are wanted.
std::int32_t Pm_RequestSize(std::int32_t period, std::int32_t bars);
// Cuts `end` (YYYYMMDD) back to the longest playback span of period number n after `start`.
void Pm_LimitPlaybackEnd(const std::string& start, std::string& end, std::int32_t n);
