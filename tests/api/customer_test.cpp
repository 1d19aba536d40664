// Customers and devices through the API, with document codes, attached files
// and object storage, against MariaDB and the S3 server.
#include <future>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "model/json.h"
#include "model/records.h"
#include "util/time.h"

namespace mes::test {
namespace {

using model::Customer;

// Binds a response body to a Customer. On a parse failure it records a test failure with the body
// and returns an empty Customer, so the field checks after it fail instead of dereferencing
// nothing.
Customer parseCustomer(const HttpResponse& r) {
    auto c = model::bindRecord<Customer>(r.body);
    EXPECT_TRUE(c.ok()) << r.body;
    return c.ok() ? *c : Customer{};
}

class CustomerApi : public ::testing::Test {
protected:
    // Each test logs in a freshly created admin. That admin's tenantId scopes the flow rows,
    // customers and counts the test checks, so tests do not see each other's data.
    void SetUp() override {
        admin = loginNewAdmin(sharedServer(), db);
        ASSERT_FALSE(admin.cookie.empty());
    }

    // Inserts the tenant's numbering row for one document type. An empty date is written as SQL
    // NULL rather than as a quoted string.
    void addFlowRow(const std::string& type, const std::string& prefix, const std::string& date, int seq) {
        db.exec("INSERT INTO flow_no (type, prefix, curr_date, curr_seq, tenant_id) VALUES ('" + type + "', '" + prefix +
                "', " + (date.empty() ? "NULL" : "'" + date + "'") + ", " + std::to_string(seq) + ", '" +
                admin.tenantId + "')");
    }

    HttpResponse call(const std::string& path, const std::string& body) {
        return post(sharedServer(), path, body, admin.cookie);
    }

    // Puts tenantId first, so fields must start with a comma. For example, save(R"(,"name":"A")")
    // posts {"tenantId":"<id>","name":"A"}.
    HttpResponse save(const std::string& fields) {
        return call("/customer/save", R"({"tenantId":")" + admin.tenantId + "\"" + fields + "}");
    }

    Db db;
    LoggedIn admin;
};

// The flow row holds an earlier date and seq 41. Because that date is not today, the sequence
// restarts, so the first code is "KH" + today's digits + "00001" and the row moves to today with
// seq 1. The requested "disable" status is replaced by "enable", no CreateTime comes back, and the
// id is 36 characters long.
TEST_F(CustomerApi, GeneratesCodesFromTheTenantsFlowNumbers) {
    addFlowRow("customer", "KH", "2020-01-01", 41);
    const std::string day = todayDigits();

    Customer first = parseCustomer(save(R"(,"name":"A","status":"disable")"));
    EXPECT_EQ(first.Code, "KH" + day + "00001");
    EXPECT_EQ(first.Status, "enable");
    EXPECT_EQ(first.CreateId, admin.userId);
    EXPECT_FALSE(first.CreateTime);
    ASSERT_TRUE(first.ID);
    EXPECT_EQ(first.ID->size(), 36u);
    auto row = db.query("SELECT curr_date, curr_seq, curr_no FROM flow_no WHERE type='customer' AND tenant_id='" +
                        admin.tenantId + "'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0]["curr_date"], todayText());
    EXPECT_EQ(row[0]["curr_seq"], "1");
    EXPECT_EQ(row[0]["curr_no"], "KH" + day + "00001");

    // A number already typed by hand is skipped.
    save(R"(,"name":"typed","code":"KH)" + day + R"(00002")");
    // 00002 is already taken by the typed code, so the counter moves past it. The next generated
    // code is 00003 and curr_seq ends at 3.
    EXPECT_EQ(parseCustomer(save(R"(,"name":"B")")).Code, "KH" + day + "00003");

    // A typed free code is kept and uses no number; a taken one is refused.
    EXPECT_EQ(parseCustomer(save(R"(,"name":"C","code":"MINE-1")")).Code, "MINE-1");
    EXPECT_EQ(db.scalar("SELECT curr_seq FROM flow_no WHERE type='customer' AND tenant_id='" + admin.tenantId + "'"),
              "3");
    HttpResponse duplicate = save(R"(,"name":"D","code":"MINE-1")");
    EXPECT_EQ(duplicate.status, 400);
    EXPECT_EQ(duplicate.body, "{\"success\":false,\"message\":\"编号已存在，请重新填写\"}\n");
}

TEST_F(CustomerApi, WithoutAFlowRowOnlyTypedCodesSave) {
    // With no flow row for the tenant, code generation fails and the save answers 400. The same
    // save with its own code goes through.
    HttpResponse refused = save(R"(,"name":"A")");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, "{\"success\":false,\"message\":\"自动生成编码失败\"}\n");
    EXPECT_EQ(save(R"(,"name":"A","code":"T-1")").status, 200);
}

TEST_F(CustomerApi, ConcurrentSavesGetDistinctCodes) {
    // Starts from seq 0 with a NULL date. Twenty parallel saves must all receive distinct codes,
    // so two requests must never get the same number. A failed parse would add "" to the set,
    // which count("") catches.
    addFlowRow("customer", "KH", "", 0);
    std::vector<std::future<std::string>> saves;
    for (int i = 0; i < 20; ++i)
        saves.push_back(std::async(std::launch::async, [this, i] {
            return parseCustomer(save(R"(,"name":"n)" + std::to_string(i) + "\"")).Code.value_or("");
        }));
    std::set<std::string> codes;
    for (auto& f : saves) codes.insert(f.get());
    EXPECT_EQ(codes.size(), 20u);
    EXPECT_EQ(codes.count(""), 0u);
}

