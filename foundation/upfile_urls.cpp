/*
 * Builds the request paths of the upload pages from a page name and one or two groups of texts,
 * all through the same joining routine.
 */
#include "foundation/upfile_urls.h"

#include "foundation/text_helpers.h"
#include "platform/text_codec.h"

namespace {

// An empty text keeps its place, so a, empty, c gives "a||c" and the later fields do not shift.
void AppendFields(std::wstring& url, const std::vector<std::wstring>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) url += L'|';
        // Escaping works on UTF-8 bytes, hence the way there and back; the separator stays outside
        // it.
        url += platform::Utf8ToWide(Fun_UrlEscapeUtf8(platform::WideToUtf8(fields[i])));
    }
}

std::wstring AppKeyUrl(const wchar_t* page, const std::vector<std::wstring>& fields) {
    std::wstring url = page;
    url += L"?appKey=";
    AppendFields(url, fields);
    return url;
}

} // namespace

std::wstring UpFile_UpdateFileUrl(const std::wstring& a, const std::wstring& b, const std::wstring& c,
                                  const std::wstring& d, const std::wstring& e) {
    return AppKeyUrl(L"/UpFile/UpdateFile.ashx", {a, b, c, d, e});
}

std::wstring UpFile_UpdateReturnUrl(const std::wstring& a, const std::wstring& b) {
    return AppKeyUrl(L"/UpFile/UpdateReturn.ashx", {a, b});
}

std::wstring UpFile_PolicyUpdateFileUrl(const std::vector<std::wstring>& appKey, const std::vector<std::wstring>& data) {
    std::wstring url = AppKeyUrl(L"/CL/CLUpdateFile.ashx", appKey);
    url += L"&data=";
    AppendFields(url, data);
    return url;
}
