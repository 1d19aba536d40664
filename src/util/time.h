#pragma once
#include <cstdint>
#include <string>

namespace mes {

// Local time as "YYYY-MM-DD hh:mm:ss": the prefix of the system's log lines
// and the form in which date-times travel.
std::string nowText();
// Local date as "YYYY-MM-DD".
std::string todayText();
// Local date as "YYYYMMDD".
std::string todayDigits();
int64_t unixNow();
// The standard log facility's prefix, "YYYY/MM/DD hh:mm:ss " in local time.
std::string logTimePrefix();

}  // namespace mes
