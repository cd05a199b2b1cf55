/*
 * Converts window text to and from GBK and wide strings, and holds two text helpers for controls:
 * reading a leading integer and searching a list by prefix. GBK conversions go through UTF-8 in
 * both directions, with lengths passed explicitly so that no terminator is needed.
 */
#include "ui/text.h"

#include "platform/text_codec.h"

namespace ui {

QString Text_FromGbk(std::string_view gbk) {
    const std::string utf8 = platform::GbkToUtf8(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Text_ToGbk(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return platform::Utf8ToGbk(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString Text_FromWide(std::wstring_view wide) {
    return QString::fromWCharArray(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::wstring Text_ToWide(const QString& text) {
    return text.toStdWString();
}

std::optional<long long> Text_LeadingInt(const QString& text, bool isSigned) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (isSigned && i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        // Digits after the sixteenth are consumed but dropped, so the value cannot overflow:
        // 12345678901234567 gives 1234567890123456.
        if (value < 1'000'000'000'000'000LL) value = value * 10 + (text[i].unicode() - u'0');
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

int Text_FindPrefix(const QStringList& items, int start, const QString& prefix) {
    const int count = static_cast<int>(items.size());
    if (count == 0) return -1;
    // The search begins behind start and reaches start itself last. With three items and start 2
    // the order is 0, 1, 2; an out-of-range start begins at 0.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        if (items[i].startsWith(prefix, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

} // namespace ui
