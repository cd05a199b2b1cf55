#include "copytrade/dtary_set_file.h"

#include <cstdlib>
#include <string>

#include "foundation/user_settings.h"

namespace {

// The record's fields in the key table's order.
std::int32_t* Fields(DtarySetting& s, int index) {
    std::int32_t* const fields[] = {&s.emDirection, &s.emOperate, &s.emDtaryPrice,  &s.emType,
                                    &s.emRepeat,    &s.nHandnum,  &s.nTimesHandnum, &s.nCancel,
                                    &s.nJump,       &s.nRepeatNum};
    return fields[index];
}

} // namespace

bool CDtarySetFileToJson::Load(DtarySetting& record) {
    return SetFileToJson::Load(Settings_DtarySetKeys(), File_GetUserSetFilePath(kUserFileDtarySet), &record);
}

bool CDtarySetFileToJson::ReadFromMap(TextMap& map, void* record) {
    auto& s = *static_cast<DtarySetting*>(record);
    const SetFileKeyItem* keys = Settings_DtarySetKeys();
    for (int i = 0; keys[i].type != kSetFileKeyEnd; ++i) {
        const auto it = map.find(keys[i].name);
        *Fields(s, i) = it == map.end() ? 0 : static_cast<std::int32_t>(std::atoi(it->second.value.c_str()));
    }
    return true;
}

bool CDtarySetFileToJson::WriteToMap(TextMap& map, void* record) {
    auto& s = *static_cast<DtarySetting*>(record);
    const SetFileKeyItem* keys = Settings_DtarySetKeys();
    for (int i = 0; keys[i].type != kSetFileKeyEnd; ++i) {
        SetFileKeyItem& item = map[keys[i].name];
        item = keys[i];
        item.value = std::to_string(*Fields(s, i));
    }
    return true;
}
