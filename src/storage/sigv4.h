#pragma once
// AWS Signature Version 4 for S3 requests sent with an Authorization header.
// Pure functions: the caller supplies the time, the headers it will send and
// the payload hash, and must then send exactly those headers unchanged.
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mes::storage {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct SigningRequest {
    std::string method;       // "GET", "PUT", ...
    std::string path;         // raw (unencoded) path, e.g. "/bucket/2023-08-24/a b.png"
    NameValues query;         // raw names and values; order does not matter
    NameValues headers;       // every header to sign; names in any case
    std::string payloadHash;  // hex SHA-256 of the body, or "UNSIGNED-PAYLOAD"
};

struct SigningScope {
    std::string accessKey;
    std::string secretKey;
    std::string region;   // "us-east-1"
    std::string service;  // "s3"
    std::string amzDate;  // "20130524T000000Z"
};

// RFC 3986 percent-encoding of every byte but A-Z a-z 0-9 - . _ ~ (and '/'
// when keepSlash): the form S3 expects in canonical paths and query strings.
std::string uriEncode(std::string_view text, bool keepSlash);
std::string canonicalQueryString(const NameValues& query);
std::string sha256Hex(std::string_view data);
// "YYYYMMDDThhmmssZ" in UTC.
std::string amzDate(std::time_t when);

std::string canonicalRequest(const SigningRequest& request);
std::string signedHeaderNames(const SigningRequest& request);
std::string stringToSign(const SigningScope& scope, const std::string& canonical);
// The raw 32-byte key derived from the secret, the day, region and service.
std::string signingKey(const SigningScope& scope);
std::string signature(const SigningScope& scope, const SigningRequest& request);
// The full Authorization header value.
std::string authorization(const SigningScope& scope, const SigningRequest& request);

}  // namespace mes::storage
