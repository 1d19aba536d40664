/*
 * Declares the master-data records as plain aggregates in which every member is a std::optional
 * that starts disengaged, so a fresh record holds no values at all. Record ids and most references
 * to other records are strings, while creator, updater and user ids are int64_t. Each struct
 * exposes a static descriptor(), defined in master.cpp, that the generic JSON code uses instead of
 * per-type code. Some records embed others: a route holds its steps and inspection program, a step
 * holds its stage, and a BOM line holds its material, its child lines and warehouse entries.
 */
#pragma once
// Master data: customers, devices, BOM lines, process stages, routes and
// quality inspection programs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/descriptor.h"
#include "model/files.h"
#include "model/inventory.h"

namespace mes::model {

// CreateId and UpdateId are the only integer members. Every other scalar member, dates and times
// included, is held as a string.
struct Customer {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<std::string> CreditNo{};
    std::optional<std::string> Address{};
    std::optional<std::string> Type{};
    std::optional<std::string> CustomerType{};
    std::optional<std::string> Phone{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> ManagerName{};
    std::optional<std::string> ManagerPhone{};
    std::optional<std::string> Status{};
    std::optional<std::string> Email{};
    std::optional<std::string> CreditLevel{};
    std::optional<std::string> ValueLevel{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};

    static const Descriptor& descriptor();
};

struct Device {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<std::string> Remark{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> TenantId{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

// ChildrenList names ProductBom inside its own definition. C++17 allows a std::vector member of a
// still-incomplete type, but a plain std::optional<ProductBom> member would not compile, because
// optional needs a complete type.
struct ProductBom {
    std::optional<std::string> ID{};
    std::optional<std::string> MaterialCode{};
    std::optional<std::string> MaterialName{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> CreateTime{};
    std::optional<std::string> Status{};
    std::optional<std::string> Remark{};
    std::optional<std::string> BomCode{};
    std::optional<std::string> ParentId{};
    // Quantity is the only floating-point member, so fractional amounts are kept as given.
    std::optional<double> Quantity{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::string> RouteId{};
    std::optional<std::string> RouteName{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<ProductMaterial> Material{};
    std::optional<std::vector<ProductBom>> ChildrenList{};
    std::optional<bool> IsHaveChildren{};
    std::optional<std::vector<WarehouseMaterial>> WarehouseMaterialList{};

    static const Descriptor& descriptor();
};

struct ProcessStage {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<std::string> DirectorName{};
    std::optional<std::string> DirectorPhone{};
    std::optional<std::string> ProcessType{};
    std::optional<std::string> Category{};
    std::optional<std::string> CalculateMethod{};
    std::optional<std::string> Remark{};
    std::optional<std::string> CreateTime{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> Status{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};

    static const Descriptor& descriptor();
};

// SampleRate and PassedRate are the record's only int32_t members. The user ids beside them are
// int64_t.
struct QualityInspectProgram {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<int64_t> InspectUserId{};
    std::optional<int64_t> ReviewUserId{};
    std::optional<std::string> Type{};
    std::optional<std::string> ReviewStatus{};
    std::optional<std::string> ReviewTime{};
    std::optional<std::string> ReviewReason{};
    std::optional<std::string> Remark{};
    std::optional<std::string> CreateTime{};
    std::optional<int32_t> SampleRate{};
    std::optional<int32_t> PassedRate{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> CreateId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::string> InspectUserName{};
    std::optional<std::string> ReviewUserName{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};

    static const Descriptor& descriptor();
};

// The counts and hours are doubles, so fractional amounts are kept. OrderNum is the only integer
// member, and the three Is flags are bools.
struct ProcessRouteDetail {
    std::optional<std::string> ID{};
    std::optional<std::string> RouteId{};
    std::optional<std::string> StageId{};
    std::optional<int32_t> OrderNum{};
    std::optional<double> ReadyTimeHour{};
    std::optional<double> ProcessNum{};
    std::optional<double> ProcessTimeHour{};
    std::optional<double> MoveNum{};
    std::optional<double> MoveTimeHour{};
    std::optional<bool> IsReview{};
    std::optional<bool> IsReport{};
    std::optional<bool> IsRound{};
    std::optional<std::string> Remark{};
    std::optional<std::string> DeviceIdList{};  // the step's device ids, kept as one text
    // The member has the same name as its type, so the type must be written model::ProcessStage.
    // Inside the class an unqualified use would be ambiguous, and a name whose meaning within a
    // class changes after it is used makes the program ill-formed.
    std::optional<model::ProcessStage> ProcessStage{};

    static const Descriptor& descriptor();
};

// Version is held as text, not as a number. The embedded InspectProgram sits next to its own
// InspectProgramId.
struct ProcessRoute {
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Code{};
    std::optional<std::string> ParentId{};
    std::optional<std::string> TimeUnit{};
    std::optional<std::string> CreateTime{};
    std::optional<int64_t> CreateId{};
    std::optional<std::string> Status{};
    std::optional<std::string> Remark{};
    std::optional<std::string> Version{};
    std::optional<std::string> InspectProgramId{};
    std::optional<std::string> TenantId{};
    std::optional<int64_t> UpdateId{};
    std::optional<std::string> UpdateTime{};
    std::optional<std::vector<std::string>> EmptyField{};
    std::optional<std::vector<MinioFile>> FileList{};
    std::optional<bool> IsHaveHistory{};
    std::optional<std::vector<ProcessRouteDetail>> DetailList{};
    // QualityInspectProgram is defined above, so it is complete here as std::optional requires.
    std::optional<QualityInspectProgram> InspectProgram{};

    static const Descriptor& descriptor();
};

}  // namespace mes::model
