/*
 * Declares the planning records: production plans with their BOM, device and user lines, purchase
 * and outsourcing plans with their detail lines, purchase orders, and the *Vo records that make up
 * one pre-planning request. As with the master data, every member is a std::optional that starts
 * empty, and each struct gets its descriptor() from planning.cpp. The admin, inventory, master and
 * sales headers supply the embedded types. Those types must be complete before the structs here
 * that hold them by std::optional.
 */
#pragma once
// Production, purchase and outsourcing plans, purchase orders, and the
// pre-planning request records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/admin.h"
#include "model/descriptor.h"
#include "model/files.h"
#include "model/inventory.h"
#include "model/master.h"
#include "model/sales.h"

namespace mes::model {

// Plan lines embed their plan, so the plan holds lists of types declared
// after it.
struct ProductPlanBom;
// These forward declarations are enough only because ProductPlan holds them in std::vector. A
// std::optional of one of them would need the full definition.
struct ProductPlanDevice;
struct ProductPlanUser;

// The forward-declared element types must be complete before a ProductPlan is built, copied or
// destroyed. That holds once this header has been read in full.
struct ProductPlan {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<std::string> SaleOrderId{};
    std::optional<std::string> BeginDate{};
    std::optional<std::string> EndDate{};
    std::optional<std::string> Remark{};
    std::optional<std::string> CreateTime{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> Status{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    // SaleOrder is written with its namespace because the member reuses the type's name. The same
    // applies to every member below that is named after its type.
    std::optional<model::SaleOrder> SaleOrder{};
    std::optional<std::vector<ProductPlanBom>> BomList{};
    std::optional<std::vector<ProductPlanDevice>> DeviceList{};
    std::optional<std::vector<ProductPlanUser>> UserList{};

    static const Descriptor& descriptor();
};

struct ProductPlanBom {
    std::optional<std::string> ID{};
    std::optional<std::string> PlanId{};
    std::optional<std::string> BomId{};
    std::optional<std::string> RouteId{};
    std::optional<double> Number{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> InspectProgramId{};
    // Holding the plan by std::optional needs ProductPlan to be complete. That is why ProductPlan
    // is defined first and only forward-declared lines precede it.
    std::optional<model::ProductPlan> ProductPlan{};
    std::optional<model::ProductBom> ProductBom{};
    std::optional<model::ProcessRoute> ProcessRoute{};
    std::optional<model::QualityInspectProgram> QualityInspectProgram{};

    static const Descriptor& descriptor();
};

struct ProductPlanDevice {
    std::optional<std::string> ID{};
    std::optional<std::string> PlanId{};
    std::optional<std::string> DeviceId{};
    std::optional<std::string> CreateTime{};
    std::optional<model::ProductPlan> ProductPlan{};
    std::optional<model::Device> Device{};

    static const Descriptor& descriptor();
};

struct ProductPlanUser {
    std::optional<std::string> ID{};
    std::optional<std::string> PlanId{};
    std::optional<std::string> BeginTime{};
    std::optional<std::string> EndTime{};
    std::optional<std::string> RouteId{};
    std::optional<std::string> StageId{};
    std::optional<int64_t> UserId{};
    std::optional<model::ProductPlan> ProductPlan{};
    // The type name differs from the member name here, so no namespace qualifier is needed.
    std::optional<SysUser> User{};

    static const Descriptor& descriptor();
};

struct PurchasePlanDetail {
    std::optional<std::string> ID{};
    std::optional<std::string> PlanId{};
    std::optional<std::string> MaterialCode{};
    std::optional<double> Number{};
    std::optional<model::ProductMaterial> ProductMaterial{};

    static const Descriptor& descriptor();
};

struct PurchasePlan {
    std::optional<std::string> ID{};
    std::optional<std::string> Code{};
    std::optional<std::string> Name{};
    std::optional<std::string> SaleOrderId{};
    std::optional<std::string> CreateTime{};
    std::optional<int64_t> PurchaseUserId{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> Status{};
    std::optional<std::string> TenantId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::string> BeginDate{};
    std::optional<std::string> EndDate{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    std::optional<std::vector<PurchasePlanDetail>> ChildrenList{};
    std::optional<model::SaleOrder> SaleOrder{};
    // This member sits next to PurchaseUserId but is a separate string.
    std::optional<std::string> PurchaseUserName{};

    static const Descriptor& descriptor();
};

struct PurchaseOrderDetail {
    std::optional<std::string> ID{};
    std::optional<std::string> OrderId{};
    std::optional<std::string> MaterialCode{};
    std::optional<double> Number{};
    std::optional<std::string> Status{};
    std::optional<model::ProductMaterial> ProductMaterial{};

    static const Descriptor& descriptor();
};

struct PurchaseOrder {
    std::optional<std::string> ID{};
    std::optional<std::string> Code{};
    std::optional<std::string> SaleOrderId{};
    std::optional<std::string> CustomerId{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> Status{};
    std::optional<std::string> PlanReceiveDate{};
    std::optional<std::string> ActualReceiveDate{};
    std::optional<std::string> PurchasePlanId{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> TenantId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::string> ExpressNo{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    std::optional<std::vector<PurchaseOrderDetail>> ChildrenList{};
    std::optional<model::SaleOrder> SaleOrder{};
    std::optional<model::Customer> Customer{};
    // PurchasePlan is defined above, so it is complete here.
    std::optional<model::PurchasePlan> PurchasePlan{};

    static const Descriptor& descriptor();
};

// Never read back either: `ProductMaterial` is never filled.
struct OutsourcingPlanDetail {
    std::optional<std::string> ID{};
    std::optional<std::string> PlanId{};
    std::optional<std::string> MaterialCode{};
    std::optional<double> Number{};
    std::optional<model::ProductMaterial> ProductMaterial{};

    static const Descriptor& descriptor();
};

// Outsourcing plans are only created, never read back: the nested fields
// are never filled.
struct OutsourcingPlan {
    std::optional<std::string> ID{};
    std::optional<std::string> Code{};
    std::optional<std::string> Name{};
    std::optional<std::string> SaleOrderId{};
    std::optional<std::string> CreateTime{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> Status{};
    std::optional<std::string> TenantId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::string> BeginDate{};
    std::optional<std::string> EndDate{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    std::optional<std::vector<OutsourcingPlanDetail>> ChildrenList{};
    std::optional<model::SaleOrder> SaleOrder{};

    static const Descriptor& descriptor();
};

// This struct is declared before the three plan *Vo records, which hold lists of it.
struct WarehouseMaterialVo {
    std::optional<double> LockedNumber{};
    std::optional<std::string> WarehouseId{};

    static const Descriptor& descriptor();
};

struct ProductPlanVo {
    std::optional<std::string> MaterialCode{};
    std::optional<std::string> BomId{};
    std::optional<std::vector<WarehouseMaterialVo>> WarehouseMaterialVoList{};
    // This amount is sent under the key allocateNum.
    std::optional<double> PlanProductNumber{};

    static const Descriptor& descriptor();
};

struct PurchasePlanVo {
    std::optional<std::string> MaterialCode{};
    std::optional<std::vector<WarehouseMaterialVo>> WarehouseMaterialVoList{};
    std::optional<double> PlanPurchaseNumber{};

    static const Descriptor& descriptor();
};

struct OutsourcingPlanVo {
    std::optional<std::string> MaterialCode{};
    std::optional<std::vector<WarehouseMaterialVo>> WarehouseMaterialVoList{};
    std::optional<double> PlanOutsourcingNumber{};

    static const Descriptor& descriptor();
};

// One pre-planning request names the sale order, the three plan names and the date range, then
// carries one list per plan kind.
struct ProductPrePlanVo {
    std::optional<std::string> SaleOrderId{};
    std::optional<std::string> ProductPlanName{};
    std::optional<std::string> PurchasePlanName{};
    std::optional<std::string> OutsourcingPlanName{};
    std::optional<std::string> PlanBeginDate{};
    std::optional<std::string> PlanEndDate{};
    std::optional<std::vector<ProductPlanVo>> ProductPlanVoList{};
    std::optional<std::vector<PurchasePlanVo>> PurchasePlanVoList{};
    std::optional<std::vector<OutsourcingPlanVo>> OutsourcingPlanVoList{};

    static const Descriptor& descriptor();
};

}  // namespace mes::model
