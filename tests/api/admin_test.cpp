// Users, roles and grants, menus, departments and tenants through the real
// server, checked against the database.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/flow_no.h"
#include "fixtures.h"
#include "util/time.h"

namespace mes::test {
namespace {

// Records a non-fatal failure on invalid JSON but still returns the document, so the caller goes
// on and its own checks report what is missing.
rapidjson::Document parse(const HttpResponse& response) {
    rapidjson::Document doc;
    doc.Parse(response.body.c_str(), response.body.size());
    EXPECT_FALSE(doc.HasParseError()) << response.body;
    return doc;
}

// Yields 0 when the status is not 200 or there is no integer "id", so callers that need a real
// record check that it is above zero.
int64_t idOf(const HttpResponse& response) {
    EXPECT_EQ(response.status, 200) << response.body;
    rapidjson::Document doc = parse(response);
    return doc.IsObject() && doc.HasMember("id") && doc["id"].IsInt64() ? doc["id"].GetInt64() : 0;
}

// The "id" members of an array of records, sorted.
std::vector<int64_t> idsIn(const rapidjson::Value& records) {
    // A non-array yields no ids and records without an integer "id" are skipped; the sort makes
    // comparisons ignore the server's order.
    std::vector<int64_t> ids;
    if (records.IsArray())
        for (const auto& rec : records.GetArray())
            if (rec.IsObject() && rec.HasMember("id") && rec["id"].IsInt64()) ids.push_back(rec["id"].GetInt64());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Checks the error envelope {"success":false,"message":...}; an ASSERT here leaves only this
// helper, and the calling test goes on.
void expectFailure(const HttpResponse& response, long status, const std::string& message) {
    EXPECT_EQ(response.status, status) << response.body;
    rapidjson::Document doc = parse(response);
    ASSERT_TRUE(doc.IsObject()) << response.body;
    EXPECT_FALSE(doc["success"].GetBool());
    EXPECT_EQ(std::string(doc["message"].GetString()), message) << response.body;
}

// One column of every row of a query, sorted; NULL as "NULL".
std::vector<std::string> columnOf(Db& db, const std::string& sql, const std::string& column) {
    std::vector<std::string> values;
    for (const auto& row : db.query(sql)) values.push_back(row.at(column).value_or("NULL"));
    // Sorted as text, the same order texts uses, so the two compare directly.
    std::sort(values.begin(), values.end());
    return values;
}

// Ids are sorted as strings, not numbers, to match columnOf: {10, 9} gives {"10", "9"}.
std::vector<std::string> texts(std::initializer_list<int64_t> ids) {
    std::vector<std::string> out;
    for (int64_t id : ids) out.push_back(std::to_string(id));
    std::sort(out.begin(), out.end());
    return out;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }
// The "[" already in out makes its size exceed 1 after the first entry, so commas go only between
// entries: {3, 7} gives [{"id":3},{"id":7}], and {} gives [].
std::string roleList(std::initializer_list<int64_t> ids) {
    std::string out = "[";
    for (int64_t id : ids) out += (out.size() > 1 ? ",{\"id\":" : "{\"id\":") + std::to_string(id) + "}";
    return out + "]";
}

// Makes the database refuse inserts into table whose column holds value: the
// way to fail one statement in the middle of a transaction from outside.
void refuseInserts(Db& db, const std::string& table, const std::string& column, const std::string& value) {
    // IF NOT EXISTS lets several tests install the same trigger in the one shared database, and
    // the trigger stays after the test, so later inserts carrying that value keep failing. value
    // is spliced in as SQL text, so a string must arrive already quoted.
    db.exec("CREATE TRIGGER IF NOT EXISTS refuse_" + table + "_" + column + " BEFORE INSERT ON " + table +
            " FOR EACH ROW BEGIN IF NEW." + column + " = " + value +
            " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'; END IF; END");
}
// The role or menu id whose link insert the tests make the database refuse.
constexpr int64_t kRefusedId = -1;
// The manager name whose root department insert the tenant test makes the database refuse.
constexpr const char* kRefusedManager = "refused-manager";

// Each test gets a newly logged-in administrator, whose cookie call sends by default, and a
// database connection for checking what the server wrote.
class AdminApi : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp skips the test body.
        ASSERT_TRUE(server().ready()) << server().startError();
        ASSERT_TRUE(db.connected());
        admin = loginNewAdmin(server(), db);
        ASSERT_FALSE(admin.cookie.empty());
    }

