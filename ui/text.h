#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Window text is QString; core code holds GBK (narrow) or wide text.
QString Text_FromGbk(std::string_view gbk);
std::string Text_ToGbk(const QString& text);
QString Text_FromWide(std::wstring_view wide);
std::wstring Text_ToWide(const QString& text);

// GetDlgItemInt: blanks skipped, an optional sign when `isSigned`, then the decimal digits up to
// the first other character; nothing when no digit comes first.
std::optional<long long> Text_LeadingInt(const QString& text, bool isSigned = true);

// LB_FINDSTRING / CB_FINDSTRING: the first item after `start` (-1: from the first item) whose
// text begins with `prefix`, ignoring case, wrapping round once; -1 when none does.
int Text_FindPrefix(const QStringList& items, int start, const QString& prefix);

} // namespace ui
