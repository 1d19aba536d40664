/*
 * Builds the descriptors for materials, warehouses, stock rows and stock movements. Each is a
 * function-local static, so its field list is built once on first call and the same object is
 * returned afterwards. The stock-row descriptor refers to the material and warehouse descriptors
 * through field<>() entries. Its JSON therefore nests those two records, but their columns are
 * empty, so neither is stored with the row.
 */
#include "model/inventory.h"

namespace mes::model {

// CreateId and UpdateId are int64_t and so are the only fields here with setInteger, and Price is
// a double read from SQL text by scalarFromSql. EmptyField has a JSON key but an empty column, so
// it is bound and written in JSON yet never stored. Being a text list, it gets no setFromSql.
const Descriptor& ProductMaterial::descriptor() {
    static const Descriptor d("ProductMaterial", {
        field<&ProductMaterial::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProductMaterial::Name>("Name", "name", "name"),
        field<&ProductMaterial::Code>("Code", "code", "code"),
        field<&ProductMaterial::Unit>("Unit", "unit", "unit"),
        field<&ProductMaterial::Specification>("Specification", "specification", "specification"),
        field<&ProductMaterial::NeedType>("NeedType", "needType", "need_type"),
        field<&ProductMaterial::MaterialType>("MaterialType", "materialType", "material_type"),
        field<&ProductMaterial::Status>("Status", "status", "status"),
        field<&ProductMaterial::WarehouseId>("WarehouseId", "warehouseId", "warehouse_id"),
        field<&ProductMaterial::Price>("Price", "price", "price"),
        field<&ProductMaterial::Remark>("Remark", "remark", "remark"),
        field<&ProductMaterial::CreateId>("CreateId", "createId", "create_id"),
        field<&ProductMaterial::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProductMaterial::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&ProductMaterial::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&ProductMaterial::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&ProductMaterial::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

// No field carries the table-key flag, so the lookup settles on ID by its exact name; IdKind::Uuid
// marks how that identifier is produced.
const Descriptor& Warehouse::descriptor() {
    static const Descriptor d("Warehouse", {
        field<&Warehouse::ID>("ID", "id", "id", IdKind::Uuid),
        field<&Warehouse::Name>("Name", "name", "name"),
        field<&Warehouse::Code>("Code", "code", "code"),
        field<&Warehouse::CreateId>("CreateId", "createId", "create_id"),
        field<&Warehouse::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&Warehouse::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&Warehouse::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&Warehouse::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&Warehouse::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

// The two nested entries use the JSON keys "material" and "warehouse", which differ from the
// member names, and they have empty columns. Their readJson parses into a fresh object and moves
// it into the member only when readRecordJson succeeds, so a failed nested bind leaves the old
// value. Their get always yields Null.
const Descriptor& WarehouseMaterial::descriptor() {
    static const Descriptor d("WarehouseMaterial", {
        field<&WarehouseMaterial::ID>("ID", "id", "id", IdKind::Uuid),
        field<&WarehouseMaterial::WarehouseId>("WarehouseId", "warehouseId", "warehouse_id"),
        field<&WarehouseMaterial::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&WarehouseMaterial::Number>("Number", "number", "number"),
        field<&WarehouseMaterial::Status>("Status", "status", "status"),
        field<&WarehouseMaterial::FrozenNumber>("FrozenNumber", "frozenNumber", "frozen_number"),
        field<&WarehouseMaterial::NormalNumber>("NormalNumber", "normalNumber", "normal_number"),
        field<&WarehouseMaterial::LockedNumber>("LockedNumber", "lockedNumber", "locked_number"),
        field<&WarehouseMaterial::AbandonNumber>("AbandonNumber", "abandonNumber", "abandon_number"),
        field<&WarehouseMaterial::CreateId>("CreateId", "createId", "create_id"),
        field<&WarehouseMaterial::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&WarehouseMaterial::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&WarehouseMaterial::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&WarehouseMaterial::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&WarehouseMaterial::EmptyField>("EmptyField", "emptyField", ""),
        field<&WarehouseMaterial::ProductMaterial>("ProductMaterial", "material", ""),
        field<&WarehouseMaterial::Warehouse>("Warehouse", "warehouse", ""),
    });
    return d;
}

// Both warehouse ids, the reference pair and SaleOrderId are plain text with columns, so only
// EmptyField stays out of storage here.
const Descriptor& WarehouseRecord::descriptor() {
    static const Descriptor d("WarehouseRecord", {
        field<&WarehouseRecord::ID>("ID", "id", "id", IdKind::Uuid),
        field<&WarehouseRecord::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&WarehouseRecord::Type>("Type", "type", "type"),
        field<&WarehouseRecord::Number>("Number", "number", "number"),
        field<&WarehouseRecord::CreateId>("CreateId", "createId", "create_id"),
        field<&WarehouseRecord::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&WarehouseRecord::Remark>("Remark", "remark", "remark"),
        field<&WarehouseRecord::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&WarehouseRecord::FromWarehouseId>("FromWarehouseId", "fromWarehouseId", "from_warehouse_id"),
        field<&WarehouseRecord::ToWarehouseId>("ToWarehouseId", "toWarehouseId", "to_warehouse_id"),
        field<&WarehouseRecord::RefId>("RefId", "refId", "ref_id"),
        field<&WarehouseRecord::RefType>("RefType", "refType", "ref_type"),
        field<&WarehouseRecord::SaleOrderId>("SaleOrderId", "saleOrderId", "sale_order_id"),
        field<&WarehouseRecord::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

}  // namespace mes::model
