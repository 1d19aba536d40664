/*
 * Writes each line with a single fwrite to stdout, then flushes.
 */
#include "util/log.h"

#include <cstdio>

namespace mes {

void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace mes
