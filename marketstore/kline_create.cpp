/*
 * Rebuilds a file of raw BarRecords at another period. The source is read to its end, its bars
 * pass through a temporary KLine by OnBar, and that series' live bars are written over the target.
 * The store lock is held throughout, and a failure before the last step leaves the target as it
 * was.
 */
#include "marketstore/kline_create.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/log_writer.h"
#include "foundation/request_paths.h"
#include "marketstore/kline.h"
#include "marketstore/kline_store.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool Kline_CreatKbarData(const std::string& code, int periodSeconds, const std::string& source,
                         const std::string& target) {
    std::lock_guard guard(Kline_StoreLock());
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    if (ec || periodSeconds <= 0) return false;
    // Whole records only: the division leaves out a cut-off tail, and fread does not count one
    // either.
    const std::size_t n = static_cast<std::size_t>(size / sizeof(BarRecord));
    std::vector<BarRecord> buffer;
    try {
        buffer.resize(n + 1);
    } catch (const std::bad_alloc&) {
        File_Log("Kline_CreatKbarData", "数据申请出错!");
        return false;
    }
    KLine series(code, periodSeconds, kPriceLast, Data_GetMarketEdition());
    {
        const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(source.c_str(), "rb"));
        if (!in) return false;
        // At least one slot, so a source without a whole record still gives fread a valid request,
        // which returns 0 and ends the loop.
        const std::size_t chunk = n > 0 ? n : 1;
        for (;;) {
            const std::size_t got = std::fread(buffer.data(), sizeof(BarRecord), chunk, in.get());
            if (got == 0) break;
            for (std::size_t i = 0; i < got; ++i) {
                BarRecord& bar = buffer[i];
                BarRecord_SetCode(bar, code.substr(0, sizeof bar.code - 1));
                series.OnBar(bar);
            }
        }
    }
    const std::vector<BarRecord>& bars = series.LiveBars();
    const std::size_t count = std::min(bars.size(), n);
    return File_WriteWholeAtomic(
        target, std::string_view(reinterpret_cast<const char*>(bars.data()), count * sizeof(BarRecord)));
}
