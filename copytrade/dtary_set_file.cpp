/*
 * Maps the copy settings record to and from the key table of its JSON settings file. Both
 * directions walk the table up to its end mark and use the position to find the matching field.
 */
#include "copytrade/dtary_set_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "foundation/log_writer.h"
#include "foundation/user_settings.h"

namespace {

// The record's fields in the key table's order.
std::int32_t* Fields(DtarySetting& s, int index) {
    // Position i here must belong to entry i of the key table. The index is not checked, so a new
    // key needs a field here as well.
    std::int32_t* const fields[] = {&s.emDirection, &s.emOperate, &s.emDtaryPrice,  &s.emType,
                                    &s.emRepeat,    &s.nHandnum,  &s.nTimesHandnum, &s.nCancel,
                                    &s.nJump,       &s.nRepeatNum};
    return fields[index];
}

// A field's text read by its leading digits, as the file has always been read; a number beyond
// the field's range takes the key's default, and the log says so.
std::int32_t FieldNumber(const std::string& text, const SetFileKeyItem& key) {
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would spoil a good
    // number.
    errno = 0;
    // "12abc" gives 12. "3000000000" fits a long long but exceeds 2147483647, so the default is
    // used.
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != ERANGE && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(number);
    File_Log("CDtarySetFileToJson::ReadFromMap", "%s=%s 不是范围内的数值,取默认值%s", key.name, text.c_str(),
             key.value.c_str());
    return static_cast<std::int32_t>(std::strtol(key.value.c_str(), nullptr, 10));
}

} // namespace

bool CDtarySetFileToJson::Load(DtarySetting& record) {
    return SetFileToJson::Load(Settings_DtarySetKeys(), File_GetUserSetFilePath(kUserFileDtarySet), &record);
}

bool CDtarySetFileToJson::ReadFromMap(TextMap& map, void* record) {
    auto& s = *static_cast<DtarySetting*>(record);
    const SetFileKeyItem* keys = Settings_DtarySetKeys();
    for (int i = 0; keys[i].type != kSetFileKeyEnd; ++i) {
        // A key absent from the map gives 0, not its default; the default serves only numbers out
        // of range.
        const auto it = map.find(keys[i].name);
        *Fields(s, i) = it == map.end() ? 0 : FieldNumber(it->second.value, keys[i]);
    }
    return true;
}

bool CDtarySetFileToJson::WriteToMap(TextMap& map, void* record) {
    auto& s = *static_cast<DtarySetting*>(record);
    const SetFileKeyItem* keys = Settings_DtarySetKeys();
    for (int i = 0; keys[i].type != kSetFileKeyEnd; ++i) {
        SetFileKeyItem& item = map[keys[i].name];
        // Copying the entry also copies its default value, so the current number must be set
        // afterwards.
        item = keys[i];
        item.value = std::to_string(*Fields(s, i));
    }
    return true;
}
