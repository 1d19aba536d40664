#pragma once
// A streaming reader of multipart/form-data bodies. It pulls the body through
// a small fixed buffer: parts before the wanted one are skipped without being
// kept, and the wanted part's bytes are handed on as they arrive, so memory
// does not grow with the size of the form.
//
// One reader serves one body on one thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "storage/byte_source.h"
#include "util/result.h"

namespace mes::http {

constexpr uint64_t kDefaultMaxUploadBytes = uint64_t{1} << 30;

// The boundary parameter of a multipart/form-data Content-Type; an error when
// the type is another or the parameter is missing, empty or unreasonably long.
Result<std::string> boundaryFromContentType(std::string_view contentType);

// Why the file part's content stream failed, so that a handler can tell a
// bad request from a failing store.
enum class ContentFault {
    none,
    broken,    // the body ended (or the client went away) before the part's closing boundary
    tooLarge,  // the part passed the size limit
};

class MultipartReader {
public:
    MultipartReader(storage::ByteSource& body, std::string boundary, uint64_t maxFileBytes = kDefaultMaxUploadBytes);
    ~MultipartReader();
    MultipartReader(const MultipartReader&) = delete;
    MultipartReader& operator=(const MultipartReader&) = delete;

    // Moves to the first part named `field` that carries a non-empty file
    // name. An error when the form has none, is malformed, or ends early.
    Status findFile(std::string_view field);
    // The found part's file name as the client sent it (it may hold a path).
    const std::string& fileName() const { return fileName_; }
    // The found part's bytes. Ends (read returns 0) only at the part's closing
    // boundary; a body that stops before it, or a part over the size limit,
    // makes read return an error.
    storage::ByteSource& content();
    ContentFault contentFault() const { return fault_; }

private:
    class Content;
    struct PartHeaders {
        std::string name;
        std::string fileName;
    };

    Status fill();
    Result<std::string_view> nextChunk(size_t max);
    Status skipPart();
    Result<bool> startNextPart();
    Result<std::string> headerLine(size_t& budget);
    Result<PartHeaders> readPartHeaders();
    Result<size_t> readContent(char* out, size_t cap);
    Error faultError() const;

    storage::ByteSource& body_;
    const std::string delimiter_;
    const uint64_t maxFileBytes_;
    std::unique_ptr<char[]> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool bodyEnded_ = false;
    bool partEnded_ = false;
    bool filePartFound_ = false;
    uint64_t fileBytes_ = 0;
    ContentFault fault_ = ContentFault::none;
    std::string fileName_;
    std::unique_ptr<Content> content_;
};

}  // namespace mes::http
