#pragma once

#include "copytrade/copy_records.h"
#include "foundation/settings_file.h"

// DtarySetCfg.json of the platform user (per-user settings file 10): the copy settings the
// account dialogs offer. Every key is an integer; a missing file is written with the defaults
// of a new followed account. Load, change the record, Update.
class CDtarySetFileToJson : public SetFileToJson {
public:
    bool Load(DtarySetting& record);
    // Each key's leading decimal digits (with a sign), 0 for a text without digits.
    bool ReadFromMap(TextMap& map, void* record) override;
    // Each number as "%d".
    bool WriteToMap(TextMap& map, void* record) override;
};
