#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "records/bar_record.h"

// The bar history under hisdata/<letter>/ of the program folder: every ".dat" file is a bare
// array of 98-byte BarRecords in ascending time order. Paths given as "relative" are relative
// to the program folder; the others are full paths.

// Adds a later base bar to the bar it belongs to: its close, open interest and volume, and the
// extremes; open, time and the bid and ask fields stay those of the first bar.
void Data_JoinBar(BarRecord& into, const BarRecord& bar);

// Seconds of one base bar of the letter (d 86400, f 60, h 3600, s 5); -1 for the others.
int Data_GetBaseBarSeconds(char letter);
// Base bars per bar of `count` units: n for d f h t w m y, n / 5 for s, -1 for the others.
int Data_GetBaseBarMultiple(int count, char letter);
// "hisdata/<letter>/" relative to the program folder.
std::string Data_HisFolder(char letter);
// Creates that folder when missing.
void Data_MakeHisFolder(char letter);
// folder + code (month-letter form) + "-" + letter + "-" + datePart + ".dat".
std::string Data_MakeDayFileName(char letter, const std::string& code, const std::string& datePart,
                                 const std::string& folder);
// Full path of `name` with the count put before the letter in its file-name part:
// "-<c>-" becomes "-<n><c>-" (day and whole files), "-<c>." becomes "-<n><c>." (chunk files).
std::string Data_MultiPeriodDayName(char letter, const std::string& name, int count);
std::string Data_MultiPeriodFileName(char letter, const std::string& name, int count);

// Number of whole bars in the file (full path); 0 when it cannot be opened.
int Data_GetFileBarCount(const std::string& path);
// Every bar of the file (full path) in file order; `bars` is replaced only when one was read.
void Data_GetFileDataToVector(const std::string& path, std::vector<BarRecord>& bars);
// Writes the bars as the whole file (full path), replacing it in one step; false when it
// cannot be written.
bool Data_WriteBarFile(const std::string& path, std::span<const BarRecord> bars);
// Appends the bars to the file (full path).
void WriteTodayKbarToFile(const std::string& path, const BarRecord* bars, int count);
// Deletes the file (relative) and, for a multi-unit period, its derived file.
void DeleteTodayKdata(char letter, int count, const std::string& relativePath);
// Merges new bars into the history file (relative): bars before the file's first bar go in
// front, bars after its last bar behind, the rest are already there. Answers true.
bool Data_MergeIntoHisFile(const std::string& relativePath, const BarRecord* bars, int count);
// Derived files of every listed base file (relative names), built by aggregating base bars;
// listed from the last name to the first. A base file that cannot be opened is passed over.
bool Data_BuildMultiPeriodFiles(int count, char letter, const std::vector<std::string>& names,
                                std::vector<std::string>& out);

// The K-line store's builder of a period's bars from a base file: (code, period seconds,
// source full path, target full path) -> done. Installed by the K-line store at start.
using KlineCreateFn = std::function<bool(const std::string&, int, const std::string&, const std::string&)>;
void Data_SetKlineCreator(KlineCreateFn creator);

// Derived files of the listed base files, reusing those on disk (today's are rebuilt) and
// having the K-line store build the others. fileNameRule: Data_MultiPeriodFileName, else
// Data_MultiPeriodDayName.
bool Data_GetMultiPeriodFiles(const std::string& code, int count, char letter,
                              const std::vector<std::string>& names, std::vector<std::string>& out,
                              bool fileNameRule);

// The start-up timing log: while on, each step logs the milliseconds since the previous one.
// Data_StartCountTime names the run and starts the clock; Data_StopCountTime switches it off.
void Data_StartCountTime(const std::string& tag);
void Data_StopCountTime();
// Logs the step and answers the current tick count in milliseconds; 0 (and nothing logged)
// while off.
unsigned Data_CountTime(int step);
