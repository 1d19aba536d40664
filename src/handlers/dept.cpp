/*
 * Department routes use the failure style that shows database error text. List, save and update
 * are single statements outside any transaction, and a remove is guarded by a child count.
 */
#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {

using model::SysDept;

Response deptGetList(Request& req) { return listWith<SysDept>(req, kDeptFailures); }
Response deptSave(Request& req) { return insertWith<SysDept>(req, kDeptFailures); }
Response deptUpdate(Request& req) { return updateWith<SysDept>(req, kDeptFailures); }

// Only a department without sub-departments goes; its users are left as they are.
Response deptRemove(Request& req) {
    auto dept = bindBody<SysDept>(req);
    if (!dept) return kDeptFailures.bindFailed(dept.error());
    // Rows whose Pid equals this id are counted. A body without id counts every row.
    auto children = countChildren(*dept);
    if (!children) return kDeptFailures.databaseFailed(children.error());
    if (*children > 0) return http::fail(500, "存在下级部门，无法删除");
    if (Status st = db::JdbcClient()->JdbcRemoveById(*dept); !st) return kDeptFailures.databaseFailed(st.error());
    return answer(*dept);
}

}  // namespace mes::handlers