TEST_F(CustomerApi, FailedSaveRollsBackEverythingAndGivesItsNumberBack) {
    addFlowRow("customer", "KH", "", 0);
    const std::string fileId = uniqueName("file");
    // The second file row repeats the first one's id: its insert fails.
    HttpResponse failed = save(R"(,"name":"A","fileList":[{"id":")" + fileId + R"(","path":"/process/a"},{"id":")" +
                               fileId + R"(","path":"/process/b"}])");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "{\"success\":false,\"message\":\"系统错误\"}\n");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM customer WHERE tenant_id='" + admin.tenantId + "'"), "0");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM minio_file WHERE id='" + fileId + "'"), "0");
    EXPECT_EQ(db.scalar("SELECT curr_seq FROM flow_no WHERE type='customer' AND tenant_id='" + admin.tenantId + "'"),
              "0");
    // The number given back is reused: the next save still gets 00001.
    EXPECT_EQ(parseCustomer(save(R"(,"name":"B")")).Code, "KH" + todayDigits() + "00001");
}

TEST_F(CustomerApi, SaveUpdateAndRemoveKeepTheirFileRows) {
    HttpResponse saved = save(R"(,"name":"A","code":"F-1","fileList":[{"path":"/process/x.png","refType":"stage"},{"path":"/process/y"}])");
    ASSERT_EQ(saved.status, 200) << saved.body;
    Customer c = parseCustomer(saved);
    // The file rows are tagged "customer" even when the request says "stage". Update then adds its
    // file instead of replacing the list, which gives 2 + 1 = 3 rows, and it stamps UpdateId.
    auto rows = db.query("SELECT ref_type, ref_id FROM minio_file WHERE ref_id='" + *c.ID + "'");
    ASSERT_EQ(rows.size(), 2u);
    for (auto& row : rows) EXPECT_EQ(row["ref_type"], "customer");

    HttpResponse updated = call("/customer/update", R"({"id":")" + *c.ID +
                                                        R"(","address":"r","fileList":[{"path":"/process/z"}]})");
    ASSERT_EQ(updated.status, 200) << updated.body;
    EXPECT_EQ(parseCustomer(updated).UpdateId, admin.userId);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM minio_file WHERE ref_id='" + *c.ID + "'"), "3");
    EXPECT_EQ(db.scalar("SELECT address FROM customer WHERE id='" + *c.ID + "'"), "r");

    // emptyField names columns to set to NULL. A field merely left out of an update keeps its
    // value.
    call("/customer/update", R"({"id":")" + *c.ID + R"(","emptyField":["address"]})");
    EXPECT_EQ(db.scalar("SELECT address FROM customer WHERE id='" + *c.ID + "'"), std::nullopt);

    HttpResponse page = call("/customer/getPage", R"({"tenantId":")" + admin.tenantId + R"(","current":1,"size":10})");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("\"total\":1,"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("/process/x.png"), std::string::npos) << page.body;
    HttpResponse list = call("/customer/getList", R"({"tenantId":")" + admin.tenantId + "\"}");
    // getPage attaches each customer's files, while getList returns fileList as null.
    EXPECT_NE(list.body.find("\"fileList\":null"), std::string::npos) << list.body;

    // A stage that happens to share the id keeps its files.
    db.exec("INSERT INTO minio_file (id, ref_type, ref_id, path) VALUES ('" + uniqueName("f") + "', 'process_stage', '" +
            *c.ID + "', '/process/stage')");
    ASSERT_EQ(call("/customer/remove", R"({"id":")" + *c.ID + "\"}").status, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM customer WHERE id='" + *c.ID + "'"), "0");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM minio_file WHERE ref_id='" + *c.ID + "'"), "1");
}

