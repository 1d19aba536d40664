/*
 * Converts bytes to and from Base64 in the standard padded alphabet and the URL-safe unpadded one.
 * encode serves both alphabets, and both decoders end in decodeUnpadded, which reads characters
 * through reverse tables built at compile time; base64Decode first checks the length and strips
 * trailing '=' characters. Errors name the offset of the first offending input byte.
 */
#include "util/base64.h"

#include <array>
#include <cstdint>

namespace mes {
namespace {

constexpr std::string_view kStandardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int8_t kInvalid = -1;

using ReverseTable = std::array<int8_t, 256>;

constexpr ReverseTable reverseOf(std::string_view alphabet) {
    ReverseTable table{};
    table.fill(kInvalid);
    for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr ReverseTable kStandardReverse = reverseOf(kStandardAlphabet);
constexpr ReverseTable kUrlReverse = reverseOf(kUrlAlphabet);

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                     static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += alphabet[n >> 6 & 63];
        out += alphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    // A tail of one byte yields two characters plus "==" when padded, two bytes yield three plus
    // "=": "Ma" packs to 0x4D6100, whose 6-bit groups 19, 22, 4 give "TWE=".
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += alphabet[n >> 18 & 63];
    out += alphabet[n >> 12 & 63];
    if (rest == 2) out += alphabet[n >> 6 & 63];
    if (pad) out.append(3 - rest, '=');
    return out;
}

Error illegalAt(size_t position) {
    return Error("illegal base64 data at input byte " + std::to_string(position));
}

// Decodes a run of alphabet characters with no padding; a trailing group of
// 2 or 3 characters must have its unused low bits zero so that every byte
// string has exactly one encoding.
Result<std::string> decodeUnpadded(std::string_view text, const ReverseTable& reverse, size_t offset) {
    // A length of 4k+1 leaves one final character, six bits, which cannot make a byte.
    if (text.size() % 4 == 1) return illegalAt(offset + text.size() - 1);
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int bitCount = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int8_t v = reverse[static_cast<unsigned char>(text[i])];
        if (v == kInvalid) return illegalAt(offset + i);
        bits = bits << 6 | static_cast<uint32_t>(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += static_cast<char>(bits >> bitCount & 0xFF);
        }
    }
    // Two trailing characters leave 4 spare bits and three leave 2; they must be zero, so "TWE"
    // decodes to "Ma" but "TWF" is refused at its last character.
    if ((bits & ((1u << bitCount) - 1)) != 0) return illegalAt(offset + text.size() - 1);
    return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) { return encode(bytes, kStandardAlphabet, true); }

Result<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        // With a wrong length the error points at the first character outside the alphabet if
        // there is one, else at text.size(), one past the end.
        for (size_t i = 0; i < text.size(); ++i)
            if (kStandardReverse[static_cast<unsigned char>(text[i])] == kInvalid) return illegalAt(i);
        return illegalAt(text.size());
    }
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    return decodeUnpadded(text.substr(0, text.size() - padding), kStandardReverse, 0);
}

std::string base64UrlEncode(std::string_view bytes) { return encode(bytes, kUrlAlphabet, false); }

// No length check here: any length but 4k+1 is accepted, and '=' is refused.
Result<std::string> base64UrlDecode(std::string_view text) { return decodeUnpadded(text, kUrlReverse, 0); }

}  // namespace mes