    ServerProcess& server() { return sharedServer(); }
    HttpResponse call(const std::string& path, const std::string& body, const std::string& cookie = "") {
        // An empty cookie means the administrator's, so a test passes another cookie only to act
        // as that other user.
        return post(server(), path, body, cookie.empty() ? admin.cookie : cookie);
    }
    // An empty tenantId means the administrator's tenant; a failed save returns 0 through idOf.
    int64_t saveRole(const std::string& tenantId = "") {
        return idOf(call("/sysRole/save", R"({"name":")" + uniqueName("role-") + R"(","tenantId":")" +
                                              (tenantId.empty() ? admin.tenantId : tenantId) + "\"}"));
    }
    int64_t saveMenu(int64_t pid) {
        return idOf(call("/sysMenu/save", R"({"pid":)" + std::to_string(pid) + R"(,"title":")" +
                                              uniqueName("menu-") + R"(","type":1,"hidden":false})"));
    }
    // menuIdList is spliced in as raw JSON, such as "[5,7]" or "[]".
    HttpResponse grant(int64_t roleId, const std::string& menuIdList) {
        return call("/sysRolesMenus/batchSave",
                    R"({"roleId":)" + std::to_string(roleId) + R"(,"menuIdList":)" + menuIdList + "}");
    }
    std::vector<std::string> rolesOfUser(int64_t userId) {
        return columnOf(db, "SELECT role_id FROM sys_users_roles WHERE user_id = " + std::to_string(userId), "role_id");
    }
    std::vector<std::string> menusOfRole(int64_t roleId) {
        return columnOf(db, "SELECT menu_id FROM sys_roles_menus WHERE role_id = " + std::to_string(roleId), "menu_id");
    }
    // The stored password column, compared before and after a request to show it was left
    // untouched; empty when no row exists.
    std::string passwordOf(int64_t userId) {
        return db.scalar("SELECT password FROM sys_user WHERE id = " + std::to_string(userId)).value_or("");
    }

    Db db;
    LoggedIn admin;
};

TEST_F(AdminApi, UserSaveLinksItsRolesAndTheUserLogsInWithTheDefaultPassword) {
    const int64_t r1 = saveRole(), r2 = saveRole();
    const std::string name = uniqueName("user-");
    // The client sends its own password, yet the login below uses kTestDefaultPassword, so the
    // saved user gets the default one.
    HttpResponse saved = call("/sysUser/save", R"({"username":")" + name + R"(","password":"chosen-by-client",)" +
                                                   R"("deptId":)" + std::to_string(admin.deptId) +
                                                   R"(,"tenantId":")" + admin.tenantId +
                                                   R"(","roleList":)" + roleList({r1, r2}) + "}");
    const int64_t userId = idOf(saved);
    ASSERT_GT(userId, 0);
    // The saved record must not echo any password field.
    EXPECT_EQ(saved.body.find("password"), std::string::npos) << saved.body;
    EXPECT_EQ(rolesOfUser(userId), texts({r1, r2}));

    HttpResponse login = loginResponse(server(), name, kTestDefaultPassword);
    ASSERT_EQ(login.status, 200) << login.body;
    rapidjson::Document answer = parse(login);
    // The login answer carries the user's roles, here both linked ones.
    EXPECT_EQ(idsIn(answer["user"]["roleList"]), (std::vector<int64_t>{r1, r2}));

    // Names are unique across tenants: the other tenant's administrator cannot reuse it.
    LoggedIn other = loginNewAdmin(server(), db);
    // The save is refused with status 500 and this message although it names a different tenant.
    expectFailure(call("/sysUser/save", R"({"username":")" + name + R"(","tenantId":")" + other.tenantId + "\"}",
                       other.cookie),
                  500, "用户名已存在");

    // A failing link insert takes the user and the earlier links with it.
    refuseInserts(db, "sys_users_roles", "role_id", std::to_string(kRefusedId));
    // A fresh name makes the zero count below prove the rollback rather than reflect an earlier
    // save.
    const std::string rolledBack = uniqueName("user-");
    expectFailure(call("/sysUser/save", R"({"username":")" + rolledBack + R"(","roleList":)" +
                                            roleList({r1, kRefusedId}) + "}"),
                  500, "系统错误");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sys_user WHERE username = '" + rolledBack + "'"), "0");
    // r1 must still link only the first user, so the r1 link written just before the refused one
    // was undone as well.
    EXPECT_EQ(columnOf(db, "SELECT user_id FROM sys_users_roles WHERE role_id = " + std::to_string(r1), "user_id"),
              texts({userId}));
}

