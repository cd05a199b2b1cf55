#pragma once

// (Header only.) Text lists written as UTF-16 literals: narrow literals are GBK in this code base.

#include <QStringList>
#include <initializer_list>

namespace generator_test {

inline QStringList Us(std::initializer_list<const char16_t*> texts) {
    QStringList list;
    for (const char16_t* text : texts)
        list << QString::fromUtf16(text);
    return list;
}

} // namespace generator_test
