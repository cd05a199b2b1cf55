#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "records/bar_record.h"

// The lock of the playback downloads: one thread at a time cuts a whole file or builds the files
// of a walk's days, and a fetch by name waits for it.
std::recursive_mutex& Data_PlaybackDownloadLock();
// The lock of one contract's day files, by the code their names begin with: the walks over the
// days of different contracts run side by side, those of one contract one at a time. Where both
// are taken, the playback-download lock comes first.
std::mutex& Data_ContractFilesLock(const std::string& code);

// True when the file (full path) is a whole history file: its size is a multiple of a bar
// record and its bars' times never go backwards and lie before 2100 (not NaN, inf or 1e300).
// A cut or garbled download fails this.
bool Data_IsValidBarFile(const std::string& path);

// A downloaded bar file fit to keep: not an error page the server sent in its place, and a
// whole, time-ordered bar file (full path).
bool Data_IsSoundDownload(const std::string& path);

// Makes sure the day file (relative path "hisdata/<c>/<code>-<c>-<day>.dat") is on disk,
// fetching it from the contract's file server when missing. A stored error page ("404 Not",
// "503 Service" in a file below 1 kB) or a cut file is deleted and fetched once more; true
// when a sound file is present.
bool Data_DownloadFileFromFileName(const std::string& relativePath);

// The history request of `code` and `letter`, with the exchange of `exchangeCodeOf`.
std::string Data_HistoryRequest(const std::string& code, char letter, const std::string& exchangeCodeOf);

// GETs the history request `path` from the data server into `localName` (relative) and reads
// it back; false when either fails.
bool Data_FetchHistoryReply(const std::string& path, const std::string& localName, std::string& text);

// The history reply of the data server: ret 0 stores the file-server address of the code and
// letter; the bars of data_list (oldest first) come back with `code` in their code field.
bool Data_ParseHistoryReply(const std::string& text, const std::string& code, char letter,
                            const std::string& barCode, std::vector<BarRecord>& bars,
                            std::int32_t* lastIndex = nullptr);

// The day files of `count` `letter` bars of `code` from `startDay` to `endDay` (YYYYMMDD or
// YYYY-MM-DD; another text, an empty one included, is refused with a log line) into
// `out` (derived files for a multi-unit period), newest first. Day files already on disk are
// not fetched again, except today's (and in the night part tomorrow's); with `download` clear
// nothing is fetched. False when the trading days cannot be computed or a day file could not
// be fetched; the other days are fetched all the same and `out` lists every day, the missing
// ones included. Other letters go through MergeDataToData.
bool Data_GetDataFromServer(int count, char letter, std::vector<std::string>& out, bool download,
                            const std::string& code, const std::string& startDay, const std::string& endDay);

// Bars a span of whole days asks for: bars per day of the period times the days from
// `startDay` to `endDay` (YYYYMMDD or YYYY-MM-DD) counted inclusively; 10000 for w, m, q, y;
// 0 for a day of another form.
int Data_EstimateBarCount(int count, char letter, const std::string& startDay, const std::string& endDay);

// A big period by end time: the newest bars up to the end of `endDay` come from the data server;
// those of today become today's file, the older ones are merged into the history file
// <code>-<c>-his.dat. `out` gets the full paths of the history file and of today's file.
bool MergeDataToData(const std::string& code, int count, char letter, const std::string& startDay,
                     const std::string& endDay, std::vector<std::string>& out);

// The whole file `wholeFile` (relative) of a big period: fetched afresh from the file server
// as `remoteName` under the contract's path, then brought up to date with the bars of the
// history reply. The full path of the file, or empty when the reply had bars and the file holds
// none. A download that is not a sound bar file leaves the file on disk as it was.
std::string DownloadBigPeriodHisFile(const std::string& code, char letter, const std::string& wholeFile,
                                     const std::string& remoteName);
