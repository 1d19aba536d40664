/*
 * Draws per-tenant document codes from flow_no rows and binds each coded record type to its code
 * field and flow type. GetFlowNo must run inside the caller's transaction, because its locking
 * read holds the row until commit or rollback. generateCode in the header calls it once per
 * candidate until a code is unused in the tenant. The prefix table lists the same thirteen flow
 * types the wrappers use.
 */
#include "db/flow_no.h"

#include <fmt/format.h>

#include "util/time.h"

namespace mes::db {

Result<std::string> GetFlowNo(const std::string& flowType, const std::string& tenantId, Transaction& tx) {
    model::FlowNo row;
    row.Type = flowType;
    row.TenantId = tenantId;
    // Fills row from the first flow_no row of this type and tenant and locks it. When no row
    // exists, row keeps only Type and TenantId, which the next check turns into an error.
    if (Status st = JdbcClient()->GetJdbcModelForUpdate(row, tx); !st) return st.error().wrap("SQL执行失败: ");
    if (!row.Prefix || !row.CurrSeq) return Error("flow_no row missing for type " + flowType);
    const std::string today = todayText();
    // On the same stored day the sequence continues; on any other day, or with no stored day, it
    // restarts at 1, so numbering begins afresh each day. Example: a stored sequence of 41 from
    // today gives 42.
    if (row.CurrDate && !row.CurrDate->empty() && *row.CurrDate == today) {
        *row.CurrSeq += 1;
    } else {
        row.CurrDate = today;
        row.CurrSeq = 1;
    }
    // The sequence is zero-padded to five digits but never cut: 7 gives 00007, while 123456 stays
    // 123456.
    row.CurrNo = fmt::format("{}{}{:05d}", *row.Prefix, todayDigits(), *row.CurrSeq);
    QueryMap where{{"type", Value::text(flowType)}, {"tenant_id", Value::text(tenantId)}};
    // Written back under the same type and tenant condition. The lock is still held, so no other
    // save can read the old sequence before this transaction ends.
    if (Status st = JdbcClient()->JdbcUpdate(row, where, &tx); !st) return st.error().wrap("SQL执行失败: ");
    return *row.CurrNo;
}

std::string customer_generateCode(model::Customer& r, Transaction& tx) {
    return generateCode(r, &model::Customer::Code, "customer", tx);
}
std::string outsourcingPlan_generateCode(model::OutsourcingPlan& r, Transaction& tx) {
    return generateCode(r, &model::OutsourcingPlan::Code, "outsourcing_plan", tx);
}
std::string processRoute_generateCode(model::ProcessRoute& r, Transaction& tx) {
    return generateCode(r, &model::ProcessRoute::Code, "process_route", tx);
}
std::string processStage_generateCode(model::ProcessStage& r, Transaction& tx) {
    return generateCode(r, &model::ProcessStage::Code, "process_stage", tx);
}
std::string productBom_generateCode(model::ProductBom& r, Transaction& tx) {
    return generateCode(r, &model::ProductBom::BomCode, "product_bom", tx);
}
std::string productMaterial_generateCode(model::ProductMaterial& r, Transaction& tx) {
    return generateCode(r, &model::ProductMaterial::Code, "product_material", tx);
}
std::string productPlan_generateCode(model::ProductPlan& r, Transaction& tx) {
    return generateCode(r, &model::ProductPlan::Code, "product_plan", tx);
}
std::string purchaseOrder_generateCode(model::PurchaseOrder& r, Transaction& tx) {
    return generateCode(r, &model::PurchaseOrder::Code, "purchase_order", tx);
}
std::string purchasePlan_generateCode(model::PurchasePlan& r, Transaction& tx) {
    return generateCode(r, &model::PurchasePlan::Code, "purchase_plan", tx);
}
std::string qualityInspectProgram_generateCode(model::QualityInspectProgram& r, Transaction& tx) {
    return generateCode(r, &model::QualityInspectProgram::Code, "quality_inspect_program", tx);
}
std::string saleOrder_generateCode(model::SaleOrder& r, Transaction& tx) {
    return generateCode(r, &model::SaleOrder::Code, "sale_order", tx);
}
std::string salePlan_generateCode(model::SalePlan& r, Transaction& tx) {
    return generateCode(r, &model::SalePlan::Code, "sale_plan", tx);
}
std::string warehouse_generateCode(model::Warehouse& r, Transaction& tx) {
    return generateCode(r, &model::Warehouse::Code, "warehouse", tx);
}

const std::vector<std::pair<std::string, std::string>>& defaultFlowNoPrefixes() {
    static const std::vector<std::pair<std::string, std::string>> prefixes = {
        {"customer", "KH"},           {"outsourcing_plan", "WW"},   {"process_route", "GYLX"},
        {"process_stage", "GX"},      {"product_bom", "BOM"},       {"product_material", "WL"},
        {"product_plan", "SCJH"},     {"purchase_order", "CGDD"},   {"purchase_plan", "CGJH"},
        {"quality_inspect_program", "ZJFA"}, {"sale_order", "XSDD"}, {"sale_plan", "XSJH"},
        {"warehouse", "CK"}};
    return prefixes;
}

}  // namespace mes::db
