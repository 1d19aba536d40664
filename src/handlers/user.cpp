/*
 * User routes. Reads attach to each listed user its department, roles and tenant. Writes keep the
 * user row and its user-role links in one transaction. Save and reset store the hash of the
 * configured default password, and updatePass changes the session user's password after checking
 * the old one. Page and list differ in how they read the department and in what they do when it
 * cannot be read.
 */
#include <type_traits>

#include <fmt/format.h>

#include "app/settings.h"
#include "auth/password.h"
#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {
namespace {

using model::SysDept;
using model::SysRole;
using model::SysUser;
using model::SysUsersRoles;
using model::Tenant;

// id reads by primary key through FindJdbcModelById; prototype hands the probe to FindJdbcModel.
enum class ReadBy { id, prototype };

// The row a listed user's reference names; nullopt when the user names none.
// A reference to a row that does not exist is a failed read.
template <model::Record R, class Id>
Result<std::optional<R>> companionOf(const std::optional<Id>& ref, ReadBy how) {
    // An absent reference is not a failure. A string id that is empty is treated as absent too, so
    // TenantId "" gives nullopt without a query.
    if (!ref) return std::optional<R>{};
    if constexpr (std::is_same_v<Id, std::string>)
        if (ref->empty()) return std::optional<R>{};
    R row{};
    row.ID = *ref;
    auto db = db::JdbcClient();
    auto found = how == ReadBy::id ? db->FindJdbcModelById(row) : db->FindJdbcModel(row);
    if (!found) return found.error();
    // A reference whose row is missing becomes an error naming the table and the id.
    if (!*found) return Error(fmt::format("no {} row with id {}", R::descriptor().table, *ref));
    return std::optional<R>(std::move(row));
}

// The roles a user holds through the user–role links.
Result<std::vector<SysRole>> rolesOf(int64_t userId) {
    // Unlike the login-side helper, a failed read here is returned as an error, not swallowed.
    auto db = db::JdbcClient();
    auto links = db->GetJdbcList<SysUsersRoles>(QueryMap{{"userId", Value::integer(userId)}});
    if (!links) return links.error();
    return db->GetJdbcList<SysRole>(QueryMap{{"idIn", idListOf(*links, &SysUsersRoles::RoleID)}});
}

// The page lists a user whose department cannot be read as read, without
// any companion; the list fails instead.
enum class UnreadableDept { listAsRead, fail };

// Fills "dept", "roleList" and "tenant" of every listed user.
Status enrichUsers(std::vector<SysUser>& users, ReadBy deptRead, UnreadableDept unreadable) {
    for (SysUser& user : users) {
        auto dept = companionOf<SysDept>(user.DeptId, deptRead);
        if (!dept) {
            // With listAsRead the user keeps only what the page read returned: no department,
            // roles or tenant are set, and the loop moves on.
            if (unreadable == UnreadableDept::listAsRead) continue;
            return dept.error();
        }
        // A user without ID is looked up as user 0.
        auto roles = rolesOf(user.ID.value_or(0));
        if (!roles) return roles.error();
        auto tenant = companionOf<Tenant>(user.TenantId, ReadBy::id);
        if (!tenant) return tenant.error();
        // Companions are assigned only after all three reads succeed, so no user ends up with a
        // partial set.
        user.Dept = std::move(*dept);
        user.RoleList = std::move(*roles);
        user.Tenant = std::move(*tenant);
    }
    return {};
}

// One link per "roleList" entry, in list order.
Status linkRoles(const SysUser& user, db::Transaction& tx) {
    if (!user.RoleList) return {};
    for (const SysRole& role : *user.RoleList) {
        // Each link pairs the user's id with the role's id, both optional as they were sent.
        SysUsersRoles link{user.ID, role.ID};
        if (Status st = db::JdbcClient()->JdbcInsert(link, &tx); !st) return st;
    }
    return {};
}

Status unlinkRoles(const SysUser& user, db::Transaction& tx) {
    SysUsersRoles links;
    links.UserID = user.ID;
    return db::JdbcClient()->JdbcRemove(links, &tx);
}

// The default password comes from settings; a hashing failure is returned as an error.
Result<std::string> defaultPasswordHash() { return auth::EncodePassword(app::settings()->defaultPassword); }

// The text of a member of the password-change body; anything but a text
// gives one that does not decrypt.
std::string memberText(const QueryMap& body, const char* key) {
    auto it = body.find(key);
    return it == body.end() ? std::string() : toString(it->second);
}

}  // namespace