TEST_F(AdminApi, UserUpdateReplacesTheRoleLinksAndNeverThePassword) {
    const int64_t r1 = saveRole(), r2 = saveRole();
    const int64_t userId = idOf(call("/sysUser/save", R"({"username":")" + uniqueName("user-") +
                                                          R"(","roleList":)" + roleList({r1}) + "}"));
    const std::string hash = passwordOf(userId);
    const std::string id = std::to_string(userId);

    // The update sends the password "other", yet the stored hash is checked unchanged below.
    ASSERT_EQ(call("/sysUser/update", R"({"id":)" + id + R"(,"nickName":"changed","password":"other",)" +
                                          R"("roleList":)" + roleList({r1, r2}) + "}")
                  .status,
              200);
    EXPECT_EQ(rolesOfUser(userId), texts({r1, r2}));
    EXPECT_EQ(passwordOf(userId), hash);

    refuseInserts(db, "sys_users_roles", "role_id", std::to_string(kRefusedId));
    // The nick name change in this same request must roll back together with the failed link
    // insert.
    expectFailure(call("/sysUser/update", R"({"id":)" + id + R"(,"nickName":"rolled back","roleList":)" +
                                              roleList({r2, kRefusedId}) + "}"),
                  500, "系统错误");
    EXPECT_EQ(db.scalar("SELECT nick_name FROM sys_user WHERE id = " + id), "changed");
    EXPECT_EQ(rolesOfUser(userId), texts({r1, r2}));

    // An empty roleList clears every link rather than leaving the old ones.
    ASSERT_EQ(call("/sysUser/update", R"({"id":)" + id + R"(,"nickName":"n","roleList":[]})").status, 200);
    EXPECT_TRUE(rolesOfUser(userId).empty());

    // Relinking first lets the check after remove show that the user's links go with the user.
    ASSERT_EQ(call("/sysUser/update", R"({"id":)" + id + R"(,"nickName":"n","roleList":)" + roleList({r2}) + "}")
                  .status,
              200);
    HttpResponse removed = call("/sysUser/remove", R"({"id":)" + id + "}");
    EXPECT_EQ(removed.status, 200) << removed.body;
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sys_user WHERE id = " + id), "0");
    EXPECT_TRUE(rolesOfUser(userId).empty());
}

