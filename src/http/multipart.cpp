/*
 * Streams one file field out of a multipart/form-data body without holding the body in memory.
 * Input is read into a fixed 64 KiB buffer whose unread region is begin_ to end_; fill compacts
 * that region and reads more. nextChunk returns the current part's bytes up to the next delimiter,
 * holding back a tail that might begin one. skipPart, startNextPart and readPartHeaders walk from
 * part to part until findFile selects the named file part. Only then can content() deliver that
 * part through readContent, which enforces the size limit.
 */
#include "http/multipart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

namespace mes::http {
namespace {

// The delimiter and header budget are far smaller than this, so whenever fill is called the buffer
// has room to read into.
constexpr size_t kBufferSize = 64 * 1024;
// Bounds delimiter_, whose length nextChunk holds back in the buffer.
constexpr size_t kMaxBoundaryLength = 200;
// Browsers send two or three short header lines per part; a block this big
// is not a form.
constexpr size_t kMaxHeaderBlock = 16 * 1024;

constexpr char kEndedEarly[] = "multipart: body ended before the closing boundary";

using Params = std::map<std::string, std::string>;

struct MediaValue {
    std::string value;  // lower case, e.g. "multipart/form-data" or "form-data"
    Params params;      // names in lower case
};

std::string lowerCase(std::string_view text) {
    std::string out(text);
    // Converting through unsigned char keeps tolower defined for bytes above 127, such as UTF-8
    // bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool isSpecial(char c) { return std::strchr("()<>@,;:\\\"/[]?=", c) != nullptr; }

// A quoted string; a backslash escapes only a special character, so the
// unescaped Windows paths some browsers send in file names stay intact.
std::string unquote(std::string_view& rest) {
    std::string out;
    // Starts at 1 to skip the opening quote, which the caller has already seen.
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        // Example: "a\"b" yields a"b, while "C:\dir\f.txt" keeps both backslashes because 'd' and
        // 'f' are not special.
        if (rest[i] == '\\' && i + 1 < rest.size() && isSpecial(rest[i + 1])) ++i;
        out += rest[i];
    }
    // Consumes through the closing quote; an unterminated string consumes everything.
    rest.remove_prefix(std::min(i + 1, rest.size()));
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The charset'language'percent-encoded form of filename* (RFC 5987).
std::optional<std::string> decodeExtendedValue(std::string_view value) {
    size_t first = value.find('\'');
    // Both quotes must be present. The charset and language between them are ignored, and decoded
    // bytes are kept as is: UTF-8''a%20b.txt gives "a b.txt".
    size_t second = first == std::string_view::npos ? first : value.find('\'', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string out;
    for (size_t i = second + 1; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // A percent sign needs two hex digits after it; a truncated or non-hex escape rejects the
        // whole value.
        if (i + 2 >= value.size()) return std::nullopt;
        int high = hexValue(value[i + 1]);
        int low = hexValue(value[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

void skipPastSemicolon(std::string_view& rest) {
    size_t semicolon = rest.find(';');
    rest.remove_prefix(semicolon == std::string_view::npos ? rest.size() : semicolon + 1);
}

MediaValue parseMediaValue(std::string_view text) {
    MediaValue result;
    size_t semicolon = text.find(';');
    result.value = lowerCase(trim(text.substr(0, semicolon)));
    std::string_view rest = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    Params extended;
    while (!rest.empty()) {
        rest = trim(rest);
        size_t equals = rest.find('=');
        // An '=' beyond the next ';' belongs to a later parameter, so this one has no value.
        if (equals == std::string_view::npos || equals > rest.find(';')) {
            // A parameter without a value: nothing to take from it.
            skipPastSemicolon(rest);
            continue;
        }
        std::string name = lowerCase(trim(rest.substr(0, equals)));
        rest.remove_prefix(equals + 1);
        while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            value = unquote(rest);
        } else {
            value = std::string(trim(rest.substr(0, rest.find(';'))));
        }
        skipPastSemicolon(rest);
        // A name ending in '*' is an extended parameter. An undecodable one is dropped without
        // error.
        if (name.ends_with('*')) {
            if (auto decoded = decodeExtendedValue(value)) extended[name.substr(0, name.size() - 1)] = *decoded;
        } else {
            // emplace keeps the first of repeated plain parameters.
            result.params.emplace(std::move(name), std::move(value));
        }
    }
    // Applied last, so filename* overrides filename whatever their order in the header.
    for (auto& [name, value] : extended) result.params[name] = std::move(value);
    return result;
}

}  // namespace

Result<std::string> boundaryFromContentType(std::string_view contentType) {
    MediaValue media = parseMediaValue(contentType);
    if (media.value != "multipart/form-data") return Error("request Content-Type isn't multipart/form-data");
    auto boundary = media.params.find("boundary");
    if (boundary == media.params.end() || boundary->second.empty()) {
        return Error("no multipart boundary param in Content-Type");
    }
    if (boundary->second.size() > kMaxBoundaryLength) return Error("multipart boundary too long");
    return boundary->second;
}

class MultipartReader::Content : public storage::ByteSource {
public:
    explicit Content(MultipartReader& reader) : reader_(reader) {}
    // The Content object is owned by the reader and forwards to it, so the reference from
    // content() is valid for the reader's lifetime.
    Result<size_t> read(char* buf, size_t cap) override { return reader_.readContent(buf, cap); }

private:
    MultipartReader& reader_;
};

// Every delimiter is a line break followed by "--" and the boundary; the
// line break before the first one is implied, so the buffer starts with one.
// A bare LF is accepted as a line break as well as CRLF.
MultipartReader::MultipartReader(storage::ByteSource& body, std::string boundary, uint64_t maxFileBytes)
    : body_(body),
      delimiter_("\n--" + boundary),
      maxFileBytes_(maxFileBytes),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
      content_(std::make_unique<Content>(*this)) {
    // This seeded line break lets a body that opens with --boundary match the same delimiter as
    // later parts. The first skipPart in findFile thus finds it, treating any preamble as a part
    // to skip.
    buffer_[0] = '\n';
    end_ = 1;
}

MultipartReader::~MultipartReader() = default;

storage::ByteSource& MultipartReader::content() { return *content_; }

Status MultipartReader::fill() {
    if (begin_ > 0) {
        // Moves unread bytes to the front so each read gets all the free space.
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    Result<size_t> got = body_.read(buffer_.get() + end_, kBufferSize - end_);
    if (!got) return got.error().wrap("multipart: ");
    // A zero-byte read marks the end of the source for every later caller.
    if (*got == 0) bodyEnded_ = true;
    end_ += *got;
    return Status::success();
}

// The next bytes of the current part, at most max of them; empty once the
// part's delimiter has been reached (and consumed).
Result<std::string_view> MultipartReader::nextChunk(size_t max) {
    if (partEnded_) return std::string_view();
    for (;;) {
        std::string_view window(buffer_.get() + begin_, end_ - begin_);
        size_t found = window.find(delimiter_);
        if (found != std::string_view::npos) {
            // A CR just before the delimiter belongs to the CRLF line break, not to the content.
            size_t contentEnd = found > 0 && window[found - 1] == '\r' ? found - 1 : found;
            // A delimiter at the window's start ends the part. begin_ moves past it and the caller
            // receives an empty view.
            if (contentEnd == 0) {
                begin_ += found + delimiter_.size();
                partEnded_ = true;
                return std::string_view();
            }
            // Content before the delimiter is handed out first, possibly over several calls; only
            // the following call consumes the delimiter.
            size_t n = std::min(max, contentEnd);
            begin_ += n;
            return window.substr(0, n);
        }
        // The last delimiter-size bytes may be a CR and the start of a
        // delimiter that the next read completes: keep them back.
        if (window.size() > delimiter_.size()) {
            // Example: with a 40-byte delimiter and 1000 bytes buffered, up to 960 bytes are
            // returned and 40 stay for the next search.
            size_t n = std::min(max, window.size() - delimiter_.size());
            begin_ += n;
            return window.substr(0, n);
        }
        // No delimiter and no more input means the body was cut off.
        if (bodyEnded_) return Error(kEndedEarly);
        Status filled = fill();
        if (!filled) return filled.error();
    }
}

Status MultipartReader::skipPart() {
    for (;;) {
        // An empty chunk means the delimiter has been consumed.
        Result<std::string_view> chunk = nextChunk(kBufferSize);
        if (!chunk) return chunk.error();
        if (chunk->empty()) return Status::success();
    }
}

Result<std::string> MultipartReader::headerLine(size_t& budget) {
    for (;;) {
        std::string_view window(buffer_.get() + begin_, end_ - begin_);
        size_t lineEnd = window.find('\n');
        if (lineEnd != std::string_view::npos) {
            // One budget spans all lines of a header block, so many short lines hit the limit as
            // surely as one long line.
            if (lineEnd + 1 > budget) break;
            budget -= lineEnd + 1;
            begin_ += lineEnd + 1;
            std::string_view line = window.substr(0, lineEnd);
            if (line.ends_with('\r')) line.remove_suffix(1);
            return std::string(line);
        }
        // A partial line already longer than the remaining budget cannot fit, so no more is
        // buffered.
        if (window.size() > budget) break;
        if (bodyEnded_) return Error(kEndedEarly);
        Status filled = fill();
        if (!filled) return filled.error();
    }
    return Error("multipart: part header too large");
}

// Called right after a delimiter: "--" closes the form, otherwise the rest of
// the delimiter line (optional blanks) leads into the next part's headers.
Result<bool> MultipartReader::startNextPart() {
    // Two bytes are needed to tell "--" apart from the start of a line.
    while (end_ - begin_ < 2 && !bodyEnded_) {
        Status filled = fill();
        if (!filled) return filled.error();
    }
    if (end_ - begin_ < 2) return Error(kEndedEarly);
    // The closing delimiter: the form has no more parts, and nothing after it is read.
    if (buffer_[begin_] == '-' && buffer_[begin_ + 1] == '-') return false;
    size_t budget = kMaxHeaderBlock;
    Result<std::string> rest = headerLine(budget);
    if (!rest) return rest.error();
    // Text other than blanks right after the delimiter, as in --boundaryX, is refused.
    if (!trim(*rest).empty()) return Error("multipart: malformed boundary line");
    // Re-arms nextChunk for the new part's content.
    partEnded_ = false;
    return true;
}

Result<MultipartReader::PartHeaders> MultipartReader::readPartHeaders() {
    size_t budget = kMaxHeaderBlock;
    std::string disposition;
    std::string* current = nullptr;
    for (;;) {
        Result<std::string> line = headerLine(budget);
        if (!line) return line.error();
        if (line->empty()) break;
        // A line starting with a blank continues the previous header. It is joined only to
        // Content-Disposition; continuations of other headers are dropped.
        if (isSpace(line->front())) {
            if (current) current->append(" ").append(trim(*line));
            continue;
        }
        size_t colon = line->find(':');
        if (colon == std::string::npos) return Error("multipart: malformed part header");
        current = nullptr;
        if (lowerCase(trim(std::string_view(*line).substr(0, colon))) == "content-disposition") {
            disposition = std::string(trim(std::string_view(*line).substr(colon + 1)));
            current = &disposition;
        }
    }
    MediaValue media = parseMediaValue(disposition);
    PartHeaders headers;
    // A disposition other than form-data yields empty name and file name, so findFile passes over
    // the part.
    if (media.value != "form-data") return headers;
    // operator[] makes missing parameters read as empty strings.
    headers.name = media.params["name"];
    headers.fileName = media.params["filename"];
    return headers;
}

Status MultipartReader::findFile(std::string_view field) {
    for (;;) {
        // Each round first skips the rest of the current part (the preamble on the first round),
        // then moves to the next.
        Status skipped = skipPart();
        if (!skipped) return skipped;
        Result<bool> another = startNextPart();
        if (!another) return another.error();
        if (!*another) return Error("http: no such file");
        Result<PartHeaders> headers = readPartHeaders();
        if (!headers) return headers.error();
        // A part with that name but no filename, such as a text field, is skipped.
        if (headers->name == field && !headers->fileName.empty()) {
            fileName_ = std::move(headers->fileName);
            filePartFound_ = true;
            fileBytes_ = 0;
            return Status::success();
        }
    }
}

Error MultipartReader::faultError() const {
    // A fault is sticky, so every later read returns the same error.
    if (fault_ == ContentFault::tooLarge) {
        return Error(fmt::format("the uploaded file exceeds the limit of {} bytes", maxFileBytes_));
    }
    return Error(kEndedEarly);
}

Result<size_t> MultipartReader::readContent(char* out, size_t cap) {
    if (!filePartFound_) return Error("multipart: no file part selected");
    if (fault_ != ContentFault::none) return faultError();
    Result<std::string_view> chunk = nextChunk(cap);
    if (!chunk) {
        fault_ = ContentFault::broken;
        return chunk.error();
    }
    fileBytes_ += chunk->size();
    // The limit is checked after counting, so the chunk that crosses it is not copied. With a
    // 100-byte limit and 64-byte reads, the second read fails after 64 bytes were delivered.
    if (fileBytes_ > maxFileBytes_) {
        fault_ = ContentFault::tooLarge;
        return faultError();
    }
    std::copy_n(chunk->data(), chunk->size(), out);
    // Zero means the file part has ended; later reads also return zero.
    return chunk->size();
}

}  // namespace mes::http
