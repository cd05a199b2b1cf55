/*
 * Shows fetched pages in a QTextBrowser whose own link handling is switched off. A click is
 * resolved against the current location, offered to OnBeforeNavigate and, unless cancelled, passed
 * to Navigate, which calls the fetcher, decodes the bytes and shows the result.
 */
#include "ui/browser.h"

#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>

#include "ui/text.h"

using namespace Qt::StringLiterals;

namespace ui {

QWidget* BrowserWnd::CreateWidget(QWidget* parent, unsigned /*style*/) {
    auto* browser = new QTextBrowser(parent);
    // Otherwise QTextBrowser would try to load a clicked link itself, past the fetcher.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    return browser;
}

bool BrowserWnd::AcceptsWidget(QWidget* widget) const {
    return qobject_cast<QTextBrowser*>(widget) != nullptr;
}

void BrowserWnd::OnAttached() {
    browser_ = qobject_cast<QTextBrowser*>(GetWidget());
    AddInputWidget(browser_->viewport());
    QObject::connect(browser_, &QTextBrowser::anchorClicked, SignalContext(), [this](const QUrl& link) {
        const QString url = QUrl(location_).resolved(link).toString();
        if (!OnBeforeNavigate(url)) Navigate(url);
    });
}

bool BrowserWnd::OnBeforeNavigate(const QString& /*url*/) {
    return false;
}

void BrowserWnd::SetPageFetcher(PageFetcher fetcher) {
    fetcher_ = std::move(fetcher);
}

bool BrowserWnd::Navigate(const QString& url) {
    if (!fetcher_) return false;
    const std::optional<QByteArray> page = fetcher_(url);
    if (!page) return false;
    // Set only after a successful fetch: a failure keeps the old page together with the base for
    // its relative links.
    location_ = url;
    browser_->setHtml(DecodePage(*page));
    return true;
}

void BrowserWnd::SetHtml(const QString& html) {
    browser_->setHtml(html);
}

QString BrowserWnd::GetPlainText() const {
    return browser_->toPlainText();
}

QString BrowserWnd::GetLocationUrl() const {
    return location_;
}

QString BrowserWnd::DecodePage(const QByteArray& bytes) {
    static const QRegularExpression charset(u"charset\\s*=\\s*[\"']?\\s*(gb2312|gbk|gb18030)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the search works before the encoding is known. A
    // declaration beyond the first 2048 bytes is not seen.
    const QString head = QString::fromLatin1(bytes.left(2048));
    if (charset.match(head).hasMatch())
        return Text_FromGbk(std::string_view(bytes.constData(), bytes.size()));
    return QString::fromUtf8(bytes);
}

} // namespace ui
