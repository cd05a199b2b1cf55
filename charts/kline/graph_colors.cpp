/*
 * Holds the process's single chart colour scheme and overlays it with values from an INI file.
 * Each reader writes its field only when the key is present, so a partial file changes just the
 * colours and flags it names.
 */
#include "charts/kline/graph_colors.h"

#include <cstdlib>

#include "platform/profile.h"

namespace {

StockGraphColors& Scheme() {
    static StockGraphColors scheme;
    return scheme;
}

// The Windows reader's default text marks a missing key; _wtoi of a number text otherwise.
bool ReadNumber(const std::string& path, const char* key, long& value) {
    const std::string text = platform::ProfileGetString(path, "StockGraph", key, "NULL");
    if (text == "NULL") return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

void ReadColor(const std::string& path, const char* key, ui::ColorRef& color) {
    long value = 0;
    if (ReadNumber(path, key, value)) color = static_cast<ui::ColorRef>(value);
}

void ReadFlag(const std::string& path, const char* key, bool& flag) {
    long value = 0;
    // Any non-zero number sets the flag; "0" clears it.
    if (ReadNumber(path, key, value)) flag = value != 0;
}

} // namespace

const StockGraphColors& StockGraph_Colors() {
    return Scheme();
}

// Values go over the scheme in force, so a second read keeps what the first one set for keys it
// lacks, unless StockGraph_ResetColorScheme runs between them. The key spellings, "m_dowm" and
// "m_bUpSoild" included, are what files must contain.
void StockGraph_ReadColorScheme(const std::string& path) {
    StockGraphColors& s = Scheme();
    ReadColor(path, "m_bk", s.m_bk);
    ReadColor(path, "m_gridRect", s.m_gridRect);
    ReadColor(path, "m_up", s.m_up);
    ReadColor(path, "m_dowm", s.m_dowm);
    ReadColor(path, "m_turn", s.m_turn);
    ReadColor(path, "m_text1", s.m_text1);
    ReadColor(path, "m_text2", s.m_text2);
    ReadColor(path, "m_text3", s.m_text3);
    ReadColor(path, "m_splitterLine", s.m_splitterLine);
    ReadColor(path, "m_toolPoint", s.m_toolPoint);
    ReadColor(path, "m_toolLine", s.m_toolLine);
    ReadColor(path, "m_crossLine", s.m_crossLine);
    ReadColor(path, "m_selectPointDot", s.m_selectPointDot);
    ReadColor(path, "m_tick", s.m_tick);
    ReadFlag(path, "m_bMargin", s.m_bMargin);
    ReadColor(path, "m_margin", s.m_margin);
    ReadFlag(path, "m_bUpSoild", s.m_bUpSoild);
    ReadFlag(path, "m_bDownSoild", s.m_bDownSoild);
    const char* lineKeys[5] = {"m_line[0]", "m_line[1]", "m_line[2]", "m_line[3]", "m_line[4]"};
    for (int i = 0; i < 5; ++i)
        ReadColor(path, lineKeys[i], s.m_line[i]);
}

void StockGraph_ResetColorScheme() {
    // Assigns in place, so references obtained from StockGraph_Colors stay valid and see the
    // built-in values.
    Scheme() = StockGraphColors{};
}
