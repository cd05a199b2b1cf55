#pragma once

#include <string>
#include <string_view>

// Downloads from the maker's servers with bounded tries, one log line per failed try and no
// pause between tries. Paths and queries belong to the callers, who percent-encode every value
// they put into one. A reply with an error status counts as a failed try, so an error page never
// becomes a cached file or a parsed reply. Callable from any thread.

// GET host:port/path into the file `localName` (relative to the program folder), at most 3 tries
// of 5 s. Each failed try is logged and its file removed, so a download that fails every time
// leaves no file behind.
bool HttpDownloadFile(const std::string& host, int port, const std::string& path,
                      const std::string& localName);

// GET host:port/path appended to `out`, at most 3 tries of 3 s. `out` only ever gains a whole reply.
bool HttpDownloadFileToMem(const std::string& host, int port, const std::string& path, std::string& out);

// The same for a whole URL given as wide text (converted to GBK).
bool HttpDownloadFileToMemCStr(std::wstring_view url, std::string& out);
bool HttpDownloadFileToMemW(const std::wstring& url, std::string& out);

// HttpDownloadFile from the business server, in up to 4 rounds (at most 12 requests).
bool Data_GetDataToFileFromServer(const std::string& path, const std::string& localName);

// HttpDownloadFileToMem from the server of `serverType` (SERVER_TYPE), in up to 4 rounds.
bool Data_GetJsonDataToMemFromServer(const std::string& path, std::string& out, int serverType);

// Fetches path + ".zep" into localName + ".zep" (up to 3 rounds of HttpDownloadFile), then
// unpacks it into `localName`: a gzip file arrives unpacked, any other file as it is. True when
// the file was fetched and written; `localName` is untouched otherwise.
bool DownloadFileAndHandle(const std::string& host, int port, const std::string& path,
                           const std::string& localName);
