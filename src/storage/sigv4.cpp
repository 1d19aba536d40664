/*
 * Builds AWS Signature Version 4 values from plain data. canonicalRequest joins the method, the
 * encoded path, the sorted encoded query, the lower-cased sorted headers, their name list and the
 * payload hash; stringToSign hashes that text under a day/region/service scope; signingKey derives
 * a day key through a chain of HMACs; signature and authorization combine the results. Nothing is
 * cached, so signedHeaderNames and canonicalRequest each recompute canonicalHeaders, and since
 * both sort the same way their name order matches.
 */
#include "storage/sigv4.h"

#include <openssl/evp.h>
#include <fmt/format.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>

namespace mes::storage {
namespace {

constexpr char kAlgorithm[] = "AWS4-HMAC-SHA256";

// Lower-case hex, high nibble first, two characters per byte: the byte 0xA5 gives "a5", and a
// 32-byte digest gives 64 characters.
std::string toHex(const unsigned char* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0f];
    }
    return out;
}

// Returns the raw MAC bytes (32 for SHA-256), not hex, so that signingKey can feed each result in
// as the key of the next HMAC.
std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    return std::string(reinterpret_cast<const char*>(mac), len);
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Header values are signed trimmed, with inner runs of spaces folded to one.
std::string foldSpaces(std::string_view value) {
    std::string out;
    bool pendingSpace = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // A blank becomes pending only once text has been written, and a pending blank is
            // emitted only before a later character, so "  a \t b  " folds to "a b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// Sorting the pairs orders them by lower-cased name, then by value; a name given twice stays as
// two entries.
NameValues canonicalHeaders(const NameValues& headers) {
    NameValues out;
    for (const auto& [name, value] : headers) out.emplace_back(lowerCase(name), foldSpaces(value));
    std::sort(out.begin(), out.end());
    return out;
}

std::string credentialScope(const SigningScope& scope) {
    // The day is the first eight characters of amzDate: "20130524T000000Z" with us-east-1 and s3
    // gives "20130524/us-east-1/s3/aws4_request".
    return scope.amzDate.substr(0, 8) + "/" + scope.region + "/" + scope.service + "/aws4_request";
}

}  // namespace

std::string uriEncode(std::string_view text, bool keepSlash) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Each byte is tested alone, so a multi-byte UTF-8 character becomes several upper-case %XX
    // groups; "/bucket/a b.png" with keepSlash gives "/bucket/a%20b.png", and without it each '/'
    // becomes "%2F".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0f];
        }
    }
    return out;
}

std::string canonicalQueryString(const NameValues& query) {
    NameValues encoded;
    // Pairs are encoded before sorting, so the order follows the encoded bytes, and equal names
    // are ordered by value.
    for (const auto& [name, value] : query) encoded.emplace_back(uriEncode(name, false), uriEncode(value, false));
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto& [name, value] : encoded) {
        if (!out.empty()) out += '&';
        // An empty value still gets its '=': {"partNumber","2"},{"uploads",""} gives
        // "partNumber=2&uploads=".
        out += name + "=" + value;
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    return toHex(digest, len);
}

std::string amzDate(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char buf[20];
    size_t n = std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(buf, n);
}

std::string signedHeaderNames(const SigningRequest& request) {
    std::string out;
    for (const auto& header : canonicalHeaders(request.headers)) {
        if (!out.empty()) out += ';';
        out += header.first;
    }
    return out;
}

std::string canonicalRequest(const SigningRequest& request) {
    std::string out = fmt::format("{}\n{}\n{}\n", request.method, uriEncode(request.path, true),
                                  canonicalQueryString(request.query));
    for (const auto& [name, value] : canonicalHeaders(request.headers)) out += fmt::format("{}:{}\n", name, value);
    // The leading newline ends the header block with an empty line; the payload hash closes the
    // text with no newline after it.
    out += fmt::format("\n{}\n{}", signedHeaderNames(request), request.payloadHash);
    return out;
}

std::string stringToSign(const SigningScope& scope, const std::string& canonical) {
    return std::string(kAlgorithm) + "\n" + scope.amzDate + "\n" + credentialScope(scope) + "\n" + sha256Hex(canonical);
}

std::string signingKey(const SigningScope& scope) {
    // Only the day feeds the chain, so the key is the same for every request signed on that UTC
    // day.
    std::string dateKey = hmacSha256("AWS4" + scope.secretKey, scope.amzDate.substr(0, 8));
    std::string regionKey = hmacSha256(dateKey, scope.region);
    std::string serviceKey = hmacSha256(regionKey, scope.service);
    return hmacSha256(serviceKey, "aws4_request");
}

std::string signature(const SigningScope& scope, const SigningRequest& request) {
    std::string mac = hmacSha256(signingKey(scope), stringToSign(scope, canonicalRequest(request)));
    return toHex(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

std::string authorization(const SigningScope& scope, const SigningRequest& request) {
    return std::string(kAlgorithm) + " Credential=" + scope.accessKey + "/" + credentialScope(scope) +
           ",SignedHeaders=" + signedHeaderNames(request) + ",Signature=" + signature(scope, request);
}

}  // namespace mes::storage