TEST_F(AdminApi, PasswordChangeRulesAndReset) {
    const std::string name = uniqueName("user-");
    const int64_t userId = insertUser(db, name, admin.tenantId, admin.deptId);
    const std::string cookie = loginCookie(server(), name, kTestDefaultPassword);
    const std::string hash = passwordOf(userId);
    // Every change request runs as the new user, through that user's cookie.
    auto change = [&](const std::string& body) { return call("/sysUser/updatePass", body, cookie); };
    // Passwords travel as JSON strings holding encryptPassword's output, never as plain text.
    const std::string oldPass = quoted(encryptPassword(kTestDefaultPassword));

    struct Refusal {
        std::string body, message;
    };
    // In turn: a wrong old password, a missing old one, a new one equal to the old, a new one that
    // is not a ciphertext, a number, and a missing new one; each must leave the hash as it was.
    const Refusal refusals[] = {
        {R"({"oldPass":)" + quoted(encryptPassword("wrong")) + R"(,"newPass":)" + quoted(encryptPassword("N#1")) + "}",
         "修改失败，旧密码错误"},
        {R"({"newPass":)" + quoted(encryptPassword("N#1")) + "}", "修改失败，旧密码错误"},
        {R"({"oldPass":)" + oldPass + R"(,"newPass":)" + oldPass + "}", "新密码不能与旧密码相同"},
        {R"({"oldPass":)" + oldPass + R"(,"newPass":"not a ciphertext"})", "修改失败，新密码无效"},
        {R"({"oldPass":)" + oldPass + R"(,"newPass":12345})", "修改失败，新密码无效"},
        {R"({"oldPass":)" + oldPass + "}", "修改失败，新密码无效"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.body);
        expectFailure(change(refusal.body), 500, refusal.message);
        EXPECT_EQ(passwordOf(userId), hash);
    }

    // With the cookie from sessionCookie(0) the endpoint answers 200 with a JSON null body rather
    // than an error envelope.
    HttpResponse noUser = call("/sysUser/updatePass", R"({"oldPass":)" + oldPass + "}", sessionCookie(0));
    EXPECT_EQ(noUser.status, 200);
    EXPECT_EQ(noUser.body, "null\n");
    // A JSON array instead of an object answers 200 with an empty array.
    HttpResponse notAnObject = change("[1,2]");
    EXPECT_EQ(notAnObject.status, 200);
    EXPECT_EQ(notAnObject.body, "[]\n");

    HttpResponse changed = change(R"({"oldPass":)" + oldPass + R"(,"newPass":)" +
                                  quoted(encryptPassword("Next#Pass1")) + "}");
    EXPECT_EQ(idOf(changed), userId);
    EXPECT_EQ(changed.body.find("password"), std::string::npos);
    // Once changed, the default password fails login with 400 and the new one succeeds.
    EXPECT_EQ(loginResponse(server(), name, kTestDefaultPassword).status, 400);
    EXPECT_EQ(loginResponse(server(), name, "Next#Pass1").status, 200);

    // resetPass puts the default password back.
    ASSERT_EQ(call("/sysUser/resetPass", R"({"id":)" + std::to_string(userId) + "}").status, 200);
    EXPECT_EQ(loginResponse(server(), name, kTestDefaultPassword).status, 200);
}

TEST_F(AdminApi, UserListsFillCompanionsAndDifferOnAnUnreadableDepartment) {
    const int64_t role = saveRole();
    const std::string withRole = uniqueName("user-"), withoutDept = uniqueName("user-");
    const int64_t withRoleId = insertUser(db, withRole, admin.tenantId, admin.deptId);
    db.exec("INSERT INTO sys_users_roles (user_id, role_id) VALUES (" + std::to_string(withRoleId) + ", " +
            std::to_string(role) + ")");
    // The second user is inserted with department 0 and then set to NULL, giving a user with no
    // department at all.
    db.exec("UPDATE sys_user SET dept_id = NULL WHERE id = " +
            std::to_string(insertUser(db, withoutDept, admin.tenantId, 0)));

    // The administrator's tenant then holds three users, the administrator and the two inserted
    // here, as the size check below expects.
    const std::string byTenant = R"({"tenantId":")" + admin.tenantId + R"(","current":1,"size":10})";
    for (const char* path : {"/sysUser/getPage", "/sysUser/getList"}) {
        SCOPED_TRACE(path);
        HttpResponse listed = call(path, byTenant);
        ASSERT_EQ(listed.status, 200) << listed.body;
        rapidjson::Document doc = parse(listed);
        // getPage wraps its rows in an object with "records"; getList answers a bare array.
        const rapidjson::Value& users = doc.IsObject() ? doc["records"] : doc;
        ASSERT_EQ(users.Size(), 3u);
        for (const auto& user : users.GetArray()) {
            const std::string name = user["username"].GetString();
            EXPECT_EQ(std::string(user["tenant"]["id"].GetString()), admin.tenantId);
            EXPECT_TRUE(user["roleList"].IsArray());
            EXPECT_FALSE(user.HasMember("password"));
            if (name == withoutDept) EXPECT_TRUE(user["dept"].IsNull());
            else EXPECT_EQ(user["dept"]["id"].GetInt64(), admin.deptId);
            // Only withRole has a role; the other two must come back with an empty roleList, not
            // null.
            EXPECT_EQ(idsIn(user["roleList"]), name == withRole ? std::vector<int64_t>{role} : std::vector<int64_t>{});
        }
    }

    int64_t otherDept = 0;
    const std::string otherTenant = insertTenant(db, otherDept);
    // The new tenant's only user gets a department id that this test never creates.
    insertUser(db, uniqueName("user-"), otherTenant, 987654321987);
    const std::string byOtherTenant = R"({"tenantId":")" + otherTenant + R"(","current":1,"size":10})";
    HttpResponse page = call("/sysUser/getPage", byOtherTenant);
    ASSERT_EQ(page.status, 200) << page.body;
    rapidjson::Document doc = parse(page);
    ASSERT_EQ(doc["records"].Size(), 1u);
    // For that user getPage answers with dept, tenant and roleList all null, while getList fails
    // outright: the difference the test name refers to.
    for (const char* companion : {"dept", "tenant", "roleList"}) EXPECT_TRUE(doc["records"][0][companion].IsNull());
    expectFailure(call("/sysUser/getList", byOtherTenant), 500, "系统错误");

    // A tenant id with no tenant row behind it; both list calls fail for its user.
    const std::string missingTenant = uniqueName("gone-");
    insertUser(db, uniqueName("user-"), missingTenant, admin.deptId);
    for (const char* path : {"/sysUser/getPage", "/sysUser/getList"})
        expectFailure(call(path, R"({"tenantId":")" + missingTenant + "\"}"), 500, "系统错误");
}

