// The S3 client and the object-storage service against a real S3 server on
// loopback. Runs only when MES_TEST_S3_PORT names the port of one (access and
// secret key S3RVER); tests that need no server always run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "storage/minio_service.h"
#include "util/time.h"
#include "util/uuid.h"

namespace mes::storage {
namespace {

// Yields its bytes in uneven reads; optionally fails after `failAfter` bytes
// the way a dropped client connection does.
class TestSource : public ByteSource {
public:
    // With the default failAfter of npos, pos never reaches failAfter, so the source only ends and
    // never fails.
    explicit TestSource(std::string data, size_t failAfter = std::string::npos)
        : data_(std::move(data)), failAfter_(failAfter) {}
    Result<size_t> read(char* buf, size_t cap) override {
        // Once failAfter bytes have been handed out, every later read fails with the same text.
        // For example, "abc" with failAfter 2 yields "ab" and then the error.
        if (pos_ >= failAfter_) return Error("connection reset by peer");
        // Each read takes the smallest of cap, 65521, the bytes left, and the bytes before the
        // failure point. With a cap of at least 65521, 70000 bytes come back as 65521, then 4479,
        // then 0 for end of data.
        size_t n = std::min({cap, size_t{65521}, data_.size() - pos_, failAfter_ - pos_});
        std::copy_n(data_.data() + pos_, n, buf);
        pos_ += n;
        return n;
    }

private:
    std::string data_;
    size_t failAfter_;
    size_t pos_ = 0;
};

// Produces deterministic bytes from each index. The i/4099 term shifts the sequence every 4099
// positions, so the output does not simply repeat every 256 bytes.
std::string patternBytes(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + i / 4099) & 0xff);
    return out;
}

// Builds "mes-test-" plus 8 characters of a fresh UUID: a 17-character name that is new on every
// call.
std::string freshBucketName() {
    Result<std::string> uuid = GenerateUUID();
    return "mes-test-" + uuid->substr(0, 8);
}

class StorageTest : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body, so a missing port variable leaves every StorageTest
    // test skipped rather than failed.
    void SetUp() override {
        const char* port = std::getenv("MES_TEST_S3_PORT");
        if (!port || !*port) GTEST_SKIP() << "MES_TEST_S3_PORT not set: no S3 server to test against";
        endpoint_ = std::string("127.0.0.1:") + port;
        // Both credentials are S3RVER, which the S3 server under test expects.
        service_ = NewMinioService(endpoint_, "S3RVER", "S3RVER", false);
        ASSERT_TRUE(service_);
        // Each test gets its own new bucket, so tests and repeated runs never see each other's
        // objects.
        bucket_ = freshBucketName();
    }

    // Strips the leading "/", the bucket and the next "/" from a returned path. For the
    // 17-character bucket names used here, "/mes-test-ab12cd34/2023-08-24/x.png" becomes
    // "2023-08-24/x.png".
    std::string keyOf(const std::string& path) const { return path.substr(bucket_.size() + 2); }

    std::string endpoint_;
    std::shared_ptr<MinioService> service_;
    std::string bucket_;
};

TEST_F(StorageTest, UploadsCreateTheBucketAndStoreTheBytesUnderDistinctNames) {
    // The bucket does not exist yet, so the first upload below has to create it.
    Result<bool> before = service_->BucketExists(bucket_);
    ASSERT_TRUE(before.ok()) << before.error().text;
    EXPECT_FALSE(*before);

    const std::string data = patternBytes(70000);
    std::vector<std::string> paths;
    // The names cover an upper-case extension, no extension, a double extension and non-ASCII text
    // with spaces. photo.JPG appears twice to show that equal client names still get distinct
    // stored names.
    for (const char* clientName : {"photo.JPG", "README", "archive.tar.gz", "报告 final.数据 v2", "photo.JPG"}) {
        Result<std::string> name = generateUUIDFileName(clientName);
        ASSERT_TRUE(name.ok());
        TestSource source(data);
        // An upload with an explicit directory returns "/bucket/dir/name".
        Result<std::string> path = service_->uploadFileToDir(bucket_, source, *name, "2023-08-24");
        ASSERT_TRUE(path.ok()) << path.error().text;
        EXPECT_EQ(*path, "/" + bucket_ + "/2023-08-24/" + *name);
        // The stored name keeps the extension that fileExtension takes from the client's name.
        EXPECT_TRUE(path->ends_with(fileExtension(clientName)));
        Result<std::string> stored = service_->client().getObject(bucket_, keyOf(*path));
        ASSERT_TRUE(stored.ok()) << stored.error().text;
        // 70000 bytes exceeds the 65521-byte read cap, so the upload has to join at least two
        // source reads to store the bytes unchanged.
        EXPECT_TRUE(*stored == data) << clientName;
        paths.push_back(*path);
    }
    EXPECT_NE(paths[0], paths[4]);

    TestSource source("x");
    // UploadFile puts the object under a directory named after today's date.
    Result<std::string> today = service_->UploadFile(bucket_, source, "today.txt");
    ASSERT_TRUE(today.ok()) << today.error().text;
    EXPECT_EQ(*today, "/" + bucket_ + "/" + todayText() + "/today.txt");
}

