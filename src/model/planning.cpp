/*
 * Builds the descriptors for production, purchase and outsourcing plans, their lines, purchase
 * orders and the pre-planning request records. Each descriptor is a function-local static that is
 * built on its first call and shared after that. Plan and order descriptors give their own columns
 * snake_case third names and leave embedded records, lists and a few derived names empty. The
 * production-plan lines also embed the plan itself. The *Vo descriptors have no id and only empty
 * third names, and three of them key their quantity member as allocateNum rather than by its own
 * name.
 */
#include "model/planning.h"

namespace mes::model {

// BomList, DeviceList and UserList hold the line records, and each line can embed a ProductPlan
// again. The types therefore allow a plan inside a line inside a plan, and the depth depends only
// on which members are filled.
const Descriptor& ProductPlan::descriptor() {
    static const Descriptor d("ProductPlan", {
        field<&ProductPlan::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProductPlan::Name>("Name", "name", "name"),
        field<&ProductPlan::Code>("Code", "code", "code"),
        field<&ProductPlan::SaleOrderId>("SaleOrderId", "saleOrderId", "sale_order_id"),
        field<&ProductPlan::BeginDate>("BeginDate", "beginDate", "begin_date"),
        field<&ProductPlan::EndDate>("EndDate", "endDate", "end_date"),
        field<&ProductPlan::Remark>("Remark", "remark", "remark"),
        field<&ProductPlan::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProductPlan::CreateId>("CreateId", "createId", "create_id"),
        field<&ProductPlan::Status>("Status", "status", "status"),
        field<&ProductPlan::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&ProductPlan::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&ProductPlan::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&ProductPlan::EmptyField>("EmptyField", "emptyField", ""),
        field<&ProductPlan::FileList>("FileList", "fileList", ""),
        field<&ProductPlan::SaleOrder>("SaleOrder", "saleOrder", ""),
        field<&ProductPlan::BomList>("BomList", "bomList", ""),
        field<&ProductPlan::DeviceList>("DeviceList", "deviceList", ""),
        field<&ProductPlan::UserList>("UserList", "userList", ""),
    });
    return d;
}

// QualityInspectProgram is keyed inspectProgram, the same key ProcessRoute uses for its program,
// not a form of the member name. Number is a double, so fractional quantities are kept.
const Descriptor& ProductPlanBom::descriptor() {
    static const Descriptor d("ProductPlanBom", {
        field<&ProductPlanBom::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProductPlanBom::PlanId>("PlanId", "planId", "plan_id"),
        field<&ProductPlanBom::BomId>("BomId", "bomId", "bom_id"),
        field<&ProductPlanBom::RouteId>("RouteId", "routeId", "route_id"),
        field<&ProductPlanBom::Number>("Number", "number", "number"),
        field<&ProductPlanBom::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProductPlanBom::InspectProgramId>("InspectProgramId", "inspectProgramId", "inspect_program_id"),
        field<&ProductPlanBom::ProductPlan>("ProductPlan", "productPlan", ""),
        field<&ProductPlanBom::ProductBom>("ProductBom", "productBom", ""),
        field<&ProductPlanBom::ProcessRoute>("ProcessRoute", "processRoute", ""),
        field<&ProductPlanBom::QualityInspectProgram>("QualityInspectProgram", "inspectProgram", ""),
    });
    return d;
}

// Both the plan and the device are given here as ids with snake_case third names and as embedded
// records with empty ones.
const Descriptor& ProductPlanDevice::descriptor() {
    static const Descriptor d("ProductPlanDevice", {
        field<&ProductPlanDevice::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProductPlanDevice::PlanId>("PlanId", "planId", "plan_id"),
        field<&ProductPlanDevice::DeviceId>("DeviceId", "deviceId", "device_id"),
        field<&ProductPlanDevice::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProductPlanDevice::ProductPlan>("ProductPlan", "productPlan", ""),
        field<&ProductPlanDevice::Device>("Device", "device", ""),
    });
    return d;
}

// UserId is the only int64_t id here; the plan, route and stage ids are strings. User embeds a
// SysUser.
const Descriptor& ProductPlanUser::descriptor() {
    static const Descriptor d("ProductPlanUser", {
        field<&ProductPlanUser::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProductPlanUser::PlanId>("PlanId", "planId", "plan_id"),
        field<&ProductPlanUser::BeginTime>("BeginTime", "beginTime", "begin_time"),
        field<&ProductPlanUser::EndTime>("EndTime", "endTime", "end_time"),
        field<&ProductPlanUser::RouteId>("RouteId", "routeId", "route_id"),
        field<&ProductPlanUser::StageId>("StageId", "stageId", "stage_id"),
        field<&ProductPlanUser::UserId>("UserId", "userId", "user_id"),
        field<&ProductPlanUser::ProductPlan>("ProductPlan", "productPlan", ""),
        field<&ProductPlanUser::User>("User", "user", ""),
    });
    return d;
}

// ProductMaterial is keyed material, as in PurchaseOrderDetail and OutsourcingPlanDetail, so all
// three detail kinds send their material under the same key.
const Descriptor& PurchasePlanDetail::descriptor() {
    static const Descriptor d("PurchasePlanDetail", {
        field<&PurchasePlanDetail::ID>("ID", "id", "id", IdKind::Uuid),
        field<&PurchasePlanDetail::PlanId>("PlanId", "planId", "plan_id"),
        field<&PurchasePlanDetail::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&PurchasePlanDetail::Number>("Number", "number", "number"),
        field<&PurchasePlanDetail::ProductMaterial>("ProductMaterial", "material", ""),
    });
    return d;
}

// PurchaseUserName has an empty third name like the nested ChildrenList and SaleOrder, while
// PurchaseUserId keeps purchase_user_id. Code comes before Name here, as in the struct.
const Descriptor& PurchasePlan::descriptor() {
    static const Descriptor d("PurchasePlan", {
        field<&PurchasePlan::ID>("ID", "id", "id", IdKind::Uuid),
        field<&PurchasePlan::Code>("Code", "code", "code"),
        field<&PurchasePlan::Name>("Name", "name", "name"),
        field<&PurchasePlan::SaleOrderId>("SaleOrderId", "saleOrderId", "sale_order_id"),
        field<&PurchasePlan::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&PurchasePlan::PurchaseUserId>("PurchaseUserId", "purchaseUserId", "purchase_user_id"),
        field<&PurchasePlan::CreateId>("CreateId", "createId", "create_id"),
        field<&PurchasePlan::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&PurchasePlan::Status>("Status", "status", "status"),
        field<&PurchasePlan::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&PurchasePlan::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&PurchasePlan::BeginDate>("BeginDate", "beginDate", "begin_date"),
        field<&PurchasePlan::EndDate>("EndDate", "endDate", "end_date"),
        field<&PurchasePlan::EmptyField>("EmptyField", "emptyField", ""),
        field<&PurchasePlan::FileList>("FileList", "fileList", ""),
        field<&PurchasePlan::ChildrenList>("ChildrenList", "childrenList", ""),
        field<&PurchasePlan::SaleOrder>("SaleOrder", "saleOrder", ""),
        field<&PurchasePlan::PurchaseUserName>("PurchaseUserName", "purchaseUserName", ""),
    });
    return d;
}

// Unlike the plan details, order lines carry their own Status and point to their parent through
// OrderId rather than PlanId.
const Descriptor& PurchaseOrderDetail::descriptor() {
    static const Descriptor d("PurchaseOrderDetail", {
        field<&PurchaseOrderDetail::ID>("ID", "id", "id", IdKind::Uuid),
        field<&PurchaseOrderDetail::OrderId>("OrderId", "orderId", "order_id"),
        field<&PurchaseOrderDetail::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&PurchaseOrderDetail::Number>("Number", "number", "number"),
        field<&PurchaseOrderDetail::Status>("Status", "status", "status"),
        field<&PurchaseOrderDetail::ProductMaterial>("ProductMaterial", "material", ""),
    });
    return d;
}

// With twenty entries this is the largest descriptor in the file. Customer and PurchasePlan embed
// whole records next to their CustomerId and PurchasePlanId entries, and ExpressNo keeps
// express_no as its third name.
const Descriptor& PurchaseOrder::descriptor() {
    static const Descriptor d("PurchaseOrder", {
        field<&PurchaseOrder::ID>("ID", "id", "id", IdKind::Uuid),
        field<&PurchaseOrder::Code>("Code", "code", "code"),
        field<&PurchaseOrder::SaleOrderId>("SaleOrderId", "saleOrderId", "sale_order_id"),
        field<&PurchaseOrder::CustomerId>("CustomerId", "customerId", "customer_id"),
        field<&PurchaseOrder::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&PurchaseOrder::Status>("Status", "status", "status"),
        field<&PurchaseOrder::PlanReceiveDate>("PlanReceiveDate", "planReceiveDate", "plan_receive_date"),
        field<&PurchaseOrder::ActualReceiveDate>("ActualReceiveDate", "actualReceiveDate", "actual_receive_date"),
        field<&PurchaseOrder::PurchasePlanId>("PurchasePlanId", "purchasePlanId", "purchase_plan_id"),
        field<&PurchaseOrder::CreateId>("CreateId", "createId", "create_id"),
        field<&PurchaseOrder::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&PurchaseOrder::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&PurchaseOrder::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&PurchaseOrder::ExpressNo>("ExpressNo", "expressNo", "express_no"),
        field<&PurchaseOrder::EmptyField>("EmptyField", "emptyField", ""),
        field<&PurchaseOrder::FileList>("FileList", "fileList", ""),
        field<&PurchaseOrder::ChildrenList>("ChildrenList", "childrenList", ""),
        field<&PurchaseOrder::SaleOrder>("SaleOrder", "saleOrder", ""),
        field<&PurchaseOrder::Customer>("Customer", "customer", ""),
        field<&PurchaseOrder::PurchasePlan>("PurchasePlan", "purchasePlan", ""),
    });
    return d;
}

// The entries and keys are the same as in PurchasePlanDetail, so both detail kinds bind and write
// with identical keys.
const Descriptor& OutsourcingPlanDetail::descriptor() {
    static const Descriptor d("OutsourcingPlanDetail", {
        field<&OutsourcingPlanDetail::ID>("ID", "id", "id", IdKind::Uuid),
        field<&OutsourcingPlanDetail::PlanId>("PlanId", "planId", "plan_id"),
        field<&OutsourcingPlanDetail::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&OutsourcingPlanDetail::Number>("Number", "number", "number"),
        field<&OutsourcingPlanDetail::ProductMaterial>("ProductMaterial", "material", ""),
    });
    return d;
}

// This is PurchasePlan without PurchaseUserId and PurchaseUserName. ChildrenList holds
// OutsourcingPlanDetail records.
const Descriptor& OutsourcingPlan::descriptor() {
    static const Descriptor d("OutsourcingPlan", {
        field<&OutsourcingPlan::ID>("ID", "id", "id", IdKind::Uuid),
        field<&OutsourcingPlan::Code>("Code", "code", "code"),
        field<&OutsourcingPlan::Name>("Name", "name", "name"),
        field<&OutsourcingPlan::SaleOrderId>("SaleOrderId", "saleOrderId", "sale_order_id"),
        field<&OutsourcingPlan::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&OutsourcingPlan::CreateId>("CreateId", "createId", "create_id"),
        field<&OutsourcingPlan::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&OutsourcingPlan::Status>("Status", "status", "status"),
        field<&OutsourcingPlan::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&OutsourcingPlan::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&OutsourcingPlan::BeginDate>("BeginDate", "beginDate", "begin_date"),
        field<&OutsourcingPlan::EndDate>("EndDate", "endDate", "end_date"),
        field<&OutsourcingPlan::EmptyField>("EmptyField", "emptyField", ""),
        field<&OutsourcingPlan::FileList>("FileList", "fileList", ""),
        field<&OutsourcingPlan::ChildrenList>("ChildrenList", "childrenList", ""),
        field<&OutsourcingPlan::SaleOrder>("SaleOrder", "saleOrder", ""),
    });
    return d;
}

// This record has no id and no third names. It carries a warehouse id and a locked amount as the
// list element of the three plan *Vo records.
const Descriptor& WarehouseMaterialVo::descriptor() {
    static const Descriptor d("WarehouseMaterialVo", {
        field<&WarehouseMaterialVo::LockedNumber>("LockedNumber", "lockedNumber", ""),
        field<&WarehouseMaterialVo::WarehouseId>("WarehouseId", "warehouseId", ""),
    });
    return d;
}

// PlanProductNumber is keyed allocateNum, as are PlanPurchaseNumber and PlanOutsourcingNumber
// below. A request therefore uses the same key whichever list an entry sits in, and no member name
// matches that key.
const Descriptor& ProductPlanVo::descriptor() {
    static const Descriptor d("ProductPlanVo", {
        field<&ProductPlanVo::MaterialCode>("MaterialCode", "materialCode", ""),
        field<&ProductPlanVo::BomId>("BomId", "bomId", ""),
        field<&ProductPlanVo::WarehouseMaterialVoList>("WarehouseMaterialVoList", "warehouseMaterialVoList", ""),
        field<&ProductPlanVo::PlanProductNumber>("PlanProductNumber", "allocateNum", ""),
    });
    return d;
}

// Compared with ProductPlanVo, the only entry missing is BomId.
const Descriptor& PurchasePlanVo::descriptor() {
    static const Descriptor d("PurchasePlanVo", {
        field<&PurchasePlanVo::MaterialCode>("MaterialCode", "materialCode", ""),
        field<&PurchasePlanVo::WarehouseMaterialVoList>("WarehouseMaterialVoList", "warehouseMaterialVoList", ""),
        field<&PurchasePlanVo::PlanPurchaseNumber>("PlanPurchaseNumber", "allocateNum", ""),
    });
    return d;
}

// The entries are the same as in PurchasePlanVo, apart from the quantity member's name.
const Descriptor& OutsourcingPlanVo::descriptor() {
    static const Descriptor d("OutsourcingPlanVo", {
        field<&OutsourcingPlanVo::MaterialCode>("MaterialCode", "materialCode", ""),
        field<&OutsourcingPlanVo::WarehouseMaterialVoList>("WarehouseMaterialVoList", "warehouseMaterialVoList", ""),
        field<&OutsourcingPlanVo::PlanOutsourcingNumber>("PlanOutsourcingNumber", "allocateNum", ""),
    });
    return d;
}

// The nine keys are the camelCase member names. Unlike the three line records, this record sends
// no allocateNum of its own.
const Descriptor& ProductPrePlanVo::descriptor() {
    static const Descriptor d("ProductPrePlanVo", {
        field<&ProductPrePlanVo::SaleOrderId>("SaleOrderId", "saleOrderId", ""),
        field<&ProductPrePlanVo::ProductPlanName>("ProductPlanName", "productPlanName", ""),
        field<&ProductPrePlanVo::PurchasePlanName>("PurchasePlanName", "purchasePlanName", ""),
        field<&ProductPrePlanVo::OutsourcingPlanName>("OutsourcingPlanName", "outsourcingPlanName", ""),
        field<&ProductPrePlanVo::PlanBeginDate>("PlanBeginDate", "planBeginDate", ""),
        field<&ProductPrePlanVo::PlanEndDate>("PlanEndDate", "planEndDate", ""),
        field<&ProductPrePlanVo::ProductPlanVoList>("ProductPlanVoList", "productPlanVoList", ""),
        field<&ProductPrePlanVo::PurchasePlanVoList>("PurchasePlanVoList", "purchasePlanVoList", ""),
        field<&ProductPrePlanVo::OutsourcingPlanVoList>("OutsourcingPlanVoList", "outsourcingPlanVoList", ""),
    });
    return d;
}

}  // namespace mes::model
