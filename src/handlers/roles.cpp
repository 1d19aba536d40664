#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::SysRole;

Response roleGetPage(Request& req) { return pageOf<SysRole>(req, false); }
Response roleGetList(Request& req) { return listOf<SysRole>(req); }
Response roleSave(Request& req) { return insertWith<SysRole>(req, kPlainFailures); }
Response roleUpdate(Request& req) { return updateWith<SysRole>(req, kPlainFailures); }

// The role goes with its grants; user–role links naming it stay and simply
// no longer yield a role.
Response roleRemove(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto role = bindBody<SysRole>(req);
    if (!role) return bindFailure(role.error());
    model::SysRolesMenus grants;
    grants.RoleID = role->ID;
    auto db = db::JdbcClient();
    if (Status st = db->JdbcRemove(grants, &*tx); !st) return sqlFailure(st.error());
    if (Status st = db->JdbcRemoveById(*role, &*tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*role);
}

}  // namespace mes::handlers
