// DBClient against the real MariaDB of the test run, in process: paging,
// write-back of identifiers, transactions, NULLs and date-times, and a
// database that is only reachable after start-up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "db/client.h"
#include "db/pool.h"
#include "harness.h"
#include "model/records.h"

namespace mes::test {
namespace {

using namespace mes::model;

// The host is fixed to loopback and the port is a parameter, so the late-database test can aim the
// pool at a relay port instead of the real database port.
db::Config testDbConfig(int port) {
    return db::DefaultConfig(testEnv("MES_TEST_DB_USER"), testEnv("MES_TEST_DB_PASSWORD"), "127.0.0.1", port,
                             testEnv("MES_TEST_DB_NAME"));
}

class DbClientTest : public ::testing::Test {
protected:
    // The pool must answer a ping before it is published through db::MYSQL_DB() and handed to the
    // client; a failed ping ends the test here.
    void SetUp() override {
        pool = std::make_shared<db::Pool>(testDbConfig(std::stoi(testEnv("MES_TEST_DB_PORT"))));
        ASSERT_TRUE(pool->ping().ok());
        db::MYSQL_DB().publish(pool);
        client = std::make_shared<db::DBClient>(pool, false);
        // Each test gets a fresh random tenant id, so tenant-filtered counts see only the rows
        // that test inserted.
        tenant = uniqueName("t");
    }

    // Inserts a device in the test's tenant and returns it with the identifier the insert wrote
    // back; a failed insert is a non-fatal expectation, so the caller still gets the device.
    Device device(const std::string& name) {
        Device d;
        d.Name = name;
        d.TenantId = tenant;
        EXPECT_TRUE(client->JdbcInsert(d).ok());
        return d;
    }

    std::shared_ptr<db::Pool> pool;
    std::shared_ptr<db::DBClient> client;
    std::string tenant;
};

// Worked numbers: D1..D7 sorted by name ascending, with page 2 of size 5, leaves rows 6 and 7. So
// total is 7, two records come back, and the first is D6.
TEST_F(DbClientTest, PageCountsAllMatchingRowsAndReturnsOnlyThePage) {
    for (int i = 1; i <= 7; ++i) device("D" + std::to_string(i));
    auto page = client->GetJdbcPage<Device>(
        {{"tenantId", Value::text(tenant)}, {"current", Value::number(2)}, {"size", Value::number(5)},
         {"orderBy", Value::text("name_asc")}});
    ASSERT_TRUE(page.ok()) << page.error().text;
    EXPECT_EQ(page->total, 7);
    ASSERT_EQ(page->records.size(), 2u);
    EXPECT_EQ(page->records[0].Name, "D6");

    // Among D1..D7 only D3 contains "3", so the total is 1.
    auto filtered = client->GetJdbcPage<Device>({{"tenantId", Value::text(tenant)}, {"nameLike", Value::text("3")}});
    ASSERT_TRUE(filtered.ok());
    EXPECT_EQ(filtered->total, 1);

    // A tenant id that no row has gives a successful, empty list, not an error.
    auto none = client->GetJdbcList<Device>({{"tenantId", Value::text(uniqueName("none"))}});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST_F(DbClientTest, UnsafeConditionsNeverRun) {
    // The value carries quote characters; the call fails with the fixed error text compared below
    // instead of returning rows.
    auto list = client->GetJdbcList<Device>({{"name", Value::text("x' or '1'='1")}});
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().text, "非法参数");
}

TEST_F(DbClientTest, InsertWritesTheIdentifierBack) {
    Customer generated;
    generated.Name = "c";
    ASSERT_TRUE(client->JdbcInsert(generated).ok());
    ASSERT_TRUE(generated.ID);
    // A Customer inserted without an ID comes back with a generated 36-character text identifier.
    EXPECT_EQ(generated.ID->size(), 36u);

    Customer given;
    given.ID = uniqueName("given");
    std::string wanted = *given.ID;
    ASSERT_TRUE(client->JdbcInsert(given).ok());
    // An ID set before the insert is kept unchanged.
    EXPECT_EQ(given.ID, wanted);

    SysRole role;
    role.Name = "r";
    ASSERT_TRUE(client->JdbcInsert(role).ok());
    ASSERT_TRUE(role.ID);
    // SysRole has a numeric ID, which the insert fills with a positive value; reading it back by
    // that ID then fills Name.
    EXPECT_GT(*role.ID, 0);

    SysRole readBack;
    readBack.ID = role.ID;
    auto found = client->FindJdbcModelById(readBack);
    ASSERT_TRUE(found.ok() && *found);
    EXPECT_EQ(readBack.Name, "r");
}

TEST_F(DbClientTest, UpdatesAndRemovesOfMissingRowsSucceed) {
    Customer ghost;
    ghost.ID = uniqueName("ghost");
    ghost.Name = "nobody";
    // Update and remove of an id no row has both report success, so ok() does not tell a caller
    // whether a row existed.
    EXPECT_TRUE(client->JdbcUpdateById(ghost).ok());
    EXPECT_TRUE(client->JdbcRemoveById(ghost).ok());
}

TEST_F(DbClientTest, ReadByIdBindsTheIdentifier) {
    Device d = device("bound");
    Device byId;
    byId.ID = d.ID;
    ASSERT_TRUE(client->GetJdbcModelById(byId).ok());
    EXPECT_EQ(byId.Name, "bound");

    Device sly;
    // An ID made of SQL text matches nothing: found is false and Name stays unset, instead of
    // every row matching.
    sly.ID = "x' OR '1'='1";
    auto found = client->FindJdbcModelById(sly);
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(*found);
    EXPECT_FALSE(sly.Name);
}

TEST_F(DbClientTest, UncommittedTransactionRollsBack) {
    std::string id;
    {
        // The transaction lives only inside this block, and leaving the block without a commit
        // rolls it back. The row is visible through &*tx inside the block but not found
        // afterwards.
        auto tx = db::beginTransaction();
        ASSERT_TRUE(tx.ok()) << tx.error().text;
        Device d;
        d.Name = "in tx";
        d.TenantId = tenant;
        ASSERT_TRUE(client->JdbcInsert(d, &*tx).ok());
        id = *d.ID;
        Device seen;
        seen.ID = id;
        auto inside = client->FindJdbcModelById(seen, &*tx);
        EXPECT_TRUE(inside.ok() && *inside);
    }
    Device after;
    after.ID = id;
    auto found = client->FindJdbcModelById(after);
    ASSERT_TRUE(found.ok());
    EXPECT_FALSE(*found);
}

// Date-times and dates read back in the text forms they were written in, both by id and in lists.
// Columns never set stay empty optionals.
TEST_F(DbClientTest, NullsStayAbsentAndTimesReadBackInTheirForms) {
    PurchasePlan plan;
    plan.Name = "p";
    plan.TenantId = tenant;
    plan.CreateTime = "2023-08-24 03:37:53";
    plan.BeginDate = "2023-08-24";
    ASSERT_TRUE(client->JdbcInsert(plan).ok());

    PurchasePlan read;
    read.ID = plan.ID;
    ASSERT_TRUE(client->GetJdbcModelById(read).ok());
    EXPECT_EQ(read.CreateTime, "2023-08-24 03:37:53");
    EXPECT_EQ(read.BeginDate, "2023-08-24");
    EXPECT_FALSE(read.EndDate);
    EXPECT_FALSE(read.Code);
    ASSERT_TRUE(read.UpdateTime);  // set by the insert itself
    // 19 characters is the "YYYY-MM-DD hh:mm:ss" form used for CreateTime.
    EXPECT_EQ(read.UpdateTime->size(), 19u);

    auto listed = client->GetJdbcList<PurchasePlan>({{"tenantId", Value::text(tenant)}});
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].CreateTime, "2023-08-24 03:37:53");
    EXPECT_EQ((*listed)[0].BeginDate, "2023-08-24");
}

