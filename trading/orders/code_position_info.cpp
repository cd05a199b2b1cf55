#include "trading/orders/code_position_info.h"

#include <map>
#include <mutex>

namespace {

struct CodePositionBook {
    std::mutex mutex;
    std::map<std::string, CodePositionInfo> records;
};

CodePositionBook& Book() {
    static CodePositionBook book;
    return book;
}

} // namespace

void Trade_ChangeCodePositionInfo(const std::string& code,
                                  const std::function<void(CodePositionInfo&)>& change) {
    auto& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    change(book.records[code]);
}

CodePositionInfo Trade_GetCodePositionInfo(const std::string& code) {
    auto& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    return book.records[code];
}

void Trade_ClearCodePositionInfo() {
    auto& book = Book();
    std::lock_guard<std::mutex> lock(book.mutex);
    book.records.clear();
}
