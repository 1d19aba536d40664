#include "storage/sigv4.h"

#include <gtest/gtest.h>

namespace mes::storage {
namespace {

// The four worked examples of AWS's "Signature Calculations for the
// Authorization Header" page for S3 (bucket "examplebucket", 24 May 2013).
constexpr char kEmptyHash[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr char kHost[] = "examplebucket.s3.amazonaws.com";

SigningScope exampleScope() {
    return {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3", "20130524T000000Z"};
}

struct Example {
    const char* name;
    SigningRequest request;
    const char* signature;
};

TEST(SigV4, MatchesAwsPublishedExamples) {
    const Example examples[] = {
        {"GET object with Range",
         {"GET",
          "/test.txt",
          {},
          {{"Host", kHost}, {"Range", "bytes=0-9"}, {"x-amz-content-sha256", kEmptyHash}, {"x-amz-date", "20130524T000000Z"}},
          kEmptyHash},
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT object, path needing encoding, more headers",
         {"PUT",
          "/test$file.text",
          {},
          {{"Host", kHost},
           {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
           {"x-amz-date", "20130524T000000Z"},
           {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
           {"x-amz-content-sha256", sha256Hex("Welcome to Amazon S3.")}},
          sha256Hex("Welcome to Amazon S3.")},
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"GET bucket lifecycle, query name without value",
         {"GET",
          "/",
          {{"lifecycle", ""}},
          {{"Host", kHost}, {"x-amz-date", "20130524T000000Z"}, {"x-amz-content-sha256", kEmptyHash}},
          kEmptyHash},
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"GET bucket list, query given out of order",
         {"GET",
          "/",
          {{"prefix", "J"}, {"max-keys", "2"}},
          {{"Host", kHost}, {"x-amz-date", "20130524T000000Z"}, {"x-amz-content-sha256", kEmptyHash}},
          kEmptyHash},
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const auto& example : examples) {
        EXPECT_EQ(signature(exampleScope(), example.request), example.signature) << example.name;
    }
}

TEST(SigV4, IntermediateStepsOfTheGetExample) {
    SigningRequest request{"GET",
                           "/test.txt",
                           {},
                           {{"x-amz-date", "20130524T000000Z"},
                            {"Range", "bytes=0-9"},
                            {"Host", kHost},
                            {"X-Amz-Content-Sha256", kEmptyHash}},
                           kEmptyHash};
    const std::string canonical = canonicalRequest(request);
    EXPECT_EQ(canonical,
              "GET\n/test.txt\n\n"
              "host:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
              "x-amz-content-sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
              "x-amz-date:20130524T000000Z\n\n"
              "host;range;x-amz-content-sha256;x-amz-date\n"
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(stringToSign(exampleScope(), canonical),
              "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
    EXPECT_EQ(authorization(exampleScope(), request),
              "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
              "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date,"
              "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(SigV4, EncodingAndDates) {
    EXPECT_EQ(uriEncode("/process/2023-08-24/a b+c~_.png", true), "/process/2023-08-24/a%20b%2Bc~_.png");
    EXPECT_EQ(uriEncode("a/b", false), "a%2Fb");
    EXPECT_EQ(uriEncode("\xe5\x9b\xbe", true), "%E5%9B%BE");
    EXPECT_EQ(canonicalQueryString({{"uploadId", "x/y="}, {"partNumber", "2"}}), "partNumber=2&uploadId=x%2Fy%3D");
    EXPECT_EQ(amzDate(1369353600), "20130524T000000Z");
    EXPECT_EQ(sha256Hex(""), kEmptyHash);
}

}  // namespace
}  // namespace mes::storage
