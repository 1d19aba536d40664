-- Demo data for a development database: one tenant with its root department,
-- an administrator holding a role granted every menu, and the flow number
-- rows the tenant needs to save records without typing codes.
--
-- Load it with scripts/seed-db, which sets @admin_password to the bcrypt hash
-- of the configured default password first. Loading it again restores these
-- rows (and the administrator's password) without duplicating anything.

INSERT INTO tenant (id, name, status, manager_name, manager_phone)
VALUES ('demo-tenant', '演示企业', 'enable', '管理员', NULL)
ON DUPLICATE KEY UPDATE name = VALUES(name), status = VALUES(status);

-- Department 1 is the top of the tree: every tenant's root department has
-- pid 1 and hangs under it.
INSERT INTO sys_dept (id, pid, name, dept_sort, firm_functionary, firm_functionary_phone, remark, tenant_id)
VALUES (1, 0, '总部', 0, NULL, NULL, NULL, NULL),
       (2, 1, '演示企业', 1, '管理员', NULL, NULL, 'demo-tenant')
ON DUPLICATE KEY UPDATE pid = VALUES(pid), name = VALUES(name), tenant_id = VALUES(tenant_id);

INSERT INTO sys_user (id, dept_id, nick_name, gender, phone, username, password, email, features, tenant_id)
VALUES (1, 2, '管理员', NULL, NULL, 'admin', @admin_password, NULL, NULL, 'demo-tenant')
ON DUPLICATE KEY UPDATE username = VALUES(username), password = VALUES(password),
                        dept_id = VALUES(dept_id), tenant_id = VALUES(tenant_id);

INSERT INTO sys_role (id, name, level, description, data_scope, tenant_id)
VALUES (1, '管理员', 1, '拥有全部菜单', '全部', 'demo-tenant')
ON DUPLICATE KEY UPDATE name = VALUES(name);

INSERT INTO sys_menu (id, pid, type, title, component, menu_sort, icon, path, iframe, hidden)
VALUES (1, 0, 0, '系统管理', NULL, 1, 'system', 'system', 0, 0),
       (2, 1, 1, '用户管理', 'system/user/index', 1, 'user', 'user', 0, 0),
       (3, 1, 1, '角色管理', 'system/role/index', 2, 'role', 'role', 0, 0),
       (4, 1, 1, '菜单管理', 'system/menu/index', 3, 'menu', 'menu', 0, 0),
       (5, 1, 1, '部门管理', 'system/dept/index', 4, 'dept', 'dept', 0, 0),
       (6, 0, 0, '基础数据', NULL, 2, 'database', 'basic', 0, 0),
       (7, 6, 1, '客户管理', 'basic/customer/index', 1, 'peoples', 'customer', 0, 0),
       (8, 6, 1, '设备管理', 'basic/device/index', 2, 'server', 'device', 0, 0)
ON DUPLICATE KEY UPDATE title = VALUES(title), pid = VALUES(pid);

-- The link tables have no keys, so their rows are replaced rather than upserted.
DELETE FROM sys_users_roles WHERE user_id = 1 AND role_id = 1;
INSERT INTO sys_users_roles (user_id, role_id) VALUES (1, 1);

DELETE FROM sys_roles_menus WHERE role_id = 1;
INSERT INTO sys_roles_menus (role_id, menu_id)
SELECT 1, id FROM sys_menu WHERE id BETWEEN 1 AND 8;

-- An existing row keeps its sequence: re-seeding must not hand out numbers twice.
INSERT INTO flow_no (type, prefix, curr_date, curr_no, curr_seq, tenant_id)
VALUES ('customer', 'KH', NULL, NULL, 0, 'demo-tenant'),
       ('outsourcing_plan', 'WW', NULL, NULL, 0, 'demo-tenant'),
       ('process_route', 'GYLX', NULL, NULL, 0, 'demo-tenant'),
       ('process_stage', 'GX', NULL, NULL, 0, 'demo-tenant'),
       ('product_bom', 'BOM', NULL, NULL, 0, 'demo-tenant'),
       ('product_material', 'WL', NULL, NULL, 0, 'demo-tenant'),
       ('product_plan', 'SCJH', NULL, NULL, 0, 'demo-tenant'),
       ('purchase_order', 'CGDD', NULL, NULL, 0, 'demo-tenant'),
       ('purchase_plan', 'CGJH', NULL, NULL, 0, 'demo-tenant'),
       ('quality_inspect_program', 'ZJFA', NULL, NULL, 0, 'demo-tenant'),
       ('sale_order', 'XSDD', NULL, NULL, 0, 'demo-tenant'),
       ('sale_plan', 'XSJH', NULL, NULL, 0, 'demo-tenant'),
       ('warehouse', 'CK', NULL, NULL, 0, 'demo-tenant')
ON DUPLICATE KEY UPDATE prefix = VALUES(prefix);
