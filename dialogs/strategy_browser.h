#pragma once

#include <QString>
#include <string>

#include "ui/browser.h"

// The terminal's web-page control: the page browser with the capture of strategy links. A link to
// the strategy file page "CLFile.aspx" is not followed: the package behind it is downloaded,
// imported into the user's strategies and recorded in the user's download list, when the link
// is the business server's; another host's link is refused. Every other link navigates as usual.
class CMySimpleBrowser : public ui::BrowserWnd {
public:
    CMySimpleBrowser();
    ~CMySimpleBrowser() override;

    // Keeps the link and fetches its package; the package path, empty when the download failed.
    std::string DownloadLink(const std::wstring& link);
    // Imports the package; on success the link is recorded and forgotten.
    bool ImportDownloaded(const std::string& packagePath);

    const std::wstring& GetCapturedLink() const { return capturedLink_; }
    const std::wstring& GetStrategyName() const { return strategyName_; }

protected:
    bool OnBeforeNavigate(const QString& url) override;

private:
    std::wstring capturedLink_;
    std::wstring strategyName_;
};
