/*
 * Keeps a user's titled snippets in an SQLite table and mirrors them in items_, which listings and
 * lookups read. The constructor opens the database and fills the mirror. Each change then runs as
 * SQL first and touches the mirror only when that succeeded, so the two agree. If opening fails,
 * open_ stays false, the list is empty and Add, Update and Delete return -1. The table has no
 * unique constraint on titles, so the check in Add is what keeps them unique.
 */
#include "editor/tools/code_segments.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_helpers.h"
#include "foundation/identity.h"
#include "platform/text_codec.h"

namespace {

constexpr int kBusyTimeoutMs = 60000;
constexpr const char* kCreateTable =
    "CREATE TABLE[CodeSegments](\t\t\t[title] VCHAR(256) NOT NULL,\t\t\t[code] "
    "VCHAR(2048) NOT NULL,\t\t\t[id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT); ";

} // namespace

// The path is built at the first call and not again, so the user id must be known by then; a later
// change of user does not reach this store.
CodeSegmentStore& CodeSegmentStore::Instance() {
    static CodeSegmentStore store(File_GetAppPath() + "system/user/" + UserIdentity::GetUserId() +
                                  "/CodeSegments.db");
    return store;
}

CodeSegmentStore::CodeSegmentStore(const std::string& path) {
    try {
        std::error_code ec;
        // Opening can create the file but not its folders. With ec passed, a failure here is not
        // thrown and shows up as a failing Open instead.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        db_.Open(platform::GbkToUtf8(path));
        db_.SetBusyTimeout(kBusyTimeoutMs);
        if (!db_.TableExists("CodeSegments")) db_.ExecDML(kCreateTable);
        open_ = true;
    } catch (const CppSQLite3Exception&) {
        // No database: an empty store whose changes all fail.
    }
    ReadAll();
}

void CodeSegmentStore::ReadAll() {
    items_.clear();
    if (!open_) return;
    try {
        for (CppSQLite3Query rows = db_.ExecQuery("select * from CodeSegments"); !rows.Eof();
             rows.NextRow()) {
            CodeSegmentItem item;
            item.SetTitle(rows.GetStringField("title"));
            item.SetCode(rows.GetStringField("code"));
            items_.push_back(std::move(item));
        }
    } catch (const CppSQLite3Exception&) {
        // The rows read so far stay.
    }
}

const std::vector<CodeSegmentItem>& CodeSegmentStore::GetItems() {
    // The constructor leaves loaded_ false although it has read the table, so the first call reads
    // once more, unless a successful Add came before it.
    if (!loaded_) {
        ReadAll();
        loaded_ = true;
    }
    return items_;
}

bool CodeSegmentStore::Exists(const CodeSegmentItem& item) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const CodeSegmentItem& listed) { return listed.GetTitle() == item.GetTitle(); });
}

int CodeSegmentStore::Add(const CodeSegmentItem& item) {
    if (Exists(item)) return 0;
    if (!open_) return -1;
    try {
        db_.ExecDML("insert into CodeSegments(title, code) values(?, ?)", {item.GetTitle(), item.GetCode()});
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
    items_.push_back(item);
    loaded_ = true;
    return 1;
}

int CodeSegmentStore::Update(const CodeSegmentItem& item) {
    if (!open_) return -1;
    try {
        // Matching no row is not an SQL error, so an unknown title also yields 1 and adds nothing.
        db_.ExecDML("update CodeSegments set title=?, code=? where title=?",
                    {item.GetTitle(), item.GetCode(), item.GetTitle()});
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
    for (CodeSegmentItem& listed : items_)
        if (listed.GetTitle() == item.GetTitle()) listed.SetCode(item.GetCode());
    return 1;
}

int CodeSegmentStore::Delete(const CodeSegmentItem& item) {
    if (!open_) return -1;
    try {
        db_.ExecDML("delete from CodeSegments where title=?", {item.GetTitle()});
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
    std::erase_if(items_,
                  [&](const CodeSegmentItem& listed) { return listed.GetTitle() == item.GetTitle(); });
    return 1;
}

void CodeSegmentStore::FillCode(CodeSegmentItem& item) const {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const CodeSegmentItem& listed) {
        return listed.GetTitle() == item.GetTitle();
    });
    if (found != items_.end()) item.SetCode(found->GetCode());
}
