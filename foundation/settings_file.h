#pragma once

#include <map>
#include <string>

// Small JSON settings files: a flat object whose keys come from a fixed key table and whose
// values are all texts. A subclass binds one record type and converts between it and the texts.
// Use on the stack: construct, Load into a record, read it; to save change the record, Update.

enum SetFileKeyType : int {
    kSetFileKeyEnd = 0, // ends a key table
    kSetFileKeyInteger = 1,
    kSetFileKeyReal = 2,
    kSetFileKeyText = 3,
};

// One entry of a key table (value: the default) and of the text map (value: the current text).
struct SetFileKeyItem {
    char name[50]; // the JSON key in GBK, at most 49 bytes and always terminated
    int type;
    std::string value;
};

class SetFileToJson {
public:
    using TextMap = std::map<std::string, SetFileKeyItem>; // ordered by the bytes of the key

    SetFileToJson();
    virtual ~SetFileToJson();
    SetFileToJson(const SetFileToJson&) = delete;
    SetFileToJson& operator=(const SetFileToJson&) = delete;

    // Binds the key table (ended by a kSetFileKeyEnd entry), the file (relative to the program
    // folder) and the record, and fills the record:
    // - a missing file: the record gets the defaults and the file is written with them;
    // - a readable file: each key takes the file's text, or its default when the member is
    //   absent, null, an array or an object; a file that is not a JSON object gives every default
    //   and is left as it is until the next save; true;
    // - a file that cannot be read: the record gets the defaults, the map is emptied; false.
    bool Load(const SetFileKeyItem* table, const std::string& fileName, void* record);
    // The same for a file named by its full path (a settings file a caller hands over).
    bool LoadFile(const SetFileKeyItem* table, const std::string& fullPath, void* record);

    // WriteToMap from the bound record, then Save.
    bool Update();
    // Writes the map as one compact JSON object (members in key order, every value a string);
    // false when the file cannot be written (the old file then stays whole).
    bool Save();

    // Copies the texts of the map into the record.
    virtual bool ReadFromMap(TextMap& map, void* record) = 0;
    // Writes the record's fields into the map as texts.
    virtual bool WriteToMap(TextMap& map, void* record) = 0;

private:
    TextMap map_;
    const SetFileKeyItem* table_ = nullptr;
    void* record_ = nullptr;
    std::string path_; // full
};
