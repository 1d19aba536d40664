/*
 * Runs MultipartReader over a ChunkedSource that hands the body out in fixed-size pieces, so every
 * case is tried with delimiters split at many positions. parse() uses the reader in the order
 * these tests depend on: findFile for the part named "file" that has a filename, then fileName(),
 * then content() read until it returns 0 or fails, then contentFault(). The tests cover finding
 * and streaming that part, turning a missing part into an error, marking content that is cut off,
 * failed or too large, and reading the boundary from a Content-Type value.
 */
#include "http/multipart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace mes::http {
namespace {

// Hands out the body in pieces of `chunk` bytes, then either ends or fails
// the way a dropped connection does.
class ChunkedSource : public storage::ByteSource {
public:
    ChunkedSource(std::string data, size_t chunk, bool failAtEnd)
        : data_(std::move(data)), chunk_(chunk), failAtEnd_(failAtEnd) {}
    Result<size_t> read(char* buf, size_t cap) override {
        // At the end of the data, the source either reports end with 0 or fails, which models a
        // client that drops after sending everything.
        if (pos_ == data_.size()) {
            if (failAtEnd_) return Error("connection reset by peer");
            return size_t{0};
        }
        // A chunk of 1 hands out one byte per read, so the reader must carry partial delimiter
        // matches across every byte.
        size_t n = std::min({cap, chunk_, data_.size() - pos_});
        std::copy_n(data_.data() + pos_, n, buf);
        pos_ += n;
        return n;
    }

private:
    std::string data_;
    size_t chunk_;
    bool failAtEnd_;
    size_t pos_ = 0;
};

constexpr char kBoundary[] = "----WebKitFormBoundaryX3f9";

// The trailing newline belongs to the next delimiter, not to the content. The newline parameter
// lets a case use LF-only line breaks.
std::string filePart(const std::string& name, const std::string& fileName, const std::string& content,
                     const std::string& newline = "\r\n") {
    return "--" + std::string(kBoundary) + newline + "Content-Disposition: form-data; name=\"" + name +
           "\"; filename=\"" + fileName + "\"" + newline + "Content-Type: application/octet-stream" + newline +
           newline + content + newline;
}

// A plain field part with no filename, which findFile must skip even when its name is "file".
std::string fieldPart(const std::string& name, const std::string& value) {
    return "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
}

// The closing delimiter, marked by "--" after the boundary.
std::string closing() { return "--" + std::string(kBoundary) + "--\r\n"; }

struct Outcome {
    // When findError is set, the other fields stay empty.
    std::optional<std::string> findError;  // set when no file part was found
    std::string fileName;
    std::string content;
    // Set when a content read fails. content then holds whatever arrived before the failure.
    std::optional<std::string> contentError;
    ContentFault fault = ContentFault::none;
};

Outcome parse(const std::string& body, size_t chunk, bool failAtEnd = false,
              uint64_t maxBytes = kDefaultMaxUploadBytes) {
    ChunkedSource source(body, chunk, failAtEnd);
    MultipartReader reader(source, kBoundary, maxBytes);
    Outcome outcome;
    Status found = reader.findFile("file");
    if (!found) {
        outcome.findError = found.error().text;
        return outcome;
    }
    outcome.fileName = reader.fileName();
    // The 1000-byte buffer is smaller than several of the contents, so content is read in many
    // calls.
    char buf[1000];
    for (;;) {
        Result<size_t> got = reader.content().read(buf, sizeof buf);
        if (!got) {
            outcome.contentError = got.error().text;
            break;
        }
        // A read of 0 bytes marks the end of the file's content.
        if (*got == 0) break;
        outcome.content.append(buf, *got);
    }
    // The fault is read after content has ended, once the reader knows how it ended.
    outcome.fault = reader.contentFault();
    return outcome;
}

std::string randomBytes(size_t n) {
    // The fixed seed makes the bytes the same on every run.
    std::mt19937 gen(42);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(gen());
    // Near-misses of the delimiter that must stay content.
    for (size_t i = 0; i + 40 < n; i += 5000) out.replace(i, 12, "\r\n--\r\n----We");
    return out;
}

TEST(Multipart, FindsTheFilePartWhateverTheChunking) {
    // CRLF, "--" and the first 10 characters of the boundary, then CRLF CR. This starts like a
    // delimiter but is not one, so it must stay content.
    const std::string tricky = "line1\r\nline2\r\n--" + std::string(kBoundary).substr(0, 10) + "\r\n\r";
    // 300 KiB is larger than the reader's buffer.
    const std::string big = randomBytes(300 * 1024);
    const struct {
        const char* name;
        std::string body;
        std::string fileName;
        std::string content;
    } cases[] = {
        {"plain", filePart("file", "a.png", "PNGDATA") + closing(), "a.png", "PNGDATA"},
        {"content with near-delimiters", filePart("file", "x.bin", tricky) + closing(), "x.bin", tricky},
        {"larger than the reader's buffer", filePart("file", "big.bin", big) + closing(), "big.bin", big},
        {"empty file", filePart("file", "empty.txt", "") + closing(), "empty.txt", ""},
        {"other fields first",
         fieldPart("remark", "hello") + filePart("avatar", "me.jpg", "JPEG") + filePart("file", "doc.pdf", "PDF") +
             closing(),
         "doc.pdf", "PDF"},
        {"a value named file is not the file",
         fieldPart("file", "not a file") + filePart("file", "real.txt", "REAL") + closing(), "real.txt", "REAL"},
        {"preamble and LF-only line breaks",
         "This is a preamble.\n" + filePart("file", "lf.txt", "a\nb", "\n") + closing(), "lf.txt", "a\nb"},
        {"path, escapes and header case",
         "--" + std::string(kBoundary) +
             "  \r\ncontent-disposition: FORM-DATA; Name=file; filename=\"C:\\dir.old\\say \\\"hi\\\".txt\"\r\n\r\nX\r\n" +
             closing(),
         "C:\\dir.old\\say \"hi\".txt", "X"},
        {"RFC 5987 file name wins",
         "--" + std::string(kBoundary) +
             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fallback.txt\"; "
             "filename*=UTF-8''%E5%9B%BE%E7%BA%B8.dwg\r\n\r\nD\r\n" +
             closing(),
         "\xe5\x9b\xbe\xe7\xba\xb8.dwg", "D"},
        {"closing boundary not needed after the file", filePart("file", "a.txt", "A") + "--" + kBoundary, "a.txt",
         "A"},
    };
    for (const auto& c : cases) {
        // Chunk sizes 1, 7, 4093 and the whole body move the delimiters to different split points.
        for (size_t chunk : {size_t{1}, size_t{7}, size_t{4093}, c.body.size()}) {
            Outcome outcome = parse(c.body, chunk);
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            ASSERT_FALSE(outcome.findError) << *outcome.findError;
            EXPECT_EQ(outcome.fileName, c.fileName);
            EXPECT_FALSE(outcome.contentError) << *outcome.contentError;
            EXPECT_TRUE(outcome.content == c.content) << "content differs, " << outcome.content.size() << " bytes";
            EXPECT_EQ(outcome.fault, ContentFault::none);
        }
    }
}

// Every case must leave findError set, whatever the chunk size, without crashing or hanging.
TEST(Multipart, NoFilePartIsAnErrorNotACrash) {
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"field named otherwise", filePart("upload", "a.png", "PNG") + closing()},
        {"file field without a file name", fieldPart("file", "x") + closing()},
        {"empty form", closing()},
        {"empty body", ""},
        {"no boundary anywhere", "just some text\r\n"},
        {"cut off in the part headers", "--" + std::string(kBoundary) + "\r\nContent-Disposition: form-da"},
        {"cut off right after a delimiter", fieldPart("a", "b") + "--" + kBoundary},
        {"garbage after the boundary", "--" + std::string(kBoundary) + "xyz\r\n\r\n" + closing()},
        {"header line without a colon", "--" + std::string(kBoundary) + "\r\nnot a header\r\n\r\nX\r\n" + closing()},
        {"endless header block", "--" + std::string(kBoundary) + "\r\nX-Pad: " + std::string(20000, 'a') + "\r\n"},
    };
    for (const auto& c : cases) {
        // The std::max keeps the chunk size at least 1 for the empty body.
        for (size_t chunk : {size_t{1}, size_t{5}, std::max<size_t>(c.body.size(), 1)}) {
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            EXPECT_TRUE(parse(c.body, chunk).findError);
        }
    }
}