// Relays connections from a loopback port to the test database, once started.
class LateDatabase {
public:
    LateDatabase(int listenPort, int targetPort) : listenPort_(listenPort), targetPort_(targetPort) {}
    // stop_ is set first so relay loops leave within one 200 ms poll round. Shutting the listener
    // down makes a blocked accept return negative, so the acceptor thread returns and can be
    // joined.
    ~LateDatabase() {
        stop_ = true;
        if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR), ::close(listener_);
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : relays_) t.join();
    }
    // Binds loopback listenPort_ with SO_REUSEADDR. ASSERT_* in this void method only return from
    // start on failure. The acceptor starts one relay thread per accepted connection.
    void start() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr = loopback(listenPort_);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener_, 16), 0);
        acceptor_ = std::thread([this] {
            while (!stop_) {
                int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0) return;
                relays_.emplace_back([this, client] { relay(client); });
            }
        });
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return addr;
    }
    // Opens a fresh connection to targetPort_ for each client. If that connect fails, both sockets
    // close at once, and the client sees a closed connection.
    void relay(int client) {
        int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(targetPort_);
        if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buf[16384];
            // The 200 ms timeout makes the loop re-check stop_ even when neither side sends
            // anything.
            while (!stop_ && ::poll(fds, 2, 200) >= 0) {
                bool done = false;
                for (int i = 0; i < 2 && !done; ++i) {
                    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                    // A read of 0 (peer closed) or of less than 0, or a short write, ends the
                    // relay for both sides.
                    done = n <= 0 || ::write(fds[1 - i].fd, buf, static_cast<size_t>(n)) != n;
                }
                if (done) break;
            }
        }
        ::close(server);
        ::close(client);
    }

    int listenPort_, targetPort_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> relays_;
};

// Binding port 0 lets the kernel choose a free loopback port, which is read back and released.
// Nothing listens there until LateDatabase binds it, so connections to it fail at first.
int unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The pool is created while nothing listens on the port. Then the relay starts, and the same
// client is retried up to 50 times 100 ms apart, about 5 s, without building a new pool.
TEST(DbPool, DatabaseDownAtStartIsUsedOnceItIsReachable) {
    int port = unusedPort();
    auto pool = db::NewPool(testDbConfig(port));
    db::DBClient client(pool, false);

    auto whileDown = client.GetJdbcList<Device>({});
    ASSERT_FALSE(whileDown.ok());

    LateDatabase database(port, std::stoi(testEnv("MES_TEST_DB_PORT")));
    database.start();
    bool reachable = false;
    for (int attempt = 0; attempt < 50 && !reachable; ++attempt) {
        reachable = client.GetJdbcList<Device>({{"name", Value::text(uniqueName("none"))}}).ok();
        if (!reachable) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(reachable);
}

}  // namespace
}  // namespace mes::test
