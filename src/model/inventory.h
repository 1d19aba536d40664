/*
 * Declares four record types whose members are all std::optional, so an unset member is written as
 * JSON null and reported absent through the descriptor's present pointer. Each type declares
 * descriptor(), defined in inventory.cpp, which fixes the JSON key and column of every member.
 */
#pragma once
// Materials, warehouses, stock per warehouse and stock movements. Materials
// live here rather than with the other master data because stock rows embed
// them and master data (BOM lines) embeds stock rows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/descriptor.h"

namespace mes::model {

// Price is the only floating field; CreateId and UpdateId are int64_t, while the other ids are
// text.
struct ProductMaterial {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<std::string> Unit{};
    std::optional<std::string> Specification{};
    std::optional<std::string> NeedType{};
    std::optional<std::string> MaterialType{};
    std::optional<std::string> Status{};
    std::optional<std::string> WarehouseId{};
    std::optional<double> Price{};
    std::optional<std::string> Remark{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

struct Warehouse {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

// Number and the four split quantities are separate doubles, and nothing in this struct keeps them
// consistent with each other.
struct WarehouseMaterial {
    std::optional<std::string> ID{};
    std::optional<std::string> WarehouseId{};
    std::optional<std::string> MaterialCode{};
    std::optional<double> Number{};
    std::optional<std::string> Status{};
    std::optional<double> FrozenNumber{};
    std::optional<double> NormalNumber{};
    std::optional<double> LockedNumber{};
    std::optional<double> AbandonNumber{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};
    // The member shares its type's name, so the type is qualified with model::. Unqualified, the
    // name would change meaning inside the class, which the language does not allow.
    std::optional<model::ProductMaterial> ProductMaterial{};
    std::optional<model::Warehouse> Warehouse{};

    static const Descriptor& descriptor();
};

// A stock movement names its source and target warehouses by text ids rather than embedding
// warehouse records.
struct WarehouseRecord {
    std::optional<std::string> ID{};
    std::optional<std::string> MaterialCode{};
    std::optional<std::string> Type{};
    std::optional<double> Number{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> Remark{};
    std::optional<std::string> TenantId{};
    std::optional<std::string> FromWarehouseId{};
    std::optional<std::string> ToWarehouseId{};
    std::optional<std::string> RefId{};
    std::optional<std::string> RefType{};
    std::optional<std::string> SaleOrderId{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

}  // namespace mes::model