TEST_F(AdminApi, BatchSaveReplacesTheRoleGrants) {
    const int64_t role = saveRole();
    const std::string id = std::to_string(role);
    // Grants 1, 5 and 9 are written directly so the save below has old rows to replace.
    db.exec("INSERT INTO sys_roles_menus (role_id, menu_id) VALUES (" + id + ", 1), (" + id + ", 5), (" + id + ", 9)");

    HttpResponse saved = grant(role, "[5,7]");
    EXPECT_EQ(saved.status, 200) << saved.body;
    // 1 and 9 are gone and 7 is added: batchSave replaces the role's whole grant list.
    EXPECT_EQ(menusOfRole(role), texts({5, 7}));
    HttpResponse listed = call("/sysRolesMenus/getList", R"({"roleId":)" + id + "}");
    ASSERT_EQ(listed.status, 200);
    EXPECT_EQ(parse(listed).Size(), 2u);

    refuseInserts(db, "sys_roles_menus", "menu_id", std::to_string(kRefusedId));
    expectFailure(grant(role, "[8," + std::to_string(kRefusedId) + "]"), 500, "系统错误");
    // The refused insert also undoes the deletion of the old grants, so {5, 7} is still there.
    EXPECT_EQ(menusOfRole(role), texts({5, 7}));

    const auto before = db.scalar("SELECT COUNT(*) FROM sys_roles_menus");
    // Without roleId the call fails and the table's total row count stays as it was.
    expectFailure(call("/sysRolesMenus/batchSave", R"({"menuIdList":[3]})"), 500, "系统错误");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sys_roles_menus"), before);

    // An empty list removes every grant; getList then answers an empty array.
    EXPECT_EQ(grant(role, "[]").status, 200);
    EXPECT_TRUE(menusOfRole(role).empty());
    EXPECT_EQ(call("/sysRolesMenus/getList", R"({"roleId":)" + id + "}").body, "[]\n");
}