TEST_F(StorageTest, LongStreamsGoUpInPartsAndComeBackWhole) {
    ASSERT_TRUE(service_->MakeBucket(bucket_).ok());
    // The part size is 5,242,887 bytes, and each case size is placed relative to it.
    const size_t partSize = 5 * 1024 * 1024 + 7;
    const struct {
        const char* name;
        size_t size;
    } cases[] = {
        {"one byte short of a part", partSize - 1},
        {"exactly two parts", 2 * partSize},
        {"two parts and a short one", 2 * partSize + 12345},
    };
    // The cases cover a stream just below one part, an exact multiple of the part size, and two
    // full parts followed by a 12345-byte tail.
    for (const auto& c : cases) {
        const std::string data = patternBytes(c.size);
        TestSource source(data);
        const std::string key = std::string("big/") + std::to_string(c.size);
        Result<std::string> stored =
            service_->client().putObjectStream(bucket_, key, source, kUploadContentType, partSize);
        ASSERT_TRUE(stored.ok()) << c.name << ": " << stored.error().text;
        // putObjectStream returns the object key, not a path.
        EXPECT_EQ(*stored, key);
        Result<std::string> back = service_->client().getObject(bucket_, key);
        ASSERT_TRUE(back.ok()) << c.name << ": " << back.error().text;
        EXPECT_EQ(back->size(), c.size) << c.name;
        EXPECT_TRUE(*back == data) << c.name;
    }
}

TEST_F(StorageTest, ABrokenStreamLeavesNoObject) {
    ASSERT_TRUE(service_->MakeBucket(bucket_).ok());
    const size_t partSize = 5 * 1024 * 1024 + 7;
    // A failure after 1000 bytes hits inside the first part. One after partSize + 1000 bytes hits
    // after a full part has gone up. Neither may leave an object behind.
    for (size_t failAfter : {size_t{1000}, partSize + 1000}) {
        TestSource source(patternBytes(3 * partSize), failAfter);
        const std::string key = "broken/" + std::to_string(failAfter);
        Result<std::string> stored =
            service_->client().putObjectStream(bucket_, key, source, kUploadContentType, partSize);
        ASSERT_FALSE(stored.ok());
        // The source's own error text comes back unchanged from the client.
        EXPECT_EQ(stored.error().text, "connection reset by peer");
        Result<std::string> back = service_->client().getObject(bucket_, key);
        ASSERT_FALSE(back.ok());
        EXPECT_TRUE(back.error().text.starts_with("NoSuchKey")) << back.error().text;
    }
    // The source yields "ab" and then fails. The service wraps the error with the dir/name key and
    // the bucket.
    TestSource source("abc", 2);
    Result<std::string> viaService = service_->uploadFileToDir(bucket_, source, "x.txt", "d");
    ASSERT_FALSE(viaService.ok());
    EXPECT_EQ(viaService.error().text,
              "failed to upload file 'd/x.txt' to bucket '" + bucket_ + "': connection reset by peer");
}

