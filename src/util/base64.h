#pragma once
// Base64 in its two alphabets: the standard one with padding (data URLs,
// keys and ciphertexts in settings and requests) and the URL-safe one
// without padding (cookie values, which must not hold '+', '/' or '=').
#include <string>
#include <string_view>

#include "util/result.h"

namespace mes {

std::string base64Encode(std::string_view bytes);
// Strict: standard alphabet, length a multiple of four, padding only at the
// end. The error names the first offending input byte.
Result<std::string> base64Decode(std::string_view text);

std::string base64UrlEncode(std::string_view bytes);
// URL-safe alphabet, no padding accepted.
Result<std::string> base64UrlDecode(std::string_view text);

}  // namespace mes
