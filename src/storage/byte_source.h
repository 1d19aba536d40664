#pragma once
// A pull stream of bytes: the request body, one part of a multipart form, or
// a file. Readers call read() until it returns 0 (the stream ended as it
// should) or an Error (the stream broke: the client went away, the body was
// cut off, a limit was passed). After an Error the stream is finished; the
// bytes already read must not be treated as a complete whole.
#include <cstddef>

#include "util/result.h"

namespace mes::storage {

struct ByteSource {
    virtual ~ByteSource() = default;
    // Copies at most cap (> 0) bytes into buf; 0 only at the end of the stream.
    virtual Result<size_t> read(char* buf, size_t cap) = 0;
};

}  // namespace mes::storage
