/*
 * Turns typed parameter rows into integer ranges and stops at the first row it cannot read. Ranges
 * and capital both go through ParamTable_ReadInt, so they accept the same spellings. Failures come
 * back as text, and an empty text means success.
 */
#include "optimiser/app/param_table.h"

#include "foundation/text_helpers.h"

using namespace Qt::StringLiterals;

namespace Tunesmith {

bool ParamTable_ReadInt(const QString& text, std::int32_t& out) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // isDigit alone would also accept the digits of other scripts. A lone sign or 99999999999
        // passes this loop and is turned down by toInt.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+'))) return false;
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok) return false;
    out = value;
    return true;
}

ParamTableGrid ParamTable_Read(const std::vector<ParamTableRow>& rows) {
    ParamTableGrid grid;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ParamTableRow& row = rows[i];
        std::int32_t current = 0;
        // Unreadable text leaves the 0, since out is written only on success. The value is pushed
        // regardless, so positions in current keep matching the rows.
        ParamTable_ReadInt(row.current, current);
        grid.current.push_back(current);
        if (row.start.trimmed().isEmpty() && row.end.trimmed().isEmpty()) continue;
        const QString prefix = u"参数 "_s + row.name + u": "_s;
        const auto refuse = [&](const QString& what) {
            grid.error = prefix + what;
            // Drops the ranges of earlier rows, so a refused table cannot be run in part.
            grid.ranges.clear();
            return grid;
        };
        ValueRange range;
        if (!ParamTable_ReadInt(row.start, range.start))
            return refuse(u"起始值\u201c"_s + row.start + u"\u201d不是整数"_s);
        if (!ParamTable_ReadInt(row.end, range.end))
            return refuse(u"结束值\u201c"_s + row.end + u"\u201d不是整数"_s);
        range.step = 1;
        if (!row.step.trimmed().isEmpty() && !ParamTable_ReadInt(row.step, range.step))
            return refuse(u"步长\u201c"_s + row.step + u"\u201d不是整数"_s);
        if (range.end < range.start) return refuse(u"起始值不能大于结束值"_s);
        if (range.step <= 0) return refuse(u"步长必须大于0"_s);
        grid.ranges[static_cast<std::int32_t>(i)] = range;
    }
    if (grid.ranges.empty()) grid.error = u"没有设置优化的参数,请设置"_s;
    return grid;
}

QString ParamTable_CapitalError(const QString& capital, std::int32_t& out) {
    // out may already hold 0 or a negative number when this refuses, so callers go by the message.
    if (!ParamTable_ReadInt(capital, out) || out <= 0) return u"初始资金必须是大于0的整数"_s;
    return {};
}

std::string ParamTable_StrParam(const std::string& paramText) {
    std::vector<std::string> pieces;
    Fun_SplitString(paramText, ",", pieces);
    std::string joined;
    for (const std::string& piece : pieces)
        if (!piece.empty()) joined += (joined.empty() ? "" : "/") + piece;
    return joined;
}

} // namespace Tunesmith