TEST_F(AdminApi, RoleRemoveTakesItsGrantsAndLeavesUserLinks) {
    const int64_t role = saveRole();
    const std::string id = std::to_string(role);
    ASSERT_EQ(grant(role, "[1,5,9]").status, 200);
    // A user link is added directly so its survival can be checked after the role is gone.
    db.exec("INSERT INTO sys_users_roles (user_id, role_id) VALUES (" + std::to_string(admin.userId) + ", " + id + ")");

    EXPECT_EQ(call("/sysRole/remove", R"({"id":)" + id + "}").status, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sys_role WHERE id = " + id), "0");
    EXPECT_TRUE(menusOfRole(role).empty());
    // The administrator keeps the link to the removed role.
    EXPECT_EQ(rolesOfUser(admin.userId), texts({role}));
    // Both list endpoints answer empty for the removed id, getPage with total 0.
    EXPECT_EQ(call("/sysRole/getList", R"({"id":)" + id + "}").body, "[]\n");
    EXPECT_EQ(call("/sysRole/getPage", R"({"id":)" + id + R"(,"current":1,"size":10})").body,
              "{\"total\":0,\"records\":[]}\n");
}

// What an administrator does for a new customer company, through the API alone.
TEST_F(AdminApi, ANewTenantsUserSeesExactlyTheMenusOfItsRoles) {
    HttpResponse tenantSaved = call("/tenant/save", R"({"name":")" + uniqueName("Firm-") + R"(","managerName":"Li"})");
    ASSERT_EQ(tenantSaved.status, 200) << tenantSaved.body;
    const std::string tenantId = parse(tenantSaved)["id"].GetString();
    // The tenant's root department is looked up by pid 1 and tenant_id, falling back to "0" when
    // no row is found.
    const std::string rootDept =
        db.scalar("SELECT id FROM sys_dept WHERE pid = 1 AND tenant_id = '" + tenantId + "'").value_or("0");
    const int64_t deptId = idOf(call("/sysDept/save", R"({"pid":)" + rootDept + R"(,"name":"Workshop","tenantId":")" +
                                                          tenantId + "\"}"));

    // folder and report are top-level and page sits under folder; a fourth top-level menu goes to
    // no role.
    const int64_t folder = saveMenu(0), page = saveMenu(folder), report = saveMenu(0);
    saveMenu(0);  // granted to nobody
    const int64_t planner = saveRole(tenantId), viewer = saveRole(tenantId), idle = saveRole(tenantId);
    ASSERT_EQ(grant(planner, "[" + std::to_string(folder) + "," + std::to_string(page) + "]").status, 200);
    // planner gets folder and page, viewer gets page and report, so a user with both roles sees
    // three distinct menus, page counted once.
    ASSERT_EQ(grant(viewer, "[" + std::to_string(page) + "," + std::to_string(report) + "]").status, 200);

    // Creates a user in the new tenant's department with the given roles and returns that user's
    // login cookie.
    auto newUser = [&](std::initializer_list<int64_t> roles) {
        const std::string name = uniqueName("user-");
        idOf(call("/sysUser/save", R"({"username":")" + name + R"(","deptId":)" + std::to_string(deptId) +
                                       R"(,"tenantId":")" + tenantId + R"(","roleList":)" + roleList(roles) + "}"));
        return loginCookie(server(), name, kTestDefaultPassword);
    };
    HttpResponse built = call("/sysMenu/build", "", newUser({planner, viewer}));
    ASSERT_EQ(built.status, 200) << built.body;
    rapidjson::Document menus = parse(built);
    EXPECT_EQ(menus.Size(), 3u);
    EXPECT_EQ(idsIn(menus), (std::vector<int64_t>{folder, page, report}));

    // No roles, or a role with no grants, both build an empty menu list.
    EXPECT_EQ(call("/sysMenu/build", "", newUser({})).body, "[]\n");
    EXPECT_EQ(call("/sysMenu/build", "", newUser({idle})).body, "[]\n");
}

TEST_F(AdminApi, MenuRemoveRefusesParentsAndTakesTheGrantsOfLeaves) {
    const int64_t parent = saveMenu(0), child = saveMenu(parent);
    const int64_t role = saveRole(), other = saveRole();
    const std::string both = "[" + std::to_string(parent) + "," + std::to_string(child) + "]";
    ASSERT_EQ(grant(role, both).status, 200);
    ASSERT_EQ(grant(other, "[" + std::to_string(child) + "]").status, 200);

    // A body without an id gets the same refusal as the parent's id.
    for (const std::string& body : {R"({"id":)" + std::to_string(parent) + "}", std::string("{}")})
        expectFailure(call("/sysMenu/remove", body), 500, "存在下级子菜单，无法删除");
    // The refused removal leaves the role's grants to both menus in place.
    EXPECT_EQ(menusOfRole(role), texts({parent, child}));

    // Removing a leaf takes its grants from every role, here from role and other alike.
    EXPECT_EQ(call("/sysMenu/remove", R"({"id":)" + std::to_string(child) + "}").status, 200);
    EXPECT_EQ(menusOfRole(role), texts({parent}));
    EXPECT_TRUE(menusOfRole(other).empty());
    EXPECT_EQ(call("/sysMenu/getList", R"({"id":)" + std::to_string(child) + "}").body, "[]\n");
    EXPECT_EQ(call("/sysMenu/remove", R"({"id":)" + std::to_string(parent) + "}").status, 200);

    // A truncated JSON body gives the parse failure message and an "error" member beside it.
    HttpResponse broken = call("/sysMenu/getList", R"({"id":)");
    expectFailure(broken, 500, "参数解析错误");
    EXPECT_TRUE(parse(broken).HasMember("error"));
}

