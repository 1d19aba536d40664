/*
 * Converts field and key names between camel and snake case, and checks and quotes column
 * identifiers. humpToUnderline runs two passes, capital runs first and then lower-upper pairs. It
 * memoises the results in a process-wide map that all threads share under a reader-writer lock.
 */
#include "db/naming.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace mes::db {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// "([A-Z]+)([A-Z][a-z])" → "${1}_${2}", matches taken left to right without
// overlapping: a run of capitals followed by a capitalised word.
std::string splitCapitalRuns(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (!isUpper(s[i])) { out += s[i++]; continue; }
        size_t end = i;
        while (end < s.size() && isUpper(s[end])) ++end;
        // The greedy run gives back its last capital to the following word.
        if (end - i >= 2 && end < s.size() && isLower(s[end])) {
            // Example: HTTPServer has the capital run HTTPS followed by e, so HTTP is copied, then
            // _ and Se, giving HTTP_Server. A single capital, or a run at the end of the name, is
            // copied unchanged.
            out.append(s.substr(i, end - 1 - i));
            out += '_';
            out += s[end - 1];
            out += s[end];
            i = end + 1;
        } else {
            out.append(s.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

// "([a-z])([A-Z])" → "${1}_${2}".
std::string splitLowerUpper(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // A consumed pair is not rechecked, but the next pair may start right after it, so
        // createTimeBegin becomes create_Time_Begin before lowering.
        if (i + 1 < s.size() && isLower(s[i]) && isUpper(s[i + 1])) {
            out += s[i];
            out += '_';
            out += s[i + 1];
            i += 2;
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string convert(std::string_view name) {
    // An underscore anywhere skips both passes, so a mixed name like userName_Like is only
    // lowered, to username_like.
    if (name.find('_') != std::string_view::npos) return lowered(name);
    return lowered(splitLowerUpper(splitCapitalRuns(name)));
}

}  // namespace

std::string humpToUnderline(std::string_view name) {
    static std::shared_mutex mutex;
    static std::unordered_map<std::string, std::string> cache;
    {
        std::shared_lock lock(mutex);
        if (auto it = cache.find(std::string(name)); it != cache.end()) return it->second;
    }
    // The name is converted outside the lock. Two threads missing the same name may both convert
    // it, and emplace keeps whichever entry arrives first.
    std::string result = convert(name);
    std::unique_lock lock(mutex);
    // Keys come from clients; bound the cache so odd keys cannot grow it forever.
    if (cache.size() < 100000) cache.emplace(std::string(name), result);
    return result;
}

std::string underlineToCamel(std::string_view name) {
    std::string out;
    bool upperNext = false;
    for (char c : name) {
        // Underscores are dropped, and only a lowercase letter right after one is raised: a_1
        // gives a1, _x gives X and a__b gives aB.
        if (c == '_') { upperNext = true; continue; }
        out += upperNext && isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
        upperNext = false;
    }
    return out;
}

std::string quoteColumn(std::string_view column) {
    if (column.size() >= 2) {
        char first = column.front(), last = column.back();
        if ((first == '`' && last == '`') || (first == '"' && last == '"') || (first == '[' && last == ']'))
            return std::string(column);
    }
    std::string quoted;
    quoted.reserve(column.size() + 2);
    quoted += '`';
    quoted += column;
    quoted += '`';
    return quoted;
}

bool isIdentifier(std::string_view text, bool allowUnderscore) {
    for (char c : text) {
        bool ok = isUpper(c) || isLower(c) || (c >= '0' && c <= '9') || (allowUnderscore && c == '_');
        if (!ok) return false;
    }
    return true;
}

}  // namespace mes::db
