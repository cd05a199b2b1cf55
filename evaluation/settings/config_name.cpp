/*
 * Gives one verdict for a whole name: emptiness is tested first, then the first refused character
 * ends the scan.
 */
#include "evaluation/settings/config_name.h"

namespace {

// Twenty marks, "、" among them twice.
constexpr char16_t kMarks[] = u"￥…—（）！；：’“、|《，。》、？【】";

} // namespace

ConfigNameCheck EvaluationConfig_CheckName(const QString& name) {
    if (name.isEmpty()) return ConfigNameCheck::Empty;
    const QString marks = QString::fromUtf16(kMarks);
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        const bool asciiPlain = (code >= u'0' && code <= u'9') || (code >= u'a' && code <= u'z') ||
                                (code >= u'A' && code <= u'Z');
        // The ASCII half lets codes above 127 through, so "_" (95) fails there while "。" needs the
        // marks list.
        if ((code <= 127 && !asciiPlain) || marks.contains(c)) return ConfigNameCheck::HasSymbol;
    }
    return ConfigNameCheck::Valid;
}