TEST_F(AdminApi, DeptRemoveRefusesParents) {
    auto saveDept = [&](int64_t pid) {
        return idOf(call("/sysDept/save", R"({"pid":)" + std::to_string(pid) + R"(,"name":"d","tenantId":")" +
                                              admin.tenantId + "\"}"));
    };
    const int64_t upper = saveDept(admin.deptId), lower = saveDept(upper);

    // As with menus, an empty body is refused like the parent's id.
    for (const std::string& body : {R"({"id":)" + std::to_string(upper) + "}", std::string("{}")})
        expectFailure(call("/sysDept/remove", body), 500, "存在下级部门，无法删除");
    // Children must go before parents: lower first, then upper.
    EXPECT_EQ(call("/sysDept/remove", R"({"id":)" + std::to_string(lower) + "}").status, 200);
    EXPECT_EQ(call("/sysDept/remove", R"({"id":)" + std::to_string(upper) + "}").status, 200);
    HttpResponse left = call("/sysDept/getList", R"({"tenantId":")" + admin.tenantId + "\"}");
    // Only the administrator's own department is left in the tenant.
    EXPECT_EQ(idsIn(parse(left)), std::vector<int64_t>{admin.deptId});
}

TEST_F(AdminApi, TenantSaveCreatesItsRootDepartmentAndFlowNumbers) {
    const std::string name = uniqueName("Acme-");
    // The request asks for status "off", yet both the answer and the stored row hold "enable".
    HttpResponse saved = call("/tenant/save", R"({"name":")" + name +
                                                  R"(","managerName":"Li","managerPhone":"138","status":"off"})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    rapidjson::Document tenant = parse(saved);
    const std::string tenantId = tenant["id"].GetString();
    EXPECT_EQ(std::string(tenant["status"].GetString()), "enable");
    EXPECT_EQ(db.scalar("SELECT status FROM tenant WHERE id = '" + tenantId + "'"), "enable");

    // Exactly one department is created: under pid 1, named after the tenant, sort 1, with the
    // manager's name and phone copied in.
    auto depts = db.query("SELECT * FROM sys_dept WHERE tenant_id = '" + tenantId + "'");
    ASSERT_EQ(depts.size(), 1u);
    EXPECT_EQ(depts[0]["pid"], "1");
    EXPECT_EQ(depts[0]["name"], name);
    EXPECT_EQ(depts[0]["dept_sort"], "1");
    EXPECT_EQ(depts[0]["firm_functionary"], "Li");
    EXPECT_EQ(depts[0]["firm_functionary_phone"], "138");

    auto rows = db.query("SELECT * FROM flow_no WHERE tenant_id = '" + tenantId + "' ORDER BY type");
    // There are as many flow_no rows as default prefixes, each of a default type with its default
    // prefix, counter 0, and no current date or number yet.
    ASSERT_EQ(rows.size(), db::defaultFlowNoPrefixes().size());
    for (auto& row : rows) {
        auto expected = std::find_if(db::defaultFlowNoPrefixes().begin(), db::defaultFlowNoPrefixes().end(),
                                     [&](const auto& entry) { return entry.first == row["type"]; });
        ASSERT_NE(expected, db::defaultFlowNoPrefixes().end()) << row["type"].value_or("NULL");
        EXPECT_EQ(row["prefix"], expected->second);
        EXPECT_EQ(row["curr_seq"], "0");
        EXPECT_FALSE(row["curr_date"].has_value());
        EXPECT_FALSE(row["curr_no"].has_value());
    }

    HttpResponse customer = call("/customer/save", R"({"name":"first","tenantId":")" + tenantId + "\"}");
    ASSERT_EQ(customer.status, 200) << customer.body;
    std::string today = todayText();
    // todayText minus its dashes gives "YYYYMMDD", so the first customer code is "KH", today's
    // digits and "00001".
    today.erase(std::remove(today.begin(), today.end(), '-'), today.end());
    EXPECT_EQ(std::string(parse(customer)["code"].GetString()), "KH" + today + "00001");

    // The value comes quoted because refuseInserts splices it into SQL as it stands.
    refuseInserts(db, "sys_dept", "firm_functionary", "'" + std::string(kRefusedManager) + "'");
    const std::string refused = uniqueName("Refused-");
    expectFailure(call("/tenant/save", R"({"name":")" + refused + R"(","managerName":")" + kRefusedManager + "\"}"),
                  500, "系统错误");
    // The refused root department insert also undoes the tenant row.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM tenant WHERE name = '" + refused + "'"), "0");
}