// The page reads departments by id and lists a user whose department is unreadable as plainly
// read.
Response userGetPage(Request& req) {
    auto map = bindQuery(req);
    if (!map) return bindFailure(map.error());
    auto page = db::JdbcClient()->GetJdbcPage<SysUser>(std::move(*map));
    if (!page) return sqlFailure(page.error());
    if (Status st = enrichUsers(page->records, ReadBy::id, UnreadableDept::listAsRead); !st)
        return sqlFailure(st.error());
    return answerPage(*page);
}

// The list reads departments by prototype, and one unreadable department fails the whole list.
Response userGetList(Request& req) {
    auto map = bindQuery(req);
    if (!map) return bindFailure(map.error());
    auto list = db::JdbcClient()->GetJdbcList<SysUser>(std::move(*map));
    if (!list) return sqlFailure(list.error());
    if (Status st = enrichUsers(*list, ReadBy::prototype, UnreadableDept::fail); !st) return sqlFailure(st.error());
    return answer(*list);
}

Response userSave(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto user = bindBody<SysUser>(req);
    if (!user) return bindFailure(user.error());
    auto db = db::JdbcClient();
    SysUser sameName;
    sameName.Username = user->Username;
    // The name check runs inside the transaction. A body without Username leaves the probe with no
    // condition, so every user counts and the save is refused once any user exists.
    auto taken = db->GetJdbcCount(sameName, &*tx);
    if (!taken) return sqlFailure(taken.error());
    if (*taken > 0) return http::fail(500, "用户名已存在");
    // Any password in the body is replaced by the default hash.
    auto hash = defaultPasswordHash();
    if (!hash) return systemError(hash.error());
    user->Password = std::move(*hash);
    if (Status st = db->JdbcInsert(*user, &*tx); !st) return sqlFailure(st.error());
    // Links are inserted after the user row, so they carry the id the insert assigned.
    if (Status st = linkRoles(*user, *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*user);
}

Response userUpdate(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto user = bindBody<SysUser>(req);
    if (!user) return bindFailure(user.error());
    if (Status st = db::JdbcClient()->JdbcUpdateById(*user, &*tx); !st) return sqlFailure(st.error());
    // All existing links are deleted first, so a body without roleList leaves the user with no
    // roles.
    if (Status st = unlinkRoles(*user, *tx); !st) return sqlFailure(st.error());
    if (Status st = linkRoles(*user, *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*user);
}

Response userRemove(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto user = bindBody<SysUser>(req);
    if (!user) return bindFailure(user.error());
    if (Status st = db::JdbcClient()->JdbcRemoveById(*user, &*tx); !st) return sqlFailure(st.error());
    // The row and its links go in the same transaction.
    if (Status st = unlinkRoles(*user, *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*user);
}

Response userUpdatePass(Request& req) {
    auto userId = req.sessionUserId();
    // A missing session user answers 200 "null", and an unparsable body answers 200 "[]"; neither
    // is an error status.
    if (!userId) return http::jsonResponse(200, "null");
    auto body = bindQuery(req);
    if (!body) return http::jsonResponse(200, "[]");

    SysUser user;
    user.ID = *userId;
    auto found = db::JdbcClient()->FindJdbcModelById(user);
    const std::string& key = app::settings()->rsaPrivateKey;
    auto oldPass = auth::DecryptByPrivateKey(key, memberText(*body, "oldPass"));
    auto newPass = auth::DecryptByPrivateKey(key, memberText(*body, "newPass"));
    // A failed read, a missing row, a missing stored hash, an undecryptable old password and a
    // mismatch all give the same old-password answer.
    if (!found || !*found || !user.Password || !oldPass || !auth::bcryptMatches(*oldPass, *user.Password))
        return http::fail(500, "修改失败，旧密码错误");
    if (!newPass) return http::fail(500, "修改失败，新密码无效", newPass.error().text);
    // The new password is tested against the stored hash, so keeping the current password is
    // refused.
    if (auth::bcryptMatches(*newPass, *user.Password)) return http::fail(500, "新密码不能与旧密码相同");
    auto hash = auth::EncodePassword(*newPass);
    if (!hash) return http::fail(500, "修改失败，新密码无效", hash.error().text);
    user.Password = std::move(*hash);
    // The update runs outside any transaction, and the answer is the row just read, now carrying
    // the new hash.
    if (Status st = db::JdbcClient()->JdbcUpdateById(user); !st) return sqlFailure(st.error());
    return answer(user);
}

// The id comes from the body, not the session; the row is updated outside any transaction.
Response userResetPass(Request& req) {
    auto user = bindBody<SysUser>(req);
    if (!user) return bindFailure(user.error());
    auto hash = defaultPasswordHash();
    if (!hash) return systemError(hash.error());
    user->Password = std::move(*hash);
    if (Status st = db::JdbcClient()->JdbcUpdateById(*user); !st) return sqlFailure(st.error());
    return answer(*user);
}

}  // namespace mes::handlers
