#pragma once
#include <string>
#include <string_view>

namespace mes::db {

// Camel case to snake case: createTimeBegin → create_time_begin,
// HTTPServer → http_server. A name that already holds an underscore is only
// lowered (name_Like → name_like). Results are cached: every condition key of
// every list request passes through here.
std::string humpToUnderline(std::string_view name);
// snake_case → lowerCamel (user_id → userId): the default JSON key of a field.
std::string underlineToCamel(std::string_view name);
// Wraps a column in backticks unless it is already quoted (`x`, "x", [x]).
std::string quoteColumn(std::string_view column);
// True when the text holds only ASCII letters, digits and (if allowed) underscores.
bool isIdentifier(std::string_view text, bool allowUnderscore);

}  // namespace mes::db
