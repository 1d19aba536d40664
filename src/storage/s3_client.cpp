/*
 * Talks to an S3-compatible store over HTTP with libcurl. Each call builds a Request. send() signs
 * it, performs it on a handle kept per thread, and gathers the status, reason, ETag and body into
 * a Reply. sendExpectingSuccess turns non-2xx replies, and 2xx replies that carry an <Error>
 * document, into Errors worded "Code: Message" from the XML. putObjectStream reads the source one
 * part at a time. A source shorter than one part goes up as a single PUT; anything longer becomes
 * a multipart upload with parts numbered from 1, aborted when any step fails.
 */
#include "storage/s3_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace mes::storage {

// body only views the caller's bytes, so they must stay alive until send returns, because curl
// reads them during the transfer.
struct S3Client::Request {
    std::string method;
    std::string path;  // raw "/bucket" or "/bucket/key"
    NameValues query;
    std::string contentType;
    std::string_view body;
};

// status stays 0 when no response arrived; reason and etag come from header lines seen by
// collectHeader.
struct S3Client::Reply {
    long status = 0;
    std::string reason;
    std::string body;
    std::string etag;
};

namespace {

// Every signing scope uses this same region, whatever the endpoint.
constexpr char kRegion[] = "us-east-1";
// Limits only the connecting phase; the transfer itself is limited by the low-speed rule below.
constexpr long kConnectTimeoutSeconds = 10;
// A transfer that moves less than one byte a second for a minute is dead; a
// slow but live one may take as long as it needs.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
// The highest part number an upload may use. With the 10485760-byte parts that MinioService
// passes, this caps an object at 10000 × 10 MiB, about 97.7 GiB.
constexpr int kMaxParts = 10000;

// One handle per thread: calls on different threads never share one, and
// calls on the same thread reuse its open connection.
class ThreadCurl {
public:
    ThreadCurl() : handle_(curl_easy_init()) {}
    ~ThreadCurl() { curl_easy_cleanup(handle_); }
    ThreadCurl(const ThreadCurl&) = delete;
    ThreadCurl& operator=(const ThreadCurl&) = delete;
    // Left reset by the previous call, so it starts from curl's defaults.
    CURL* get() { return handle_; }

private:
    CURL* handle_;
};

// Owns a curl header list and frees it on destruction. In send it lives until after the transfer,
// since curl reads the list while performing.
class HeaderList {
public:
    ~HeaderList() { curl_slist_free_all(list_); }
    void add(const std::string& line) { list_ = curl_slist_append(list_, line.c_str()); }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// Returning the full byte count tells curl everything was taken; any other count would abort the
// transfer.
size_t collectBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Only the text is lowered, so the prefix must be given in lower case, as "http/" and "etag:" are.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view trimLine(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Called once per header line, status lines included, so after an interim or redirected response
// the last status line wins. "HTTP/1.1 404 Not Found" gives the reason "Not Found"; "HTTP/2 200"
// has no second space and leaves the reason empty.
size_t collectHeader(char* data, size_t size, size_t count, void* target) {
    auto* reply = static_cast<S3Client::Reply*>(target);
    std::string_view line(data, size * count);
    if (startsWithNoCase(line, "http/")) {
        size_t space = line.find(' ');
        size_t second = space == std::string_view::npos ? space : line.find(' ', space + 1);
        reply->reason = second == std::string_view::npos ? "" : std::string(trimLine(line.substr(second + 1)));
    } else if (startsWithNoCase(line, "etag:")) {
        // Keeps the value as sent, quotes included, and completionDocument passes it on unchanged.
        reply->etag = std::string(trimLine(line.substr(5)));
    }
    return size * count;
}

// Decodes only the five named entities; numeric ones such as "&#38;" stay as written. It makes a
// single pass, so "&amp;lt;" becomes "&lt;", not "<".
std::string decodeXmlText(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// S3 replies are small flat documents; the first element of a name is the one wanted.
std::optional<std::string> xmlElement(std::string_view xml, std::string_view name) {
    // Matches only a bare tag: "<Code>" is found but "<Code x="1">" is not. "<Code></Code>" yields
    // an empty string, and a missing element yields nullopt.
    std::string open = fmt::format("<{}>", name);
    std::string close = fmt::format("</{}>", name);
    size_t start = xml.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    start += open.size();
    size_t end = xml.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    return decodeXmlText(xml.substr(start, end - start));
}

// A failure can arrive in the body under a 2xx status, so the body is checked as well.
bool isErrorDocument(std::string_view body) { return body.find("<Error>") != std::string_view::npos; }

// An S3 error body gives text like "NoSuchBucket: <message>", the form isBucketTakenError matches.
// A reply without a body, such as any HEAD, falls back to status and reason, like "403 Forbidden".
Error replyError(const S3Client::Reply& reply) {
    auto code = xmlElement(reply.body, "Code");
    if (code) return Error(fmt::format("{}: {}", *code, xmlElement(reply.body, "Message").value_or("")));
    return Error(fmt::format("{} {}", reply.status, reply.reason));
}

bool isHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }

bool isPort(std::string_view text) {
    // Five digits at most, so stoi cannot overflow; "0" and "65536" are refused.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    int port = std::stoi(std::string(text));
    return port > 0 && port <= 65535;
}

bool isHostPort(std::string_view endpoint) {
    std::string_view host = endpoint;
    std::string_view port;
    if (endpoint.starts_with('[')) {
        size_t close = endpoint.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        std::string_view rest = endpoint.substr(close + 1);
        if (!rest.empty() && (!rest.starts_with(':') || !isPort(rest.substr(1)))) return false;
        for (char c : endpoint.substr(1, close - 1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        }
        return true;
    }
    size_t colon = endpoint.find(':');
    if (colon != std::string_view::npos) {
        host = endpoint.substr(0, colon);
        port = endpoint.substr(colon + 1);
        if (!isPort(port)) return false;
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char c : host) {
        if (!isHostChar(c)) return false;
    }
    return true;
}

// Keeps reading until cap bytes arrive or the stream ends, so a count below cap means the source
// is exhausted. On error the bytes read so far are dropped.
Result<size_t> readFull(ByteSource& source, char* buf, size_t cap) {
    size_t filled = 0;
    while (filled < cap) {
        Result<size_t> got = source.read(buf + filled, cap - filled);
        if (!got) return got.error();
        if (*got == 0) break;
        filled += *got;
    }
    return filled;
}

std::string objectPath(const std::string& bucket, const std::string& key) { return "/" + bucket + "/" + key; }

// Part numbers follow the order of etags, starting at 1, the same numbers used when the parts were
// sent.
std::string completionDocument(const std::vector<std::string>& etags) {
    std::string xml = "<CompleteMultipartUpload>";
    for (size_t i = 0; i < etags.size(); ++i) {
        xml += fmt::format("<Part><PartNumber>{}</PartNumber><ETag>{}</ETag></Part>", i + 1, etags[i]);
    }
    return xml + "</CompleteMultipartUpload>";
}

}  // namespace

Result<std::unique_ptr<S3Client>> S3Client::create(S3Settings settings) {
    static std::once_flag curlReady;
    // curl_global_init must run before any handle is made; call_once runs it once even when
    // clients are created on several threads.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Only the endpoint's form is checked; no request is made.
    if (!isHostPort(settings.endpoint)) {
        return Error(fmt::format("Endpoint: '{}' is not of the form host or host:port", settings.endpoint));
    }
    return std::unique_ptr<S3Client>(new S3Client(std::move(settings)));
}

Result<S3Client::Reply> S3Client::send(const Request& request) const {
    // thread_local gives each thread its own handle on first use, cleaned up when the thread ends.
    static thread_local ThreadCurl threadCurl;
    CURL* curl = threadCurl.get();

    // The same hash is both signed and sent as x-amz-content-sha256.
    const std::string payloadHash = sha256Hex(request.body);
    const std::string date = amzDate(std::time(nullptr));
    SigningRequest signing{request.method,
                           request.path,
                           request.query,
                           {{"host", settings_.endpoint}, {"x-amz-content-sha256", payloadHash}, {"x-amz-date", date}},
                           payloadHash};
    // content-type is signed only when the request has one.
    if (!request.contentType.empty()) signing.headers.emplace_back("content-type", request.contentType);
    SigningScope scope{settings_.accessKey, settings_.secretKey, kRegion, "s3", date};

    HeaderList headers;
    for (const auto& [name, value] : signing.headers) headers.add(name + ": " + value);
    headers.add("Authorization: " + authorization(scope, signing));
    // A header with no value removes curl's own. Without it, a body sent through POSTFIELDS would
    // carry curl's default form content type, which was never signed.
    if (request.contentType.empty()) headers.add("Content-Type:");
    // Stops curl from adding "Expect: 100-continue" for larger bodies, so the body follows the
    // headers without waiting for the store.
    headers.add("Expect:");

    // The query string uses the same canonical form as the one signed, so the two match.
    std::string url = (settings_.useSsl ? "https://" : "http://") + settings_.endpoint + uriEncode(request.path, true);
    if (!request.query.empty()) url += fmt::format("?{}", canonicalQueryString(request.query));

    Reply reply;
    char curlError[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // Keeps curl from using signals for its timeouts, which matters when several threads make
    // transfers.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // With verifyTls off, both the certificate check and the host-name check are off.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, settings_.verifyTls ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, settings_.verifyTls ? 2L : 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // A non-null pointer even for an empty body, so that curl sends
        // "Content-Length: 0", which stores require on PUT.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data());
        // The size is given explicitly, so the body is sent with exactly this length, zero
        // included, rather than measured as a C string.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    CURLcode code = curl_easy_perform(curl);
    // Read before the reset below; it stays 0 when no response came back.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The handle outlives this call: drop its pointers into this frame.
    curl_easy_reset(curl);
    if (code != CURLE_OK) {
        return Error(fmt::format("{} {}: {}", request.method, url, curlError[0] ? curlError : curl_easy_strerror(code)));
    }
    return reply;
}

Result<S3Client::Reply> S3Client::sendExpectingSuccess(const Request& request) const {
    Result<Reply> reply = send(request);
    if (!reply) return reply;
    // A 2xx whose body is an error document counts as a failure too.
    if (reply->status < 200 || reply->status > 299 || isErrorDocument(reply->body)) return replyError(*reply);
    return reply;
}

Result<bool> S3Client::bucketExists(const std::string& bucket) const {
    // Uses send rather than sendExpectingSuccess, so a 404 becomes false instead of an error. Any
    // status other than 200 or 404 becomes an error.
    Result<Reply> reply = send({"HEAD", "/" + bucket, {}, "", {}});
    if (!reply) return reply.error();
    if (reply->status == 200) return true;
    if (reply->status == 404) return false;
    return replyError(*reply);
}

Status S3Client::createBucket(const std::string& bucket) const {
    // A PUT on the bucket path with an empty body, which goes out with Content-Length 0.
    Result<Reply> reply = sendExpectingSuccess({"PUT", "/" + bucket, {}, "", {}});
    if (!reply) return reply.error();
    return Status::success();
}

Result<std::string> S3Client::getObject(const std::string& bucket, const std::string& key) const {
    // The whole object is held in memory.
    Result<Reply> reply = sendExpectingSuccess({"GET", objectPath(bucket, key), {}, "", {}});
    if (!reply) return reply.error();
    return std::move(reply->body);
}

Result<std::string> S3Client::putObjectStream(const std::string& bucket, const std::string& key, ByteSource& source,
                                              const std::string& contentType, size_t partSize) const {
    // A zero part size is refused before any read.
    if (partSize == 0) return Error("part size must be positive");
    // Pages of the part buffer are only committed as the source fills them,
    // so a small upload costs little even with 10 MiB parts.
    auto buffer = std::make_unique_for_overwrite<char[]>(partSize);
    Result<size_t> filled = readFull(source, buffer.get(), partSize);
    if (!filled) return filled.error();
    // A short first read means the object fits in one PUT, and an empty source gives a zero-byte
    // object. A source of exactly partSize bytes takes the multipart path instead: one full part
    // is sent, the next read returns 0, and the upload completes with one part.
    if (*filled < partSize) {
        Request put{"PUT", objectPath(bucket, key), {}, contentType, std::string_view(buffer.get(), *filled)};
        Result<Reply> reply = sendExpectingSuccess(put);
        if (!reply) return reply.error();
        // Returns the key unchanged; MinioService builds the visible path from it.
        return key;
    }
    return uploadMultipart(bucket, key, source, contentType, buffer.get(), partSize);
}

Result<std::string> S3Client::uploadMultipart(const std::string& bucket, const std::string& key, ByteSource& source,
                                              const std::string& contentType, char* part, size_t partSize) const {
    const std::string path = objectPath(bucket, key);
    // The ?uploads POST carries the object's content type; the parts themselves are sent without
    // one.
    Result<Reply> initiated = sendExpectingSuccess({"POST", path, {{"uploads", ""}}, contentType, {}});
    if (!initiated) return initiated.error();
    std::optional<std::string> uploadId = xmlElement(initiated->body, "UploadId");
    // Without an id there is nothing to abort, so this error returns without calling fail.
    if (!uploadId || uploadId->empty()) return Error("InitiateMultipartUpload answered without an UploadId");

    // Every failure after initiation goes through here, so the store is asked to drop the parts
    // already sent.
    auto fail = [&](const Error& error) -> Result<std::string> {
        abortMultipart(path, *uploadId);
        return error;
    };
    std::vector<std::string> etags;
    size_t filled = partSize;
    while (filled > 0) {
        // Checked before each send, so at most kMaxParts parts go up. A source that ends exactly
        // at a part boundary leaves the loop before reaching this check.
        if (etags.size() == kMaxParts) return fail(Error(fmt::format("object exceeds {} parts", kMaxParts)));
        Request upload{"PUT",
                       path,
                       {{"partNumber", std::to_string(etags.size() + 1)}, {"uploadId", *uploadId}},
                       "",
                       std::string_view(part, filled)};
        Result<Reply> uploaded = sendExpectingSuccess(upload);
        if (!uploaded) return fail(uploaded.error());
        // etags[n] belongs to part n+1, the order completionDocument relies on.
        etags.push_back(uploaded->etag);
        // With 10 MiB parts, a 25 MiB source sends 10, 10 and then 5 MiB; a short part is always
        // the last.
        if (filled < partSize) break;
        Result<size_t> next = readFull(source, part, partSize);
        if (!next) return fail(next.error());
        filled = *next;
    }
    const std::string document = completionDocument(etags);
    Result<Reply> completed =
        sendExpectingSuccess({"POST", path, {{"uploadId", *uploadId}}, "application/xml", document});
    if (!completed) return fail(completed.error());
    return key;
}

void S3Client::abortMultipart(const std::string& path, const std::string& uploadId) const {
    // Best effort: the upload has already failed; parts a store keeps after a
    // failed abort are never visible as an object.
    (void)send({"DELETE", path, {{"uploadId", uploadId}}, "", {}});
}

// Matches the "Code: Message" text that replyError builds for the two codes a store answers when
// the bucket is already there.
bool isBucketTakenError(const Error& error) {
    return error.text.starts_with("BucketAlreadyOwnedByYou:") || error.text.starts_with("BucketAlreadyExists:");
}

}  // namespace mes::storage