TEST_F(StorageTest, RacingFirstUploadsBothCreateTheBucket) {
    for (int round = 0; round < 3; ++round) {
        const std::string bucket = freshBucketName();
        // The results vector is sized before any thread starts, so the references the threads
        // capture stay valid until join.
        std::vector<Status> results(8);
        std::vector<std::thread> threads;
        for (auto& result : results) {
            // Eight threads create the same new bucket at once. Every call must succeed, so losing
            // the race to create it cannot count as an error. This repeats for three fresh
            // buckets.
            threads.emplace_back([&] { result = service_->MakeBucket(bucket); });
        }
        for (auto& thread : threads) thread.join();
        for (const auto& result : results) EXPECT_TRUE(result.ok()) << result.error().text;
        Result<bool> exists = service_->BucketExists(bucket);
        ASSERT_TRUE(exists.ok());
        EXPECT_TRUE(*exists);
    }
}

TEST_F(StorageTest, StartUpLogsSuccessWhetherOrNotTheBucketExists) {
    ::testing::internal::CaptureStdout();
    // The regex must match the whole captured output, so start-up may print exactly one line: a
    // timestamp and the success text.
    InitMinioServie(endpoint_, "S3RVER", "S3RVER", false);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(printed, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d minio客户端初始化成功\n")))
        << printed;
}

TEST_F(StorageTest, AnotherCreationFailureIsReportedWithItsCode) {
    Status created = service_->MakeBucket("x");  // too short a name for S3
    ASSERT_FALSE(created.ok());
    // The prefix pins the wrapping text and the S3 error code; the server's detail after the code
    // is left unchecked.
    EXPECT_EQ(created.error().text.rfind("failed to create bucket 'x': InvalidBucketName: ", 0), 0u)
        << created.error().text;
}

TEST(StorageOffline, UnreachableStoreFailsTheUploadWithTheBucketCheck) {
    // Creating a service against port 1 succeeds, so construction does not contact the store.
    std::shared_ptr<MinioService> service = NewMinioService("127.0.0.1:1", "k", "s", false);
    ASSERT_TRUE(service);
    TestSource source("data");
    // The upload fails at the existence check for the bucket. The error names the HEAD request and
    // the URL it tried.
    Result<std::string> path = service->UploadFile(kProcessBucket, source, "a.txt");
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error().text.rfind("failed to check if bucket 'process' exists: HEAD http://127.0.0.1:1/process: ", 0),
              0u)
        << path.error().text;
}

TEST(StorageOffline, StartUpPublishesTheServiceEvenWhenTheStoreIsDown) {
    // Keeps the published service so the test can show that a failed start-up leaves it in place.
    const std::shared_ptr<MinioService> before = minioClient().get();
    ::testing::internal::CaptureStdout();
    // An endpoint with a space fails client creation. Start-up prints that error and publishes
    // nothing new.
    InitMinioServie("not a host", "k", "s", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("failed to create MinIO client: ", 0), 0u);
    EXPECT_EQ(minioClient().get(), before);

    ::testing::internal::CaptureStdout();
    // A well-formed endpoint whose store is down only fails the bucket check. Start-up prints that
    // error and still publishes a service for that endpoint.
    InitMinioServie("127.0.0.1:1", "k", "s", false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind(
                  "minio客户端.err=====failed to check if bucket 'process' exists: ", 0),
              0u);
    ASSERT_TRUE(minioClient().get());
    EXPECT_EQ(minioClient().get()->endpoint(), "127.0.0.1:1");
}

TEST(StorageOffline, MalformedEndpointsGiveNoService) {
    // Refused endpoints: empty, with a scheme, with a path, with an empty port, with port 70000
    // (above 65535), with a space in the host, and with an empty host. Each prints the creation
    // error and yields no service.
    for (const char* endpoint : {"", "http://minio:9000", "minio:9000/path", "minio:", "minio:70000", "a b:1", ":9000"}) {
        ::testing::internal::CaptureStdout();
        std::shared_ptr<MinioService> service = NewMinioService(endpoint, "k", "s", false);
        std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(service) << endpoint;
        EXPECT_TRUE(printed.starts_with("failed to create MinIO client: ")) << printed;
    }
    // Accepted endpoints: a bare host, host:port, IPv4, bracketed IPv6 and a dotted host name, all
    // with the last flag set to true.
    for (const char* endpoint : {"minio", "minio:9000", "10.0.0.5:9000", "[::1]:9000", "s3.example-host.com"}) {
        EXPECT_TRUE(NewMinioService(endpoint, "k", "s", true)) << endpoint;
    }
}

}  // namespace
}  // namespace mes::storage
