#pragma once

#include <cstdint>
#include <string>

// The single-file upload of the business server: one HTTP/1.0 POST of a multipart/form-data
// body built byte by byte with the fixed boundary "-----------------------------33810676304678"
// and the form field "fileupload" (the peer reads this exact layout).

// Posts the file at `localPath` to host:port + `page` (a path with its query, its values already
// encoded) under the name `fileName`. Nothing is sent for a missing or empty file or a name that
// would break the part header (a quote or a line break). True when the server answered 2xx;
// callers that need to know ask the server's confirmation page.
bool HttpUploadFile(const std::wstring& host, const std::wstring& page, const std::wstring& localPath,
                    const std::wstring& fileName, std::uint16_t port);
