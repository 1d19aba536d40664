/*
 * Formats the current local time with strftime into fixed patterns, and gives Unix seconds from
 * the system clock.
 */
#include "util/time.h"

#include <chrono>
#include <ctime>

namespace mes {
namespace {

std::string formatLocalNow(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The longest pattern, "%Y/%m/%d %H:%M:%S ", makes 20 characters, which fit in buf.
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

}  // namespace

std::string nowText() { return formatLocalNow("%Y-%m-%d %H:%M:%S"); }
std::string todayText() { return formatLocalNow("%Y-%m-%d"); }
std::string logTimePrefix() { return formatLocalNow("%Y/%m/%d %H:%M:%S "); }
std::string todayDigits() { return formatLocalNow("%Y%m%d"); }

int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace mes