TEST_F(CustomerApi, EmptyPagesAndListsAreEmptyArrays) {
    // A tenant with no rows gets empty arrays, never null, from both page and list.
    const std::string nobody = R"({"tenantId":")" + uniqueName("none") + "\"}";
    EXPECT_EQ(call("/customer/getPage", nobody).body, "{\"total\":0,\"records\":[]}\n");
    EXPECT_EQ(call("/customer/getList", nobody).body, "[]\n");
    EXPECT_EQ(call("/device/getList", nobody).body, "[]\n");
}

TEST_F(CustomerApi, DevicesSaveWithoutCodeStatusOrSession) {
    // A device saves with sessionCookie(0) instead of the admin's cookie and receives a
    // 36-character id. Its JSON has no status field at all.
    HttpResponse saved = post(sharedServer(), "/device/save", R"({"name":"lathe","tenantId":")" + admin.tenantId + "\"}",
                              sessionCookie(0));
    ASSERT_EQ(saved.status, 200) << saved.body;
    auto d = model::bindRecord<model::Device>(saved.body);
    ASSERT_TRUE(d.ok() && d->ID);
    EXPECT_EQ(d->ID->size(), 36u);
    EXPECT_EQ(saved.body.find("status"), std::string::npos);
    EXPECT_EQ(call("/device/update", R"({"id":")" + *d->ID + R"(","remark":"oiled"})").status, 200);
    EXPECT_EQ(db.scalar("SELECT remark FROM device WHERE id='" + *d->ID + "'"), "oiled");
    EXPECT_EQ(call("/device/remove", R"({"id":")" + *d->ID + "\"}").status, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM device WHERE id='" + *d->ID + "'"), "0");
    // Updating without an id answers 500.
    EXPECT_EQ(call("/device/update", R"({"remark":"no id"})").status, 500);
}

TEST_F(CustomerApi, SaveNeedsTheCurrentUser) {
    // With the same cookie that device saves accept, a customer save is refused with 500 and the
    // login message, because it records the current user.
    HttpResponse r = post(sharedServer(), "/customer/save", R"({"name":"A","code":"X-1"})", sessionCookie(0));
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "{\"success\":false,\"message\":\"用户请先登录\"}\n");
}

