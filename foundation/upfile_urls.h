#pragma once

#include <string>
#include <vector>

// Request paths of the business server's upload pages. The texts are joined by "|" into the
// appKey value; each text is percent-encoded on its own, so none can add a field or parameter.
std::wstring UpFile_UpdateFileUrl(const std::wstring& a, const std::wstring& b, const std::wstring& c,
                                  const std::wstring& d, const std::wstring& e);
std::wstring UpFile_UpdateReturnUrl(const std::wstring& a, const std::wstring& b);
// The strategy upload: "/CL/CLUpdateFile.ashx?appKey=" the five key texts "&data=" the data
// texts, each group joined by "|", each text encoded on its own.
std::wstring UpFile_PolicyUpdateFileUrl(const std::vector<std::wstring>& appKey, const std::vector<std::wstring>& data);
