#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "ui/wnd.h"

class QTextBrowser;

namespace ui {

// The embedded browser window: static pages shown in QTextBrowser, fetched through the owner's
// fetcher (the HTTP helpers live above this layer). It runs no scripts; a page that needs a full
// browser (forms, scripts) goes to the desktop's browser through OpenUrl.
class BrowserWnd : public Wnd {
public:
    using PageFetcher = std::function<std::optional<QByteArray>(const QString& url)>;

    void SetPageFetcher(PageFetcher fetcher);
    // Fetches and shows the page; false when there is no fetcher or the fetch fails.
    bool Navigate(const QString& url);
    void SetHtml(const QString& html);
    QString GetPlainText() const;
    QString GetLocationUrl() const;

    // A page's text: GBK when the page declares gb2312, gbk or gb18030, else UTF-8.
    static QString DecodePage(const QByteArray& bytes);

protected:
    // Before a link is followed (BeforeNavigate2): true cancels it.
    virtual bool OnBeforeNavigate(const QString& url);

    QWidget* CreateWidget(QWidget* parent, unsigned style) override;
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    QTextBrowser* browser_ = nullptr;
    PageFetcher fetcher_;
    QString location_;
};

} // namespace ui
