#include "foundation/upfile_urls.h"

#include <initializer_list>

#include "foundation/text_helpers.h"
#include "platform/text_codec.h"

namespace {

std::wstring AppKeyUrl(const wchar_t* page, std::initializer_list<const std::wstring*> fields) {
    std::wstring url = page;
    url += L"?appKey=";
    bool first = true;
    for (const std::wstring* field : fields) {
        if (!first) url += L'|';
        first = false;
        url += platform::Utf8ToWide(Fun_UrlEscapeUtf8(platform::WideToUtf8(*field)));
    }
    return url;
}

} // namespace

std::wstring UpFile_UpdateFileUrl(const std::wstring& a, const std::wstring& b, const std::wstring& c,
                                  const std::wstring& d, const std::wstring& e) {
    return AppKeyUrl(L"/UpFile/UpdateFile.ashx", {&a, &b, &c, &d, &e});
}

std::wstring UpFile_UpdateReturnUrl(const std::wstring& a, const std::wstring& b) {
    return AppKeyUrl(L"/UpFile/UpdateReturn.ashx", {&a, &b});
}
