/*
 * Checks the standard and URL-safe base64 codecs against fixed vectors in both directions.
 * URL-safe output drops the '=' padding. The strict standard decoder must reject bad input and
 * report the index of the first byte it cannot accept, and the URL-safe decoder must refuse
 * padding and the standard-only characters.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

using namespace mes;

// Each vector is checked four ways: both encoders, and both decoders round-tripping back to the
// bytes. The last vector encodes to the two characters where the alphabets differ: "+/" in
// standard and "-_" in URL-safe.
TEST(Base64, KnownVectorsInBothAlphabets) {
    struct Case {
        std::string bytes, standard, url;
    } cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "+/+/", "-_-_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.standard);
        EXPECT_EQ(base64UrlEncode(c.bytes), c.url);
        auto standard = base64Decode(c.standard);
        auto url = base64UrlDecode(c.url);
        ASSERT_TRUE(standard.ok() && url.ok()) << c.standard;
        EXPECT_EQ(*standard, c.bytes);
        EXPECT_EQ(*url, c.bytes);
    }
}

// The reported index is where decoding stops. For "Zg" it is 2, the end of the input, because
// padding is missing. For "Zh==" it is 1, because 'h' leaves non-zero bits that the padding would
// discard. Whitespace is not skipped, so the space in "Zm9v Zg==" is byte 4.
TEST(Base64, StrictDecodingNamesTheBadByte) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"Zg", "illegal base64 data at input byte 2"},  // missing padding
        {"Zm9vY", "illegal base64 data at input byte 5"},
        {"Zh==", "illegal base64 data at input byte 1"},  // non-zero unused bits
        {"Z===", "illegal base64 data at input byte 1"},
        {"Zm9v!A==", "illegal base64 data at input byte 4"},
        {"Zm=v", "illegal base64 data at input byte 2"},
        {"-_-_", "illegal base64 data at input byte 0"},
        {"Zm9v Zg==", "illegal base64 data at input byte 4"},
    };
    for (const auto& c : cases) {
        auto decoded = base64Decode(c.text);
        ASSERT_FALSE(decoded.ok()) << c.text;
        EXPECT_EQ(decoded.error().text, c.error) << c.text;
    }
    // The URL-safe decoder rejects '=', the standard-only "+/", and a 5-character input whose lone
    // last character cannot complete a byte.
    EXPECT_FALSE(base64UrlDecode("Zg==").ok());
    EXPECT_FALSE(base64UrlDecode("+/+/").ok());
    EXPECT_FALSE(base64UrlDecode("Zm9vY").ok());
}
