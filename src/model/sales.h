/*
 * Declares the sales records as plain aggregates of std::optional members, so a field a client
 * left out stays distinct from one sent as zero or empty. A SaleOrder carries its lines in
 * ChildrenList, and each SaleOrderDetail holds the order's id in OrderId. A detail embeds
 * master-data and inventory records, which is why those headers are included. SalePerformance
 * gathers two series of SalePriceByDay points. Each struct exposes a static descriptor(), defined
 * in sales.cpp, that names its members as JSON keys and columns.
 */
#pragma once
// Sales orders and their lines, sales plans, and the sales report records.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/descriptor.h"
#include "model/files.h"
#include "model/inventory.h"
#include "model/master.h"

namespace mes::model {

// One order line: the quantity is a 32-bit integer and the price a double.
struct SaleOrderDetail {
    std::optional<std::string> ID{};
    std::optional<std::string> MaterialCode{};
    std::optional<int32_t> MaterialQuantity{};
    // Text, the same type as SaleOrder::ID.
    std::optional<std::string> OrderId{};
    std::optional<std::string> CreateTime{};
    std::optional<double> MaterialPrice{};
    // These three have no column in the descriptor.
    std::optional<ProductMaterial> Material{};
    std::optional<std::vector<ProductBom>> BomList{};
    std::optional<std::vector<WarehouseMaterial>> WarehouseMaterialList{};

    static const Descriptor& descriptor();
};

struct SaleOrder {
    std::optional<std::string> ID{};
    std::optional<std::string> Code{};
    std::optional<std::string> CustomerId{};
    // ManagerId, CreateId and UpdateId are 64-bit integers, while CustomerId and TenantId are
    // text.
    std::optional<int64_t> ManagerId{};
    std::optional<double> IncomePrice{};
    std::optional<double> FreePrice{};
    std::optional<double> ActualPrice{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> Status{};
    std::optional<std::string> PlanReceiveDate{};
    std::optional<std::string> ActualReceiveDate{};
    std::optional<std::string> DeliveryDate{};
    std::optional<std::string> DeliveryAddress{};
    std::optional<std::string> ContractNo{};
    std::optional<std::string> OrderDate{};
    std::optional<std::string> Remark{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::string> ManagerName{};
    std::optional<std::string> CustomerName{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    // The order's lines; the descriptor gives this field no column.
    std::optional<std::vector<SaleOrderDetail>> ChildrenList{};

    static const Descriptor& descriptor();
};

struct SalePlan {
    std::optional<std::string> ID{};
    std::optional<std::string> Code{};
    std::optional<std::string> Name{};
    std::optional<std::string> Type{};
    // Text, the same type as ID.
    std::optional<std::string> ParentId{};
    std::optional<std::string> BeginDate{};
    std::optional<std::string> EndDate{};
    std::optional<double> SaleAmount{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> Remark{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    // Has no column in the descriptor, unlike SaleAmount.
    std::optional<double> TotalActualPrice{};

    static const Descriptor& descriptor();
};

// One point of a report series; the columns are result-column names of the
// report queries, never a table.
struct SalePriceByDay {
    std::optional<std::string> Date{};
    // Its JSON key is "date2", not "dateStr".
    std::optional<std::string> DateStr{};
    std::optional<double> Price{};

    static const Descriptor& descriptor();
};

// Report totals; as with SalePriceByDay the columns name result columns.
struct SalePerformance {
    std::optional<double> PlanSalePriceByMonth{};
    std::optional<double> PlanSalePriceByYear{};
    std::optional<double> ActualSalePriceByMonth{};
    std::optional<double> ActualSalePriceByYear{};
    // Neither list has a column; only the four totals above map to result columns.
    std::optional<std::vector<SalePriceByDay>> PlanList{};
    std::optional<std::vector<SalePriceByDay>> ActualList{};

    static const Descriptor& descriptor();
};

}  // namespace mes::model
