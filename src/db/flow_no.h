#pragma once
// Document codes: a client may type one; otherwise the save draws the next
// flow number of the entity's flow type and the record's tenant from its
// flow_no row. The row is read with a locking read inside the caller's
// transaction, so concurrent saves of one type and tenant are served one
// after another, and a save that rolls back gives its number back.
#include <optional>
#include <string>

#include "db/client.h"
#include "model/records.h"

namespace mes::db {

// "<prefix><YYYYMMDD><sequence, at least 5 digits>".
Result<std::string> GetFlowNo(const std::string& flowType, const std::string& tenantId, Transaction& tx);

// Keeps a unique given code or assigns a generated one. Returns "" when the
// record now holds a usable code, else the message the save answers with 400.
template <model::Record R>
std::string generateCode(R& rec, std::optional<std::string> R::*codeField, const std::string& flowType,
                         Transaction& tx) {
    auto countWithCode = [&](const std::string& code) {
        R probe{};
        probe.*codeField = code;
        probe.TenantId = rec.TenantId;
        return JdbcClient()->GetJdbcCount(probe, &tx);
    };
    const auto& given = rec.*codeField;
    if (given && !given->empty()) {
        auto n = countWithCode(*given);
        if (!n) {
            PrintSqlErr(n.error());
            return "SQL执行失败";
        }
        return *n > 0 ? "编号已存在，请重新填写" : "";
    }
    if (!rec.TenantId) return "自动生成编码失败";
    for (;;) {
        auto number = GetFlowNo(flowType, *rec.TenantId, tx);
        if (!number) return "自动生成编码失败";
        auto n = countWithCode(*number);
        if (!n) {
            PrintSqlErr(n.error());
            return "SQL执行失败";
        }
        if (*n == 0) {
            rec.*codeField = *number;
            return "";
        }
    }
}

std::string customer_generateCode(model::Customer& rec, Transaction& tx);
std::string outsourcingPlan_generateCode(model::OutsourcingPlan& rec, Transaction& tx);
std::string processRoute_generateCode(model::ProcessRoute& rec, Transaction& tx);
std::string processStage_generateCode(model::ProcessStage& rec, Transaction& tx);
std::string productBom_generateCode(model::ProductBom& rec, Transaction& tx);
std::string productMaterial_generateCode(model::ProductMaterial& rec, Transaction& tx);
std::string productPlan_generateCode(model::ProductPlan& rec, Transaction& tx);
std::string purchaseOrder_generateCode(model::PurchaseOrder& rec, Transaction& tx);
std::string purchasePlan_generateCode(model::PurchasePlan& rec, Transaction& tx);
std::string qualityInspectProgram_generateCode(model::QualityInspectProgram& rec, Transaction& tx);
std::string saleOrder_generateCode(model::SaleOrder& rec, Transaction& tx);
std::string salePlan_generateCode(model::SalePlan& rec, Transaction& tx);
std::string warehouse_generateCode(model::Warehouse& rec, Transaction& tx);

// Every flow type, with the prefix a new tenant's row gets unless configured otherwise.
const std::vector<std::pair<std::string, std::string>>& defaultFlowNoPrefixes();

}  // namespace mes::db
