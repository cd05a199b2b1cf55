#include "marketstore/kline_create.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "marketstore/bar_record.h"
#include "refdata/history_files.h"

namespace {
std::mutex& KlineLock() {
    static std::mutex lock;
    return lock;
}
} // namespace

bool Kline_CreatKbarData(const std::string& code, int periodSeconds, const std::string& source,
                         const std::string& target) {
    std::lock_guard guard(KlineLock());
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    if (ec || periodSeconds <= 0) return false;
    std::vector<BarRecord> bars(size / sizeof(BarRecord));
    {
        std::ifstream in(source, std::ios::binary);
        in.read(reinterpret_cast<char*>(bars.data()),
                static_cast<std::streamsize>(bars.size() * sizeof(BarRecord)));
        bars.resize(static_cast<std::size_t>(in.gcount()) / sizeof(BarRecord));
    }
    std::vector<BarRecord> series;
    double slot = -1;
    for (BarRecord bar : bars) {
        BarRecord_SetCode(bar, code.substr(0, sizeof bar.code - 1));
        const double start = std::floor(bar.time / periodSeconds) * periodSeconds;
        if (!series.empty() && start == slot) {
            Data_JoinBar(series.back(), bar);
        } else {
            bar.time = start;
            series.push_back(bar);
            slot = start;
        }
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(series.data()),
              static_cast<std::streamsize>(series.size() * sizeof(BarRecord)));
    return static_cast<bool>(out);
}
