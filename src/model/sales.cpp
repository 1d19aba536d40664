/*
 * Builds one Descriptor per sales record. Each entry pairs a member pointer with three names: the
 * member name, its JSON key and its column. Each descriptor() keeps its table in a function-local
 * static, so the list is built on the first call and the same object is returned after that. The
 * language makes that first construction happen once, even when several threads reach it together.
 * Entries follow the member order of the matching struct in sales.h.
 */
#include "model/sales.h"

namespace mes::model {

// Of the nine entries, the last three (Material, BomList, WarehouseMaterialList) hold nested
// records and get an empty column. The record conventions say such members are never stored;
// handlers fill them from companion lookups.
const Descriptor& SaleOrderDetail::descriptor() {
    // Only ID is given a fourth argument, IdKind::Uuid; every other entry names just the member,
    // the JSON key and the column.
    static const Descriptor d("SaleOrderDetail", {
        field<&SaleOrderDetail::ID>("ID", "id", "id", IdKind::Uuid),
        field<&SaleOrderDetail::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&SaleOrderDetail::MaterialQuantity>("MaterialQuantity", "materialQuantity", "material_quantity"),
        field<&SaleOrderDetail::OrderId>("OrderId", "orderId", "order_id"),
        field<&SaleOrderDetail::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&SaleOrderDetail::MaterialPrice>("MaterialPrice", "materialPrice", "material_price"),
        field<&SaleOrderDetail::Material>("Material", "material", ""),
        field<&SaleOrderDetail::BomList>("BomList", "bomList", ""),
        field<&SaleOrderDetail::WarehouseMaterialList>("WarehouseMaterialList", "warehouseMaterialList", ""),
    });
    return d;
}

// Twenty entries map to snake_case columns. The last five have an empty column: ManagerName,
// CustomerName, the EmptyField and FileList carriers, and ChildrenList, which holds
// SaleOrderDetail lines.
const Descriptor& SaleOrder::descriptor() {
    // EmptyField lists JSON keys of this record, not columns. For example,
    // "emptyField":["deliveryDate"] names the entry below whose column is delivery_date.
    static const Descriptor d("SaleOrder", {
        field<&SaleOrder::ID>("ID", "id", "id", IdKind::Uuid),
        field<&SaleOrder::Code>("Code", "code", "code"),
        field<&SaleOrder::CustomerId>("CustomerId", "customerId", "customer_id"),
        field<&SaleOrder::ManagerId>("ManagerId", "managerId", "manager_id"),
        field<&SaleOrder::IncomePrice>("IncomePrice", "incomePrice", "income_price"),
        field<&SaleOrder::FreePrice>("FreePrice", "freePrice", "free_price"),
        field<&SaleOrder::ActualPrice>("ActualPrice", "actualPrice", "actual_price"),
        field<&SaleOrder::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&SaleOrder::Status>("Status", "status", "status"),
        field<&SaleOrder::PlanReceiveDate>("PlanReceiveDate", "planReceiveDate", "plan_receive_date"),
        field<&SaleOrder::ActualReceiveDate>("ActualReceiveDate", "actualReceiveDate", "actual_receive_date"),
        field<&SaleOrder::DeliveryDate>("DeliveryDate", "deliveryDate", "delivery_date"),
        field<&SaleOrder::DeliveryAddress>("DeliveryAddress", "deliveryAddress", "delivery_address"),
        field<&SaleOrder::ContractNo>("ContractNo", "contractNo", "contract_no"),
        field<&SaleOrder::OrderDate>("OrderDate", "orderDate", "order_date"),
        field<&SaleOrder::Remark>("Remark", "remark", "remark"),
        field<&SaleOrder::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&SaleOrder::CreateId>("CreateId", "createId", "create_id"),
        field<&SaleOrder::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&SaleOrder::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&SaleOrder::ManagerName>("ManagerName", "managerName", ""),
        field<&SaleOrder::CustomerName>("CustomerName", "customerName", ""),
        field<&SaleOrder::EmptyField>("EmptyField", "emptyField", ""),
        field<&SaleOrder::FileList>("FileList", "fileList", ""),
        field<&SaleOrder::ChildrenList>("ChildrenList", "childrenList", ""),
    });
    return d;
}

// Fourteen entries map to columns. EmptyField, FileList and TotalActualPrice have an empty column,
// so TotalActualPrice sits beside SaleAmount without a column of its own.
const Descriptor& SalePlan::descriptor() {
    // ParentId is stored in parent_id as text, the same type as ID.
    static const Descriptor d("SalePlan", {
        field<&SalePlan::ID>("ID", "id", "id", IdKind::Uuid),
        field<&SalePlan::Code>("Code", "code", "code"),
        field<&SalePlan::Name>("Name", "name", "name"),
        field<&SalePlan::Type>("Type", "type", "type"),
        field<&SalePlan::ParentId>("ParentId", "parentId", "parent_id"),
        field<&SalePlan::BeginDate>("BeginDate", "beginDate", "begin_date"),
        field<&SalePlan::EndDate>("EndDate", "endDate", "end_date"),
        field<&SalePlan::SaleAmount>("SaleAmount", "saleAmount", "sale_amount"),
        field<&SalePlan::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&SalePlan::Remark>("Remark", "remark", "remark"),
        field<&SalePlan::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&SalePlan::CreateId>("CreateId", "createId", "create_id"),
        field<&SalePlan::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&SalePlan::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&SalePlan::EmptyField>("EmptyField", "emptyField", ""),
        field<&SalePlan::FileList>("FileList", "fileList", ""),
        field<&SalePlan::TotalActualPrice>("TotalActualPrice", "totalActualPrice", ""),
    });
    return d;
}

// Neither report record has an ID entry, so no entry here carries an IdKind.
const Descriptor& SalePriceByDay::descriptor() {
    // DateStr is the one entry in this file whose JSON key, "date2", is not the camelCase form of
    // the member name; its column is "datestr".
    static const Descriptor d("SalePriceByDay", {
        field<&SalePriceByDay::Date>("Date", "date", "date"),
        field<&SalePriceByDay::DateStr>("DateStr", "date2", "datestr"),
        field<&SalePriceByDay::Price>("Price", "price", "price"),
    });
    return d;
}

// The four totals map to result columns of the report queries. PlanList and ActualList get an
// empty column, since they are lists of SalePriceByDay points.
const Descriptor& SalePerformance::descriptor() {
    static const Descriptor d("SalePerformance", {
        field<&SalePerformance::PlanSalePriceByMonth>("PlanSalePriceByMonth", "planSalePriceByMonth", "plan_sale_price_by_month"),
        field<&SalePerformance::PlanSalePriceByYear>("PlanSalePriceByYear", "planSalePriceByYear", "plan_sale_price_by_year"),
        field<&SalePerformance::ActualSalePriceByMonth>("ActualSalePriceByMonth", "actualSalePriceByMonth", "actual_sale_price_by_month"),
        field<&SalePerformance::ActualSalePriceByYear>("ActualSalePriceByYear", "actualSalePriceByYear", "actual_sale_price_by_year"),
        field<&SalePerformance::PlanList>("PlanList", "planList", ""),
        field<&SalePerformance::ActualList>("ActualList", "actualList", ""),
    });
    return d;
}

}  // namespace mes::model