// Takes the stored path from the "file" field of an upload response. It returns "" when there is
// none, so a failed upload makes the path checks after it fail.
std::string uploadedPath(const HttpResponse& r) {
    std::smatch m;
    static const std::regex path(R"re("file":"([^"]+)")re");
    return std::regex_search(r.body, m, path) ? m[1].str() : "";
}

// A stored upload's path is /process/<today>/ followed by a 36-character lowercase id and the
// original extension with its case kept, for example ".JPG". A name with no extension, like
// README, gets none. Two uploads of identical bytes still get different paths.
TEST_F(CustomerApi, UploadedFilesLandInObjectStorageUnderFreshNames) {
    const std::string bytes = "first line\nsecond line\n" + std::string(1000, 'x');
    HttpResponse one = uploadFile(sharedServer().baseUrl(), "/file/upload", "file", "photo.JPG", bytes, admin.cookie);
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_NE(one.body.find("\"code\":200,\"message\":\"success\",\"expands\":{\"file\":\"/process/" + todayText() + "/"),
              std::string::npos)
        << one.body;
    EXPECT_TRUE(std::regex_match(uploadedPath(one), std::regex(R"(/process/\d{4}-\d{2}-\d{2}/[0-9a-f-]{36}\.JPG)")));

    HttpResponse two = uploadFile(sharedServer().baseUrl(), "/file/upload", "file", "README", bytes, admin.cookie);
    ASSERT_EQ(two.status, 200) << two.body;
    EXPECT_TRUE(std::regex_match(uploadedPath(two), std::regex(R"(/process/\d{4}-\d{2}-\d{2}/[0-9a-f-]{36})")));
    EXPECT_NE(uploadedPath(one), uploadedPath(two));

    // The multipart part must be named "file"; any other name is answered with 400.
    HttpResponse wrongField = uploadFile(sharedServer().baseUrl(), "/file/upload", "upload", "a.txt", bytes, admin.cookie);
    EXPECT_EQ(wrongField.status, 400);
    EXPECT_NE(wrongField.body.find("无法获取上传的文件，请检查字段名是否为'file'"), std::string::npos);

    HttpResponse noSession = uploadFile(sharedServer().baseUrl(), "/file/upload", "file", "a.txt", bytes, "");
    EXPECT_EQ(noSession.status, 401);

    // The path is then linked to a customer and shown on its page.
    HttpResponse saved = save(R"(,"name":"with file","code":"UP-1","fileList":[{"path":")" + uploadedPath(one) +
                              R"(","fileName":"photo.JPG"}])");
    ASSERT_EQ(saved.status, 200) << saved.body;
    HttpResponse page = call("/customer/getPage", R"({"tenantId":")" + admin.tenantId + "\"}");
    EXPECT_NE(page.body.find(uploadedPath(one)), std::string::npos);

    std::string fileId = db.scalar("SELECT id FROM minio_file WHERE path='" + uploadedPath(one) + "'").value_or("");
    HttpResponse removed = call("/file/remove", R"({"id":")" + fileId + "\"}");
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM minio_file WHERE id='" + fileId + "'"), "0");
    // A body without an id answers with an echo that starts {"id":null, so the field is found at
    // offset 1. Unparsable JSON answers "null".
    EXPECT_EQ(call("/file/remove", "{}").body.find("\"id\":null"), 1u);
    EXPECT_EQ(call("/file/remove", "[").body, "null\n");
}

TEST_F(CustomerApi, UploadsLargerThanOnePartStreamThrough) {
    // 12u << 20 is 12,582,912 bytes, filled with i * 31 % 251 so the content varies from byte to
    // byte. The upload must still come back with a .bin path.
    std::string bytes(12u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    HttpResponse r = uploadFile(sharedServer().baseUrl(), "/file/upload", "file", "big.bin", bytes, admin.cookie);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(std::regex_match(uploadedPath(r), std::regex(R"(/process/\d{4}-\d{2}-\d{2}/[0-9a-f-]{36}\.bin)")));
}

TEST_F(CustomerApi, UploadsOverTheLimitAreRefused) {
    // A separate server process with a 1000-byte upload limit must answer a 5000-byte file with
    // 413 and the size message.
    ServerConfig config = testServerConfig();
    config.uploadMaxBytes = 1000;
    ServerProcess small(config);
    ASSERT_TRUE(small.ready()) << small.startError();
    HttpResponse refused = uploadFile(small.baseUrl(), "/file/upload", "file", "big.bin", std::string(5000, 'b'),
                                      admin.cookie);
    EXPECT_EQ(refused.status, 413) << refused.body;
    EXPECT_NE(refused.body.find("上传文件过大"), std::string::npos) << refused.body;
}

TEST(FileUpload, WithoutObjectStorageAnswersTheUploadFailure) {
    Db db;
    ServerConfig config = testServerConfig();
    config.minioAddr = "127.0.0.1:1";
    ServerProcess server(config);
    ASSERT_TRUE(server.ready()) << server.startError();
    LoggedIn admin = loginNewAdmin(server, db);
    HttpResponse r = uploadFile(server.baseUrl(), "/file/upload", "file", "a.txt", "abc", admin.cookie);
    EXPECT_EQ(r.status, 500);
    EXPECT_NE(r.body.find("上传到MinIO失败: "), std::string::npos) << r.body;
}

}  // namespace
}  // namespace mes::test
