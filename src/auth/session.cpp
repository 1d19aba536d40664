/*
 * Builds and reads the signed session cookie value "<stamp>.<payload>.<mac>". encodeSession
 * serializes the typed values into a length-prefixed text, base64url-encodes it, and signs name,
 * stamp and encoded payload with HMAC-SHA256. decodeSession splits the value at its first two
 * dots, checks the MAC before trusting anything, then checks the stamp's age and parses the
 * payload back. The remaining functions build Set-Cookie values and pick one cookie out of a
 * Cookie request header.
 */
#include "auth/session.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <ctime>

#include <fmt/format.h>

#include "util/base64.h"

namespace mes::auth {
namespace {

// Payload: per value "<key length>:<key><type><value length>:<value>", type
// 'b' (value "0"/"1"), 'i' (decimal) or 's' (raw text). Length prefixes keep
// any byte in keys and texts unambiguous.
void appendField(std::string& out, std::string_view text) {
    // The decimal length comes before the colon, so the reader can take exactly that many bytes
    // even when the text itself contains colons or digits.
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// Keys come out in the map's sorted order, so equal value sets always serialize to the same bytes.
// Example: key "a" holding true gives "1:a", then 'b', then "1:1", that is "1:ab1:1".
std::string serialize(const SessionValues& values) {
    std::string out;
    for (const auto& [key, value] : values) {
        appendField(out, key);
        if (const bool* b = std::get_if<bool>(&value)) {
            out += 'b';
            appendField(out, *b ? "1" : "0");
        } else if (const int64_t* i = std::get_if<int64_t>(&value)) {
            out += 'i';
            appendField(out, std::to_string(*i));
        } else {
            out += 's';
            appendField(out, std::get<std::string>(value));
        }
    }
    return out;
}

// Accepts only a non-empty text that is entirely a number of type Int. Signs, spaces, trailing
// bytes and values that do not fit in Int all give nullopt.
template <class Int>
std::optional<Int> parseInteger(std::string_view text) {
    Int n{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

class PayloadReader {
public:
    explicit PayloadReader(std::string_view data) : rest_(data) {}
    bool done() const { return rest_.empty(); }

    // Example: with rest "3:abcX", colon is 1 and the length is 3, which does not exceed 6 - 1 - 1
    // = 4. The field is "abc" and "X" is left. A length that runs past the end gives nullopt and
    // leaves rest_ untouched.
    std::optional<std::string_view> field() {
        size_t colon = rest_.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        auto length = parseInteger<size_t>(rest_.substr(0, colon));
        // Here colon is less than rest_.size(), so the subtraction cannot wrap.
        if (!length || *length > rest_.size() - colon - 1) return std::nullopt;
        std::string_view text = rest_.substr(colon + 1, *length);
        rest_.remove_prefix(colon + 1 + *length);
        return text;
    }

    std::optional<char> type() {
        if (rest_.empty()) return std::nullopt;
        char c = rest_.front();
        rest_.remove_prefix(1);
        return c;
    }

private:
    std::string_view rest_;
};

// Booleans must be exactly "1" or "0", and integers must parse fully as int64_t. Text is taken as
// it is, including an empty one. Any other type letter rejects the payload.
std::optional<SessionValue> parseValue(char type, std::string_view text) {
    switch (type) {
        case 'b':
            if (text == "1") return SessionValue(true);
            if (text == "0") return SessionValue(false);
            return std::nullopt;
        case 'i':
            if (auto n = parseInteger<int64_t>(text)) return SessionValue(*n);
            return std::nullopt;
        case 's':
            return SessionValue(std::string(text));
        default:
            return std::nullopt;
    }
}

// Each step runs only when the one before it succeeded, so one failed part of an entry rejects the
// whole payload. A key given twice keeps its last value. Empty data gives an empty map.
std::optional<SessionValues> deserialize(std::string_view data) {
    SessionValues values;
    PayloadReader reader(data);
    while (!reader.done()) {
        auto key = reader.field();
        auto type = key ? reader.type() : std::nullopt;
        auto text = type ? reader.field() : std::nullopt;
        auto value = text ? parseValue(*type, *text) : std::nullopt;
        if (!value) return std::nullopt;
        values[std::string(*key)] = std::move(*value);
    }
    return values;
}

// Prefixing the name with its length keeps the name's boundary unambiguous, so a name containing
// "|" cannot be shifted into the stamp. Example: name "auth_session" and stamp "100" give
// "12:auth_session|100|<payload>". The payload is signed in its base64url form, exactly as it
// appears in the cookie.
std::string signature(const std::string& key, const std::string& name, std::string_view stamp,
                      std::string_view payload) {
    std::string message = fmt::format("{}:{}|{}|{}", name.size(), name, stamp, payload);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &macLength);
    return std::string(reinterpret_cast<const char*>(mac), macLength);
}

}  // namespace

std::string encodeSession(const std::string& key, const std::string& name, const SessionValues& values,
                          int64_t nowUnix) {
    std::string stamp = std::to_string(nowUnix);
    std::string payload = base64UrlEncode(serialize(values));
    // Base64url text contains no '.', so the two dots stay the only separators that decodeSession
    // splits on.
    return stamp + "." + payload + "." + base64UrlEncode(signature(key, name, stamp, payload));
}

Result<SessionValues> decodeSession(const std::string& key, const std::string& name, std::string_view cookieValue,
                                    int64_t nowUnix) {
    const Error malformed("session cookie is malformed");
    size_t firstDot = cookieValue.find('.');
    // When there is no first dot, npos is carried over, so a value with fewer than two dots is
    // rejected.
    size_t secondDot = firstDot == std::string_view::npos ? firstDot : cookieValue.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos) return malformed;
    std::string_view stamp = cookieValue.substr(0, firstDot);
    std::string_view payload = cookieValue.substr(firstDot + 1, secondDot - firstDot - 1);
    // Everything after the second dot is the MAC, so any further dot makes its decoding fail.
    auto mac = base64UrlDecode(cookieValue.substr(secondDot + 1));
    if (!mac) return malformed;

    std::string expected = signature(key, name, stamp, payload);
    // CRYPTO_memcmp compares in constant time over a fixed length, so the sizes must be checked
    // first. The signature is verified before the stamp or the payload is parsed.
    if (mac->size() != expected.size() || CRYPTO_memcmp(mac->data(), expected.data(), expected.size()) != 0)
        return Error("session cookie signature does not verify");

    auto signedAt = parseInteger<int64_t>(stamp);
    if (!signedAt) return malformed;
    // The limit is kSignedValueMaxAge = 4 × 604800 = 2419200 seconds. Stamps up to kClockSkew =
    // 300 seconds ahead of nowUnix are still accepted.
    if (nowUnix - *signedAt > kSignedValueMaxAge) return Error("session cookie has expired");
    if (*signedAt - nowUnix > kClockSkew) return Error("session cookie is signed in the future");

    auto bytes = base64UrlDecode(payload);
    if (!bytes) return malformed;
    auto values = deserialize(*bytes);
    if (!values) return malformed;
    return std::move(*values);
}

std::string httpDate(int64_t unixSeconds) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    // gmtime_r breaks the time down in UTC and writes into the local utc, so concurrent callers
    // share no state.
    gmtime_r(&t, &utc);
    return fmt::format("{}, {:02d} {} {:04d} {:02d}:{:02d}:{:02d} GMT", kDays[utc.tm_wday], utc.tm_mday,
                       kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string sessionCookieHeader(const std::string& name, const std::string& value, int maxAgeSeconds,
                                int64_t nowUnix) {
    // Expires is now + maxAgeSeconds as an HTTP date, and Max-Age repeats the same lifetime in
    // seconds.
    return fmt::format("{}={}; Path=/; Expires={}; Max-Age={}; HttpOnly", name, value,
                       httpDate(nowUnix + maxAgeSeconds), maxAgeSeconds);
}

std::string sessionDeletionHeader(const std::string& name) {
    // An empty value, an Expires of one second after the epoch and Max-Age=0 make the browser drop
    // the cookie at once.
    return fmt::format("{}=; Path=/; Expires={}; Max-Age=0; HttpOnly", name, httpDate(1));
}

std::optional<std::string> cookieFromHeader(std::string_view cookieHeader, std::string_view name) {
    // Strips spaces and tabs only, from both ends.
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    while (!cookieHeader.empty()) {
        size_t end = cookieHeader.find(';');
        std::string_view pair = trim(cookieHeader.substr(0, end));
        // When no ';' is left, the whole rest is consumed, so the loop ends after this pair.
        cookieHeader.remove_prefix(end == std::string_view::npos ? cookieHeader.size() : end + 1);
        size_t eq = pair.find('=');
        // Pairs without '=' and pairs with another name are skipped. The first match wins.
        if (eq == std::string_view::npos || trim(pair.substr(0, eq)) != name) continue;
        std::string_view value = trim(pair.substr(eq + 1));
        // One surrounding pair of double quotes is removed. Example: auth_session="x" gives x.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace mes::auth
