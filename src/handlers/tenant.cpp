#include "app/settings.h"
#include "db/flow_no.h"
#include "handlers/common.h"
#include "handlers/handlers.h"

namespace mes::handlers {
namespace {

using model::SysDept;
using model::Tenant;

// Root departments hang under department 1.
constexpr int64_t kRootDeptParent = 1;

// The root department carries the tenant's name and manager; a field the
// tenant leaves out leaves the department's column as it is.
void followTenant(SysDept& root, const Tenant& tenant) {
    root.Name = tenant.Name;
    root.FirmFunctionary = tenant.ManagerName;
    root.FirmFunctionaryPhone = tenant.ManagerPhone;
}

SysDept rootDeptProbe(const Tenant& tenant) {
    SysDept root;
    root.Pid = kRootDeptParent;
    root.TenantId = tenant.ID;
    return root;
}

// One flow_no row per flow type, so the tenant's users can save records
// without typing codes. Configured prefixes replace the defaults type by type.
Status createFlowNumbers(const std::string& tenantId, db::Transaction& tx) {
    const auto& configured = app::settings()->flowNoPrefixes;
    for (const auto& [type, defaultPrefix] : db::defaultFlowNoPrefixes()) {
        auto custom = configured.find(type);
        model::FlowNo row;
        row.Type = type;
        row.Prefix = custom == configured.end() ? defaultPrefix : custom->second;
        row.CurrSeq = 0;
        row.TenantId = tenantId;
        if (Status st = db::JdbcClient()->JdbcInsert(row, &tx); !st) return st;
    }
    return {};
}

}  // namespace

Response tenantGetPage(Request& req) { return pageOf<Tenant>(req, false); }
Response tenantGetList(Request& req) { return listOf<Tenant>(req); }

// The tenant, its root department and its flow numbers come into being together.
Response tenantSave(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto tenant = bindBody<Tenant>(req);
    if (!tenant) return bindFailure(tenant.error());
    tenant->Status = "enable";
    auto db = db::JdbcClient();
    if (Status st = db->JdbcInsert(*tenant, &*tx); !st) return sqlFailure(st.error());
    SysDept root = rootDeptProbe(*tenant);
    root.DeptSort = 1;
    followTenant(root, *tenant);
    if (Status st = db->JdbcInsert(root, &*tx); !st) return sqlFailure(st.error());
    if (Status st = createFlowNumbers(tenant->ID.value_or(""), *tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*tenant);
}

// The root department's name and manager follow the tenant's in the same transaction.
Response tenantUpdate(Request& req) {
    auto tx = db::beginTransaction();
    if (!tx) return systemError();
    auto tenant = bindBody<Tenant>(req);
    if (!tenant) return bindFailure(tenant.error());
    auto db = db::JdbcClient();
    if (Status st = db->JdbcUpdateById(*tenant, &*tx); !st) return sqlFailure(st.error());
    SysDept root = rootDeptProbe(*tenant);
    auto found = db->FindJdbcModel(root, &*tx);
    if (!found) return sqlFailure(found.error());
    if (!*found) return sqlFailure(Error("tenant " + tenant->ID.value_or("") + " has no root department"));
    followTenant(root, *tenant);
    if (Status st = db->JdbcUpdateById(root, &*tx); !st) return sqlFailure(st.error());
    if (Status st = tx->commit(); !st) return sqlFailure(st.error());
    return answer(*tenant);
}

Response tenantRemove(Request& req) { return removeWithFiles<Tenant>(req, false); }

}  // namespace mes::handlers
