/*
 * Builds the field tables of the administration records, each one once on first use in a
 * function-local static and shared after that. Every entry ties a member to a field name, a JSON
 * key and a column name. An empty JSON key keeps a field out of JSON reading and writing, and an
 * empty column name marks a field with no column of its own. The Descriptor constructor takes the
 * table name from the type name and picks the primary key from these entries.
 */
#include "model/admin.h"

namespace mes::model {

const Descriptor& SysRole::descriptor() {
    // Only ID passes IdKind::Auto. Multi-word fields such as DataScope take snake_case columns
    // while their JSON keys stay camelCase.
    static const Descriptor d("SysRole", {
        field<&SysRole::ID>("ID", "id", "id", IdKind::Auto),
        field<&SysRole::Name>("Name", "name", "name"),
        field<&SysRole::Level>("Level", "level", "level"),
        field<&SysRole::Description>("Description", "description", "description"),
        field<&SysRole::DataScope>("DataScope", "dataScope", "data_scope"),
        field<&SysRole::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&SysRole::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

const Descriptor& SysMenu::descriptor() {
    // Pid is a plain integer column; no link to another descriptor is declared here.
    static const Descriptor d("SysMenu", {
        field<&SysMenu::ID>("ID", "id", "id", IdKind::Auto),
        field<&SysMenu::Pid>("Pid", "pid", "pid"),
        field<&SysMenu::Type>("Type", "type", "type"),
        field<&SysMenu::Title>("Title", "title", "title"),
        field<&SysMenu::Component>("Component", "component", "component"),
        field<&SysMenu::MenuSort>("MenuSort", "menuSort", "menu_sort"),
        field<&SysMenu::Icon>("Icon", "icon", "icon"),
        field<&SysMenu::Path>("Path", "path", "path"),
        field<&SysMenu::Iframe>("Iframe", "iframe", "iframe"),
        field<&SysMenu::Hidden>("Hidden", "hidden", "hidden"),
        field<&SysMenu::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

const Descriptor& SysDept::descriptor() {
    // TenantId is a string, matching the string ID in Tenant's descriptor.
    static const Descriptor d("SysDept", {
        field<&SysDept::ID>("ID", "id", "id", IdKind::Auto),
        field<&SysDept::Pid>("Pid", "pid", "pid"),
        field<&SysDept::Name>("Name", "name", "name"),
        field<&SysDept::DeptSort>("DeptSort", "deptSort", "dept_sort"),
        field<&SysDept::FirmFunctionary>("FirmFunctionary", "firmFunctionary", "firm_functionary"),
        field<&SysDept::FirmFunctionaryPhone>("FirmFunctionaryPhone", "firmFunctionaryPhone", "firm_functionary_phone"),
        field<&SysDept::Remark>("Remark", "remark", "remark"),
        field<&SysDept::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&SysDept::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

const Descriptor& Tenant::descriptor() {
    // The only record here whose ID uses IdKind::Uuid, which matches Tenant::ID being a string.
    static const Descriptor d("Tenant", {
        field<&Tenant::ID>("ID", "id", "id", IdKind::Uuid),
        field<&Tenant::Name>("Name", "name", "name"),
        field<&Tenant::Status>("Status", "status", "status"),
        field<&Tenant::ManagerName>("ManagerName", "managerName", "manager_name"),
        field<&Tenant::ManagerPhone>("ManagerPhone", "managerPhone", "manager_phone"),
        field<&Tenant::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

const Descriptor& SysUser::descriptor() {
    // Password has a column but an empty JSON key, so writeRecordJson and readRecordJson skip it.
    // Dept, Tenant, RoleList and EmptyField are the reverse: they have JSON keys but no column.
    static const Descriptor d("SysUser", {
        field<&SysUser::ID>("ID", "id", "id", IdKind::Auto),
        field<&SysUser::DeptId>("DeptId", "deptId", "dept_id"),
        field<&SysUser::NickName>("NickName", "nickName", "nick_name"),
        field<&SysUser::Gender>("Gender", "gender", "gender"),
        field<&SysUser::Phone>("Phone", "phone", "phone"),
        field<&SysUser::Username>("Username", "username", "username"),
        field<&SysUser::Password>("Password", "", "password"),
        field<&SysUser::Email>("Email", "email", "email"),
        field<&SysUser::Features>("Features", "features", "features"),
        field<&SysUser::TenantId>("TenantId", "tenantId", "tenant_id"),
        field<&SysUser::Dept>("Dept", "dept", ""),
        field<&SysUser::Tenant>("Tenant", "tenant", ""),
        field<&SysUser::RoleList>("RoleList", "roleList", ""),
        field<&SysUser::EmptyField>("EmptyField", "emptyField", ""),
    });
    return d;
}

const Descriptor& SysUsersRoles::descriptor() {
    // Neither field's name lowercases to id, so the Descriptor constructor can find a primary key
    // only through a field's tableKey flag.
    static const Descriptor d("SysUsersRoles", {
        field<&SysUsersRoles::UserID>("UserID", "userId", "user_id"),
        field<&SysUsersRoles::RoleID>("RoleID", "roleId", "role_id"),
    });
    return d;
}

const Descriptor& SysRolesMenus::descriptor() {
    // MenuIdList appears only in JSON, beside the single MenuID column.
    static const Descriptor d("SysRolesMenus", {
        field<&SysRolesMenus::RoleID>("RoleID", "roleId", "role_id"),
        field<&SysRolesMenus::MenuID>("MenuID", "menuId", "menu_id"),
        field<&SysRolesMenus::MenuIdList>("MenuIdList", "menuIdList", ""),
    });
    return d;
}

const Descriptor& UserLoginRequest::descriptor() {
    // JSON only. The keys uuid and code fill CaptchaID and CaptchaCode, and no field has a column.
    static const Descriptor d("UserLoginRequest", {
        field<&UserLoginRequest::Username>("Username", "username", ""),
        field<&UserLoginRequest::Password>("Password", "password", ""),
        field<&UserLoginRequest::CaptchaID>("CaptchaID", "uuid", ""),
        field<&UserLoginRequest::CaptchaCode>("CaptchaCode", "code", ""),
    });
    return d;
}

}  // namespace mes::model
