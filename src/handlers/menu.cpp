/*
 * Menu routes use the menu failure style: its own bind wording, with database text shown.
 * menuBuild walks from the session user to user-role links, then role-menu grants, then menus,
 * each hop feeding the next its ids as an "...In" list. menuRemove refuses a menu with children;
 * otherwise it deletes the menu's grants and then the menu in one transaction.
 */
#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::SysMenu;
using model::SysRolesMenus;
using model::SysUsersRoles;

// The menus granted to any role of the current user, each once: they are
// selected by id, in the database's order.
Response menuBuild(Request& req) {
    // A session that failed to decode answers with the decode error text, before the plain
    // missing-user refusal below.
    if (const auto& error = req.sessionError()) return http::fail(500, "用户请先登录", *error);
    auto userId = req.sessionUserId();
    if (!userId) return loginRequired();
    auto db = db::JdbcClient();
    SysUsersRoles own;
    own.UserID = *userId;
    auto links = db->GetJdbcListByObject(own);
    if (!links) return kMenuFailures.databaseFailed(links.error());
    // A user with no links gives an empty id list, which matches no grants, so the menu list comes
    // back empty instead of failing.
    auto grants = db->GetJdbcList<SysRolesMenus>(QueryMap{{"roleIdIn", idListOf(*links, &SysUsersRoles::RoleID)}});
    if (!grants) return kMenuFailures.databaseFailed(grants.error());
    auto menus = db->GetJdbcList<SysMenu>(QueryMap{{"idIn", idListOf(*grants, &SysRolesMenus::MenuID)}});
    if (!menus) return kMenuFailures.databaseFailed(menus.error());
    return answer(*menus);
}

Response menuGetList(Request& req) { return listWith<SysMenu>(req, kMenuFailures); }
Response menuSave(Request& req) { return insertWith<SysMenu>(req, kMenuFailures); }
Response menuUpdate(Request& req) { return updateWith<SysMenu>(req, kMenuFailures); }

// A parent menu stays; a leaf goes together with its grants of every role.
Response menuRemove(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto menu = bindBody<SysMenu>(req);
    if (!menu) return kMenuFailures.bindFailed(menu.error());
    // The count runs inside the transaction, together with both deletes.
    auto children = countChildren(*menu, &*tx);
    if (!children) return kMenuFailures.databaseFailed(children.error());
    if (*children > 0) return http::fail(500, "存在下级子菜单，无法删除");
    SysRolesMenus grants;
    grants.MenuID = menu->ID;
    auto db = db::JdbcClient();
    // Grants are deleted before the menu, so when both steps commit no grant names the removed
    // menu.
    if (Status st = db->JdbcRemove(grants, &*tx); !st) return kMenuFailures.databaseFailed(st.error());
    // This step answers through sqlFailure, which shows no database text, unlike the menu style
    // used by the other steps.
    if (Status st = db->JdbcRemoveById(*menu, &*tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return kMenuFailures.databaseFailed(st.error());
    return answer(*menu);
}

}  // namespace mes::handlers