TEST(AdminConfig, ConfiguredFlowNumberPrefixesReplaceTheDefaults) {
    ServerConfig config = testServerConfig();
    const int placeholderPort = 54321;
    std::string yaml = configYaml(config, placeholderPort);
    // The 5 characters of the placeholder port become "{PORT}" in the YAML text, which is then
    // handed to the server as rawYaml.
    yaml.replace(yaml.find(std::to_string(placeholderPort)), 5, "{PORT}");
    // Only customer is configured, so the checks below expect CU for customer and the default CK
    // for warehouse.
    config.rawYaml = yaml + "flow_no_prefixes:\n  customer: \"CU\"\n";
    ServerProcess server(config);
    ASSERT_TRUE(server.ready()) << server.startError();
    // The database client starts in the background; health answers before it is there.
    ASSERT_TRUE(server.waitForOutput("数据库的客户端初始化成功"));

    HttpResponse saved = post(server, "/tenant/save", R"({"name":"Configured"})", sessionCookie(1));
    ASSERT_EQ(saved.status, 200) << saved.body;
    const std::string tenantId = parse(saved)["id"].GetString();
    Db db;
    const std::string ofTenant = "' AND tenant_id = '" + tenantId + "'";
    EXPECT_EQ(db.scalar("SELECT prefix FROM flow_no WHERE type = 'customer" + ofTenant), "CU");
    EXPECT_EQ(db.scalar("SELECT prefix FROM flow_no WHERE type = 'warehouse" + ofTenant), "CK");
}

TEST_F(AdminApi, TenantUpdateKeepsTheRootDepartmentInStepAndDisablesLogins) {
    const std::string renamed = uniqueName("Renamed-");
    // Renaming the tenant and its manager must rename its root department and that department's
    // responsible person alike.
    HttpResponse updated = call("/tenant/update", R"({"id":")" + admin.tenantId + R"(","name":")" + renamed +
                                                      R"(","managerName":"Wang"})");
    EXPECT_EQ(updated.status, 200) << updated.body;
    auto root = db.query("SELECT * FROM sys_dept WHERE id = " + std::to_string(admin.deptId));
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root[0]["name"], renamed);
    EXPECT_EQ(root[0]["firm_functionary"], "Wang");

    const std::string orphan = uniqueName("tenant-");
    // A tenant inserted with no root department: its update fails, and the name check shows the
    // tenant row was rolled back.
    db.exec("INSERT INTO tenant (id, name, status) VALUES ('" + orphan + "', 'Orphan', 'enable')");
    expectFailure(call("/tenant/update", R"({"id":")" + orphan + R"(","name":"Changed"})"), 500, "系统错误");
    EXPECT_EQ(db.scalar("SELECT name FROM tenant WHERE id = '" + orphan + "'"), "Orphan");
    EXPECT_EQ(call("/tenant/remove", R"({"id":")" + orphan + "\"}").status, 200);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM tenant WHERE id = '" + orphan + "'"), "0");

    // Disabling the administrator's own tenant makes that administrator's next login fail with 400
    // and the expected message.
    ASSERT_EQ(call("/tenant/update", R"({"id":")" + admin.tenantId + R"(","status":"disabled"})").status, 200);
    expectFailure(loginResponse(server(), admin.username, kTestDefaultPassword), 400, "企业已被禁用");
}

}  // namespace
}  // namespace mes::test
