#pragma once

#include <QString>

#include "ui/browser.h"
#include "ui/dialog.h"

// The browser of the notice viewer: links on a page go to the desktop's browser (http and
// https only), never into this window.
class CNoticeBrowser : public ui::BrowserWnd {
protected:
    bool OnBeforeNavigate(const QString& url) override;
};

// The modal dialog that shows a notice page: its browser fills the dialog and loads the page
// address the caller set, fetched over HTTP.
class CDlgMsgViewer : public ui::Dialog {
public:
    static constexpr int kTemplateId = 103;
    static constexpr int kIdPage = 1010;

    explicit CDlgMsgViewer(ui::Wnd* parent = nullptr);

    void SetPageUrl(const QString& url) { url_ = url; }
    const QString& PageUrl() const { return url_; }
    CNoticeBrowser& Browser() { return browser_; }

protected:
    bool OnInitDialog() override;

private:
    CNoticeBrowser browser_;
    QString url_;
};
