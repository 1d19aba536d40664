#pragma once
#include <string_view>

namespace mes {

// Writes one of the system's own lines to standard output in a single write
// and flushes it, so lines from concurrent threads never interleave and show
// at once whatever the buffering of the stream.
void printLine(std::string_view line);

}  // namespace mes
