#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::SysRolesMenus;

Response rolesMenusGetList(Request& req) { return listOf<SysRolesMenus>(req); }

// Replaces the grants matching the body's columns ("roleId", and "menuId"
// when sent) with one grant per "menuIdList" entry. A body naming neither
// column has no condition, which the delete refuses.
Response rolesMenusBatchSave(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto body = bindBody<SysRolesMenus>(req);
    if (!body) return bindFailure(body.error());
    auto db = db::JdbcClient();
    if (Status st = db->JdbcRemove(*body, &*tx); !st) return sqlFailure(st.error());
    for (int64_t menuId : body->MenuIdList.value_or(std::vector<int64_t>{})) {
        SysRolesMenus grant{body->RoleID, menuId};
        if (Status st = db->JdbcInsert(grant, &*tx); !st) return sqlFailure(st.error());
    }
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*body);
}

}  // namespace mes::handlers
