/*
 * Builds the descriptor of each master-data record: a table that pairs every member pointer with
 * three names and that the generic JSON code in model/json.h walks to bind and write records. Each
 * descriptor is a function-local static, so it is built on the first call and reused after that,
 * and C++ runs that first initialisation only once even when threads race. Entries follow each
 * struct's member declaration order. Only the record id is tagged IdKind::Uuid. Members that hold
 * lists, nested records or a few derived values get an empty third name, and every other third
 * name is the snake_case form of the second.
 */
#include "model/master.h"

namespace mes::model {

// Only EmptyField and FileList, the two list members, have an empty third name here. Every other
// entry's third name is the snake_case form of its camelCase second name.
const Descriptor& Customer::descriptor() {
    // The returned reference points at this static for the rest of the program, so the table must
    // not depend on anything that differs between calls.
    static const Descriptor d("Customer", {
        field<&Customer::ID>("ID", "id", "id", IdKind::Uuid),
        field<&Customer::Name>("Name", "name", "name"),
        field<&Customer::Code>("Code", "code", "code"),
        field<&Customer::CreditNo>("CreditNo", "creditNo", "credit_no"),
        field<&Customer::Address>("Address", "address", "address"),
        field<&Customer::Type>("Type", "type", "type"),
        field<&Customer::CustomerType>("CustomerType", "customerType", "customer_type"),
        field<&Customer::Phone>("Phone", "phone", "phone"),
        field<&Customer::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&Customer::ManagerName>("ManagerName", "managerName", "manager_name"),
        field<&Customer::ManagerPhone>("ManagerPhone", "managerPhone", "manager_phone"),
        field<&Customer::Status>("Status", "status", "status"),
        field<&Customer::Email>("Email", "email", "email"),
        field<&Customer::CreditLevel>("CreditLevel", "creditLevel", "credit_level"),
        field<&Customer::ValueLevel>("ValueLevel", "valueLevel", "value_level"),
        field<&Customer::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&Customer::CreateId>("CreateId", "createId", "create_id"),
        field<&Customer::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&Customer::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&Customer::EmptyField>("EmptyField", "emptyField", ""),
        field<&Customer::FileList>("FileList", "fileList", ""),
    });
    return d;
}

// This is the shortest master descriptor, with seven entries. It has no creator, updater or
// file-list entries, so only id, name, code, remark, creation time, tenant and EmptyField are
// bound or written.
const Descriptor& Device::descriptor() {
    static const Descriptor d("Device", {
        field<&Device::ID>("ID", "id", "id", IdKind::Uuid),
        field<&Device::Name>("Name", "name", "name"),
        field<&Device::Code>("Code", "code", "code"),
        field<&Device::Remark>("Remark", "remark", "remark"),
        field<&Device::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&Device::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&Device::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

// RouteName and IsHaveChildren are single values, yet they get an empty third name like the nested
// Material, ChildrenList and WarehouseMaterialList. ChildrenList holds ProductBom records, so one
// BOM line can contain child lines nested to any depth.
const Descriptor& ProductBom::descriptor() {
    static const Descriptor d("ProductBom", {
        field<&ProductBom::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProductBom::MaterialCode>("MaterialCode", "materialCode", "material_code"),
        field<&ProductBom::MaterialName>("MaterialName", "materialName", "material_name"),
        field<&ProductBom::CreateId>("CreateId", "createId", "create_id"),
        field<&ProductBom::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProductBom::Status>("Status", "status", "status"),
        field<&ProductBom::Remark>("Remark", "remark", "remark"),
        field<&ProductBom::BomCode>("BomCode", "bomCode", "bom_code"),
        field<&ProductBom::ParentId>("ParentId", "parentId", "parent_id"),
        field<&ProductBom::Quantity>("Quantity", "quantity", "quantity"),
        field<&ProductBom::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&ProductBom::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&ProductBom::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&ProductBom::RouteId>("RouteId", "routeId", "route_id"),
        field<&ProductBom::RouteName>("RouteName", "routeName", ""),
        field<&ProductBom::EmptyField>("EmptyField", "emptyField", ""),
        field<&ProductBom::Material>("Material", "material", ""),
        field<&ProductBom::ChildrenList>("ChildrenList", "childrenList", ""),
        field<&ProductBom::IsHaveChildren>("IsHaveChildren", "isHaveChildren", ""),
        field<&ProductBom::WarehouseMaterialList>("WarehouseMaterialList", "warehouseMaterialList", ""),
    });
    return d;
}

// This descriptor follows the same layout as Customer: a Uuid id, the plain attributes, the
// creator and updater ids with their times, and then EmptyField and FileList with empty third
// names.
const Descriptor& ProcessStage::descriptor() {
    static const Descriptor d("ProcessStage", {
        field<&ProcessStage::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProcessStage::Name>("Name", "name", "name"),
        field<&ProcessStage::Code>("Code", "code", "code"),
        field<&ProcessStage::DirectorName>("DirectorName", "directorName", "director_name"),
        field<&ProcessStage::DirectorPhone>("DirectorPhone", "directorPhone", "director_phone"),
        field<&ProcessStage::ProcessType>("ProcessType", "processType", "process_type"),
        field<&ProcessStage::Category>("Category", "category", "category"),
        field<&ProcessStage::CalculateMethod>("CalculateMethod", "calculateMethod", "calculate_method"),
        field<&ProcessStage::Remark>("Remark", "remark", "remark"),
        field<&ProcessStage::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProcessStage::CreateId>("CreateId", "createId", "create_id"),
        field<&ProcessStage::Status>("Status", "status", "status"),
        field<&ProcessStage::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&ProcessStage::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&ProcessStage::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&ProcessStage::EmptyField>("EmptyField", "emptyField", ""),
        field<&ProcessStage::FileList>("FileList", "fileList", ""),
    });
    return d;
}

// InspectUserName and ReviewUserName share an empty third name with the two lists. The ids they
// accompany, InspectUserId and ReviewUserId, do carry snake_case third names.
const Descriptor& QualityInspectProgram::descriptor() {
    static const Descriptor d("QualityInspectProgram", {
        field<&QualityInspectProgram::ID>("ID", "id", "id", IdKind::Uuid),
        field<&QualityInspectProgram::Name>("Name", "name", "name"),
        field<&QualityInspectProgram::Code>("Code", "code", "code"),
        field<&QualityInspectProgram::InspectUserId>("InspectUserId", "inspectUserId", "inspect_user_id"),
        field<&QualityInspectProgram::ReviewUserId>("ReviewUserId", "reviewUserId", "review_user_id"),
        field<&QualityInspectProgram::Type>("Type", "type", "type"),
        field<&QualityInspectProgram::ReviewStatus>("ReviewStatus", "reviewStatus", "review_status"),
        field<&QualityInspectProgram::ReviewTime>("ReviewTime", "reviewTime", "review_time"),
        field<&QualityInspectProgram::ReviewReason>("ReviewReason", "reviewReason", "review_reason"),
        field<&QualityInspectProgram::Remark>("Remark", "remark", "remark"),
        field<&QualityInspectProgram::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&QualityInspectProgram::SampleRate>("SampleRate", "sampleRate", "sample_rate"),
        field<&QualityInspectProgram::PassedRate>("PassedRate", "passedRate", "passed_rate"),
        field<&QualityInspectProgram::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&QualityInspectProgram::CreateId>("CreateId", "createId", "create_id"),
        field<&QualityInspectProgram::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&QualityInspectProgram::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&QualityInspectProgram::InspectUserName>("InspectUserName", "inspectUserName", ""),
        field<&QualityInspectProgram::ReviewUserName>("ReviewUserName", "reviewUserName", ""),
        field<&QualityInspectProgram::EmptyField>("EmptyField", "emptyField", ""),
        field<&QualityInspectProgram::FileList>("FileList", "fileList", ""),
    });
    return d;
}

// Two second names differ from their member names. DeviceIdList is keyed deviceList and
// ProcessStage is keyed stage, so renaming either member leaves its key unchanged. Only
// ProcessStage has an empty third name, and this record has no tenant or audit entries.
const Descriptor& ProcessRouteDetail::descriptor() {
    static const Descriptor d("ProcessRouteDetail", {
        field<&ProcessRouteDetail::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProcessRouteDetail::RouteId>("RouteId", "routeId", "route_id"),
        field<&ProcessRouteDetail::StageId>("StageId", "stageId", "stage_id"),
        field<&ProcessRouteDetail::OrderNum>("OrderNum", "orderNum", "order_num"),
        field<&ProcessRouteDetail::ReadyTimeHour>("ReadyTimeHour", "readyTimeHour", "ready_time_hour"),
        field<&ProcessRouteDetail::ProcessNum>("ProcessNum", "processNum", "process_num"),
        field<&ProcessRouteDetail::ProcessTimeHour>("ProcessTimeHour", "processTimeHour", "process_time_hour"),
        field<&ProcessRouteDetail::MoveNum>("MoveNum", "moveNum", "move_num"),
        field<&ProcessRouteDetail::MoveTimeHour>("MoveTimeHour", "moveTimeHour", "move_time_hour"),
        field<&ProcessRouteDetail::IsReview>("IsReview", "isReview", "is_review"),
        field<&ProcessRouteDetail::IsReport>("IsReport", "isReport", "is_report"),
        field<&ProcessRouteDetail::IsRound>("IsRound", "isRound", "is_round"),
        field<&ProcessRouteDetail::Remark>("Remark", "remark", "remark"),
        field<&ProcessRouteDetail::DeviceIdList>("DeviceIdList", "deviceList", "device_list"),
        field<&ProcessRouteDetail::ProcessStage>("ProcessStage", "stage", ""),
    });
    return d;
}

// IsHaveHistory, DetailList and InspectProgram have empty third names, while InspectProgramId
// keeps inspect_program_id. DetailList holds ProcessRouteDetail records, and each of those can
// hold a ProcessStage, so one route record can contain its steps and each step's stage.
const Descriptor& ProcessRoute::descriptor() {
    static const Descriptor d("ProcessRoute", {
        field<&ProcessRoute::ID>("ID", "id", "id", IdKind::Uuid),
        field<&ProcessRoute::Name>("Name", "name", "name"),
        field<&ProcessRoute::Code>("Code", "code", "code"),
        field<&ProcessRoute::ParentId>("ParentId", "parentId", "parent_id"),
        field<&ProcessRoute::TimeUnit>("TimeUnit", "timeUnit", "time_unit"),
        field<&ProcessRoute::CreateTime>("CreateTime", "createTime", "create_time"),
        field<&ProcessRoute::CreateId>("CreateId", "createId", "create_id"),
        field<&ProcessRoute::Status>("Status", "status", "status"),
        field<&ProcessRoute::Remark>("Remark", "remark", "remark"),
        field<&ProcessRoute::Version>("Version", "version", "version"),
        field<&ProcessRoute::InspectProgramId>("InspectProgramId", "inspectProgramId", "inspect_program_id"),
        field<&ProcessRoute::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&ProcessRoute::UpdateId>("UpdateId", "updateId", "update_id"),
        field<&ProcessRoute::UpdateTime>("UpdateTime", "updateTime", "update_time"),
        field<&ProcessRoute::EmptyField>("EmptyField", "emptyField", ""),
        field<&ProcessRoute::FileList>("FileList", "fileList", ""),
        field<&ProcessRoute::IsHaveHistory>("IsHaveHistory", "isHaveHistory", ""),
        field<&ProcessRoute::DetailList>("DetailList", "detailList", ""),
        field<&ProcessRoute::InspectProgram>("InspectProgram", "inspectProgram", ""),
    });
    return d;
}

}  // namespace mes::model
