/*
 * Declares the administration records as plain structs whose members are all optional, so an
 * absent value stays distinct from zero or empty. Each record has a static descriptor, defined in
 * model/admin.cpp, that the JSON and SQL conversions walk. Nested records and lists sit beside the
 * stored columns; their descriptors give them JSON keys only.
 */
#pragma once
// Administration records: users, roles, menus, departments, tenants, the
// user-role and role-menu links, and the login request.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/descriptor.h"

namespace mes::model {

struct SysRole {
    std::optional<int64_t> ID{};
    std::optional<std::string> Name{};
    std::optional<int32_t> Level{};
    std::optional<std::string> Description{};
    std::optional<std::string> DataScope{};
    std::optional<std::string> TenantId{};
    // A string list with a JSON key but no column.
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

struct SysMenu {
    std::optional<int64_t> ID{};
    std::optional<int64_t> Pid{};
    std::optional<int32_t> Type{};
    std::optional<std::string> Title{};
    std::optional<std::string> Component{};
    std::optional<int32_t> MenuSort{};
    std::optional<std::string> Icon{};
    std::optional<std::string> Path{};
    // Read from SQL as integer text; any non-zero value is true.
    std::optional<bool> Iframe{};
    std::optional<bool> Hidden{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

struct SysDept {
    std::optional<int64_t> ID{};
    std::optional<int64_t> Pid{};
    std::optional<std::string> Name{};
    std::optional<int32_t> DeptSort{};
    std::optional<std::string> FirmFunctionary{};
    std::optional<std::string> FirmFunctionaryPhone{};
    std::optional<std::string> Remark{};
    std::optional<std::string> TenantId{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

struct Tenant {
    // A string, unlike the other IDs, since its descriptor marks it IdKind::Uuid.
    std::optional<std::string> ID{};
    std::optional<std::string> Name{};
    std::optional<std::string> Status{};
    std::optional<std::string> ManagerName{};
    std::optional<std::string> ManagerPhone{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

struct SysUser {
    std::optional<int64_t> ID{};
    std::optional<int64_t> DeptId{};
    std::optional<std::string> NickName{};
    std::optional<std::string> Gender{};
    std::optional<std::string> Phone{};
    std::optional<std::string> Username{};
    std::optional<std::string> Password{};  // bcrypt hash; never read from or written to JSON
    std::optional<std::string> Email{};
    std::optional<std::string> Features{};
    std::optional<std::string> TenantId{};
    // Nested values whose descriptor entries have a JSON key but no column.
    std::optional<SysDept> Dept{};
    // The model:: qualifier is needed because the member named Tenant would otherwise change what
    // the name means inside this struct.
    std::optional<model::Tenant> Tenant{};
    std::optional<std::vector<SysRole>> RoleList{};
    std::optional<std::vector<std::string>> EmptyField{};

    static const Descriptor& descriptor();
};

struct SysUsersRoles {
    std::optional<int64_t> UserID{};
    std::optional<int64_t> RoleID{};

    static const Descriptor& descriptor();
};

struct SysRolesMenus {
    std::optional<int64_t> RoleID{};
    std::optional<int64_t> MenuID{};
    // Null items in a JSON list are read as 0.
    std::optional<std::vector<int64_t>> MenuIdList{};

    static const Descriptor& descriptor();
};

// Plain texts for the login handler: an absent field means empty.
struct UserLoginRequest {
    std::optional<std::string> Username{};
    std::optional<std::string> Password{};
    std::optional<std::string> CaptchaID{};
    std::optional<std::string> CaptchaCode{};

    static const Descriptor& descriptor();
};

}  // namespace mes::model