TEST(Multipart, ContentThatDoesNotReachItsBoundaryFails) {
    const std::string head = filePart("file", "a.bin", "");
    // head ends in the blank line, the empty content and the newline that would start the
    // delimiter. Dropping the last two bytes leaves the body ending right where content begins.
    const std::string headers = head.substr(0, head.size() - 2);  // up to the blank line
    const struct {
        const char* name;
        std::string body;
        bool failAtEnd;
    } cases[] = {
        {"cut off in the middle", headers + std::string(5000, 'z'), false},
        {"cut off inside the delimiter", headers + "zzz\r\n--" + std::string(kBoundary).substr(0, 8), false},
        {"client went away", headers + "zzz", true},
    };
    // Each body finds the file part but never delivers a full closing delimiter. The cases are
    // content that just stops, a delimiter cut after 8 boundary characters, and a source error
    // after "zzz". All must fail the content read with fault broken.
    for (const auto& c : cases) {
        for (size_t chunk : {size_t{1}, size_t{3}, c.body.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
            Outcome outcome = parse(c.body, chunk, c.failAtEnd);
            ASSERT_FALSE(outcome.findError);
            EXPECT_TRUE(outcome.contentError);
            EXPECT_EQ(outcome.fault, ContentFault::broken);
        }
    }
}

// Content of exactly 100 bytes passes a limit of 100. With a limit of 99 the read fails with the
// limit in the message and fault tooLarge. 13-byte chunks make the limit fall inside a chunk.
TEST(Multipart, SizeLimitIsExactAndReported) {
    const std::string body = filePart("file", "a.bin", std::string(100, 'q')) + closing();
    Outcome atLimit = parse(body, 13, false, 100);
    EXPECT_FALSE(atLimit.contentError);
    EXPECT_EQ(atLimit.content.size(), 100u);

    Outcome over = parse(body, 13, false, 99);
    ASSERT_TRUE(over.contentError);
    EXPECT_EQ(*over.contentError, "the uploaded file exceeds the limit of 99 bytes");
    EXPECT_EQ(over.fault, ContentFault::tooLarge);
}

TEST(Multipart, BoundaryFromContentType) {
    const struct {
        const char* contentType;
        const char* boundary;  // nullptr: an error
    } cases[] = {
        {"multipart/form-data; boundary=----WebKitFormBoundary7MA4YWxk", "----WebKitFormBoundary7MA4YWxk"},
        {"Multipart/Form-Data; charset=utf-8; BOUNDARY=\"a b:c\"", "a b:c"},
        {"multipart/form-data;boundary=xyz ", "xyz"},
        {"multipart/form-data", nullptr},
        {"multipart/form-data; boundary=", nullptr},
        {"multipart/form-data; boundary=\"\"", nullptr},
        {"application/json", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        Result<std::string> boundary = boundaryFromContentType(c.contentType);
        if (c.boundary) {
            ASSERT_TRUE(boundary.ok()) << c.contentType;
            EXPECT_EQ(*boundary, c.boundary);
        } else {
            EXPECT_FALSE(boundary.ok()) << c.contentType;
        }
    }
    // A 201-character boundary is refused.
    EXPECT_FALSE(boundaryFromContentType("multipart/form-data; boundary=" + std::string(201, 'b')).ok());
}

}  // namespace
}  // namespace mes::http
