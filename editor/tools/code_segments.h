#pragma once

#include <string>
#include <vector>

#include "foundation/cppsqlite3.h"

// The user's named code snippets, kept in system/user/<user>/CodeSegments.db and cached by
// one process-wide store. Titles and code are GBK bytes, stored as they are; titles are
// matched byte for byte and kept unique by the store.

class CodeSegmentItem {
public:
    void SetTitle(const std::string& title) { title_ = title; }
    void SetCode(const std::string& code) { code_ = code; }
    const std::string& GetTitle() const { return title_; }
    std::string GetCode() const { return code_; }
    bool operator==(const CodeSegmentItem&) const = default;

private:
    std::string title_;
    std::string code_;
};

class CodeSegmentStore {
public:
    // The store of the logged-in user, opened on first use.
    static CodeSegmentStore& Instance();

    // Opens (creating file and table when missing) the database at the full path and reads it.
    explicit CodeSegmentStore(const std::string& path);
    CodeSegmentStore(const CodeSegmentStore&) = delete;
    CodeSegmentStore& operator=(const CodeSegmentStore&) = delete;

    // The snippets in table order; the first call after opening reads the table again.
    const std::vector<CodeSegmentItem>& GetItems();
    bool Exists(const CodeSegmentItem& item) const;
    // 1 added; 0 when the title exists (nothing changes); -1 on a database error.
    int Add(const CodeSegmentItem& item);
    // Replaces the code of the snippet of the item's title: 1, or -1 on a database error.
    int Update(const CodeSegmentItem& item);
    // Removes the snippet of the item's title: 1, or -1 on a database error.
    int Delete(const CodeSegmentItem& item);
    // The code of the first snippet of the item's title into the item; unchanged when none.
    void FillCode(CodeSegmentItem& item) const;

private:
    void ReadAll();

    CppSQLite3DB db_;
    bool open_ = false;
    bool loaded_ = false;
    std::vector<CodeSegmentItem> items_;
};
