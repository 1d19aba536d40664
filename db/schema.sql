-- mes-server schema for MariaDB 10.11 and MySQL 8 (InnoDB, utf8mb4).
--
-- Column types follow the record fields: *_time columns are DATETIME and
-- *_date columns DATE (the server writes and reads them as text), booleans are
-- TINYINT(1), database-numbered ids BIGINT AUTO_INCREMENT, generated ids
-- CHAR(36) UUIDs. Tenant ids and the ids one record keeps of another arrive
-- from clients as free text, so those columns are VARCHAR(64).
-- Every column but a primary key is nullable: an absent field is stored as NULL.
-- Document codes are unique per tenant by the server's own check, not by a
-- key, so the (tenant_id, code) indexes are plain.
--
-- Loading it twice is harmless: every table is created only when missing.

CREATE TABLE IF NOT EXISTS sys_user (
    id          BIGINT NOT NULL AUTO_INCREMENT,
    dept_id     BIGINT,
    nick_name   VARCHAR(255),
    gender      VARCHAR(32),
    phone       VARCHAR(64),
    username    VARCHAR(255),
    password    VARCHAR(255),
    email       VARCHAR(255),
    features    VARCHAR(1024),
    tenant_id   VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_sys_user_username (username),
    KEY idx_sys_user_dept (dept_id),
    KEY idx_sys_user_tenant (tenant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_role (
    id          BIGINT NOT NULL AUTO_INCREMENT,
    name        VARCHAR(255),
    level       INT,
    description VARCHAR(1024),
    data_scope  VARCHAR(255),
    tenant_id   VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_sys_role_tenant (tenant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_menu (
    id          BIGINT NOT NULL AUTO_INCREMENT,
    pid         BIGINT,
    type        INT,
    title       VARCHAR(255),
    component   VARCHAR(255),
    menu_sort   INT,
    icon        VARCHAR(255),
    path        VARCHAR(255),
    iframe      TINYINT(1),
    hidden      TINYINT(1),
    PRIMARY KEY (id),
    KEY idx_sys_menu_pid (pid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_dept (
    id                      BIGINT NOT NULL AUTO_INCREMENT,
    pid                     BIGINT,
    name                    VARCHAR(255),
    dept_sort               INT,
    firm_functionary        VARCHAR(255),
    firm_functionary_phone  VARCHAR(64),
    remark                  VARCHAR(1024),
    tenant_id               VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_sys_dept_pid (pid),
    KEY idx_sys_dept_tenant (tenant_id, pid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tenant (
    id            VARCHAR(64) NOT NULL,
    name          VARCHAR(255),
    status        VARCHAR(32),
    manager_name  VARCHAR(255),
    manager_phone VARCHAR(64),
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The link tables have no key of their own: rows are addressed by their
-- columns, and a repeated grant is stored as sent.
CREATE TABLE IF NOT EXISTS sys_users_roles (
    user_id BIGINT,
    role_id BIGINT,
    KEY idx_sys_users_roles_user (user_id),
    KEY idx_sys_users_roles_role (role_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sys_roles_menus (
    role_id BIGINT,
    menu_id BIGINT,
    KEY idx_sys_roles_menus_role (role_id),
    KEY idx_sys_roles_menus_menu (menu_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS customer (
    id             CHAR(36) NOT NULL,
    name           VARCHAR(255),
    code           VARCHAR(255),
    credit_no      VARCHAR(255),
    address        VARCHAR(1024),
    type           VARCHAR(64),
    customer_type  VARCHAR(64),
    phone          VARCHAR(64),
    create_time    DATETIME,
    manager_name   VARCHAR(255),
    manager_phone  VARCHAR(64),
    status         VARCHAR(32),
    email          VARCHAR(255),
    credit_level   VARCHAR(64),
    value_level    VARCHAR(64),
    tenant_id      VARCHAR(64),
    create_id      BIGINT,
    update_id      BIGINT,
    update_time    DATETIME,
    PRIMARY KEY (id),
    KEY idx_customer_code (tenant_id, code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS device (
    id          CHAR(36) NOT NULL,
    name        VARCHAR(255),
    code        VARCHAR(255),
    remark      VARCHAR(1024),
    create_time DATETIME,
    tenant_id   VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_device_code (tenant_id, code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS product_material (
    id            CHAR(36) NOT NULL,
    name          VARCHAR(255),
    code          VARCHAR(255),
    unit          VARCHAR(64),
    specification VARCHAR(255),
    need_type     VARCHAR(64),
    material_type VARCHAR(64),
    status        VARCHAR(32),
    warehouse_id  VARCHAR(64),
    price         DOUBLE,
    remark        VARCHAR(1024),
    create_id     BIGINT,
    create_time   DATETIME,
    tenant_id     VARCHAR(64),
    update_id     BIGINT,
    update_time   DATETIME,
    PRIMARY KEY (id),
    KEY idx_product_material_code (tenant_id, code),
    KEY idx_product_material_by_code (code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS product_bom (
    id            CHAR(36) NOT NULL,
    material_code VARCHAR(255),
    material_name VARCHAR(255),
    create_id     BIGINT,
    create_time   DATETIME,
    status        VARCHAR(32),
    remark        VARCHAR(1024),
    bom_code      VARCHAR(255),
    parent_id     VARCHAR(64),
    quantity      DOUBLE,
    tenant_id     VARCHAR(64),
    update_id     BIGINT,
    update_time   DATETIME,
    route_id      VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_product_bom_code (tenant_id, bom_code),
    KEY idx_product_bom_parent (parent_id),
    KEY idx_product_bom_material (material_code),
    KEY idx_product_bom_route (route_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS process_stage (
    id               CHAR(36) NOT NULL,
    name             VARCHAR(255),
    code             VARCHAR(255),
    director_name    VARCHAR(255),
    director_phone   VARCHAR(64),
    process_type     VARCHAR(64),
    category         VARCHAR(64),
    calculate_method VARCHAR(64),
    remark           VARCHAR(1024),
    create_time      DATETIME,
    create_id        BIGINT,
    status           VARCHAR(32),
    tenant_id        VARCHAR(64),
    update_id        BIGINT,
    update_time      DATETIME,
    PRIMARY KEY (id),
    KEY idx_process_stage_code (tenant_id, code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS process_route (
    id                 CHAR(36) NOT NULL,
    name               VARCHAR(255),
    code               VARCHAR(255),
    parent_id          VARCHAR(64),
    time_unit          VARCHAR(32),
    create_time        DATETIME,
    create_id          BIGINT,
    status             VARCHAR(32),
    remark             VARCHAR(1024),
    version            VARCHAR(64),
    inspect_program_id VARCHAR(64),
    tenant_id          VARCHAR(64),
    update_id          BIGINT,
    update_time        DATETIME,
    PRIMARY KEY (id),
    KEY idx_process_route_code (tenant_id, code),
    KEY idx_process_route_parent (parent_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS process_route_detail (
    id                CHAR(36) NOT NULL,
    route_id          VARCHAR(64),
    stage_id          VARCHAR(64),
    order_num         INT,
    ready_time_hour   DOUBLE,
    process_num       DOUBLE,
    process_time_hour DOUBLE,
    move_num          DOUBLE,
    move_time_hour    DOUBLE,
    is_review         TINYINT(1),
    is_report         TINYINT(1),
    is_round          TINYINT(1),
    remark            VARCHAR(1024),
    device_list       TEXT,
    PRIMARY KEY (id),
    KEY idx_process_route_detail_route (route_id),
    KEY idx_process_route_detail_stage (stage_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS quality_inspect_program (
    id              CHAR(36) NOT NULL,
    name            VARCHAR(255),
    code            VARCHAR(255),
    inspect_user_id BIGINT,
    review_user_id  BIGINT,
    type            VARCHAR(64),
    review_status   VARCHAR(32),
    review_time     DATETIME,
    review_reason   VARCHAR(1024),
    remark          VARCHAR(1024),
    create_time     DATETIME,
    sample_rate     INT,
    passed_rate     INT,
    tenant_id       VARCHAR(64),
    create_id       BIGINT,
    update_id       BIGINT,
    update_time     DATETIME,
    PRIMARY KEY (id),
    KEY idx_quality_inspect_program_code (tenant_id, code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sale_order (
    id                  CHAR(36) NOT NULL,
    code                VARCHAR(255),
    customer_id         VARCHAR(64),
    manager_id          BIGINT,
    income_price        DOUBLE,
    free_price          DOUBLE,
    actual_price        DOUBLE,
    create_time         DATETIME,
    status              VARCHAR(32),
    plan_receive_date   DATE,
    actual_receive_date DATE,
    delivery_date       DATE,
    delivery_address    VARCHAR(1024),
    contract_no         VARCHAR(255),
    order_date          DATE,
    remark              VARCHAR(1024),
    tenant_id           VARCHAR(64),
    create_id           BIGINT,
    update_id           BIGINT,
    update_time         DATETIME,
    PRIMARY KEY (id),
    KEY idx_sale_order_code (tenant_id, code),
    KEY idx_sale_order_date (tenant_id, order_date),
    KEY idx_sale_order_customer (customer_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sale_order_detail (
    id                CHAR(36) NOT NULL,
    material_code     VARCHAR(255),
    material_quantity INT,
    order_id          VARCHAR(64),
    create_time       DATETIME,
    material_price    DOUBLE,
    PRIMARY KEY (id),
    KEY idx_sale_order_detail_order (order_id),
    KEY idx_sale_order_detail_material (material_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sale_plan (
    id          CHAR(36) NOT NULL,
    code        VARCHAR(255),
    name        VARCHAR(255),
    type        VARCHAR(32),
    parent_id   VARCHAR(64),
    begin_date  DATE,
    end_date    DATE,
    sale_amount DOUBLE,
    create_time DATETIME,
    remark      VARCHAR(1024),
    tenant_id   VARCHAR(64),
    create_id   BIGINT,
    update_id   BIGINT,
    update_time DATETIME,
    PRIMARY KEY (id),
    KEY idx_sale_plan_code (tenant_id, code),
    KEY idx_sale_plan_period (tenant_id, type, begin_date),
    KEY idx_sale_plan_parent (parent_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS product_plan (
    id            CHAR(36) NOT NULL,
    name          VARCHAR(255),
    code          VARCHAR(255),
    sale_order_id VARCHAR(64),
    begin_date    DATE,
    end_date      DATE,
    remark        VARCHAR(1024),
    create_time   DATETIME,
    create_id     BIGINT,
    status        VARCHAR(32),
    tenant_id     VARCHAR(64),
    update_id     BIGINT,
    update_time   DATETIME,
    PRIMARY KEY (id),
    KEY idx_product_plan_code (tenant_id, code),
    KEY idx_product_plan_sale_order (sale_order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS product_plan_bom (
    id                 CHAR(36) NOT NULL,
    plan_id            VARCHAR(64),
    bom_id             VARCHAR(64),
    route_id           VARCHAR(64),
    number             DOUBLE,
    create_time        DATETIME,
    inspect_program_id VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_product_plan_bom_plan (plan_id),
    KEY idx_product_plan_bom_route (route_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS product_plan_device (
    id          CHAR(36) NOT NULL,
    plan_id     VARCHAR(64),
    device_id   VARCHAR(64),
    create_time DATETIME,
    PRIMARY KEY (id),
    KEY idx_product_plan_device_plan (plan_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS product_plan_user (
    id         CHAR(36) NOT NULL,
    plan_id    VARCHAR(64),
    begin_time DATETIME,
    end_time   DATETIME,
    route_id   VARCHAR(64),
    stage_id   VARCHAR(64),
    user_id    BIGINT,
    PRIMARY KEY (id),
    KEY idx_product_plan_user_plan (plan_id),
    KEY idx_product_plan_user_route (route_id),
    KEY idx_product_plan_user_stage (stage_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS purchase_plan (
    id               CHAR(36) NOT NULL,
    code             VARCHAR(255),
    name             VARCHAR(255),
    sale_order_id    VARCHAR(64),
    create_time      DATETIME,
    purchase_user_id BIGINT,
    create_id        BIGINT,
    update_id        BIGINT,
    status           VARCHAR(32),
    tenant_id        VARCHAR(64),
    update_time      DATETIME,
    begin_date       DATE,
    end_date         DATE,
    PRIMARY KEY (id),
    KEY idx_purchase_plan_code (tenant_id, code),
    KEY idx_purchase_plan_sale_order (sale_order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS purchase_plan_detail (
    id            CHAR(36) NOT NULL,
    plan_id       VARCHAR(64),
    material_code VARCHAR(255),
    number        DOUBLE,
    PRIMARY KEY (id),
    KEY idx_purchase_plan_detail_plan (plan_id),
    KEY idx_purchase_plan_detail_material (material_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS purchase_order (
    id                  CHAR(36) NOT NULL,
    code                VARCHAR(255),
    sale_order_id       VARCHAR(64),
    customer_id         VARCHAR(64),
    create_time         DATETIME,
    status              VARCHAR(32),
    plan_receive_date   DATE,
    actual_receive_date DATE,
    purchase_plan_id    VARCHAR(64),
    create_id           BIGINT,
    update_id           BIGINT,
    tenant_id           VARCHAR(64),
    update_time         DATETIME,
    express_no          VARCHAR(255),
    PRIMARY KEY (id),
    KEY idx_purchase_order_code (tenant_id, code),
    KEY idx_purchase_order_plan (purchase_plan_id),
    KEY idx_purchase_order_sale_order (sale_order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS purchase_order_detail (
    id            CHAR(36) NOT NULL,
    order_id      VARCHAR(64),
    material_code VARCHAR(255),
    number        DOUBLE,
    status        VARCHAR(32),
    PRIMARY KEY (id),
    KEY idx_purchase_order_detail_order (order_id),
    KEY idx_purchase_order_detail_material (material_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS outsourcing_plan (
    id            CHAR(36) NOT NULL,
    code          VARCHAR(255),
    name          VARCHAR(255),
    sale_order_id VARCHAR(64),
    create_time   DATETIME,
    create_id     BIGINT,
    update_id     BIGINT,
    status        VARCHAR(32),
    tenant_id     VARCHAR(64),
    update_time   DATETIME,
    begin_date    DATE,
    end_date      DATE,
    PRIMARY KEY (id),
    KEY idx_outsourcing_plan_code (tenant_id, code),
    KEY idx_outsourcing_plan_sale_order (sale_order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS outsourcing_plan_detail (
    id            CHAR(36) NOT NULL,
    plan_id       VARCHAR(64),
    material_code VARCHAR(255),
    number        DOUBLE,
    PRIMARY KEY (id),
    KEY idx_outsourcing_plan_detail_plan (plan_id),
    KEY idx_outsourcing_plan_detail_material (material_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS warehouse (
    id          CHAR(36) NOT NULL,
    name        VARCHAR(255),
    code        VARCHAR(255),
    create_id   BIGINT,
    create_time DATETIME,
    tenant_id   VARCHAR(64),
    update_id   BIGINT,
    update_time DATETIME,
    PRIMARY KEY (id),
    KEY idx_warehouse_code (tenant_id, code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS warehouse_material (
    id             CHAR(36) NOT NULL,
    warehouse_id   VARCHAR(64),
    material_code  VARCHAR(255),
    number         DOUBLE,
    status         VARCHAR(32),
    frozen_number  DOUBLE,
    normal_number  DOUBLE,
    locked_number  DOUBLE,
    abandon_number DOUBLE,
    create_id      BIGINT,
    create_time    DATETIME,
    tenant_id      VARCHAR(64),
    update_id      BIGINT,
    update_time    DATETIME,
    PRIMARY KEY (id),
    KEY idx_warehouse_material_material (material_code, tenant_id),
    KEY idx_warehouse_material_warehouse (warehouse_id, material_code)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS warehouse_record (
    id                CHAR(36) NOT NULL,
    material_code     VARCHAR(255),
    type              VARCHAR(32),
    number            DOUBLE,
    create_id         BIGINT,
    create_time       DATETIME,
    remark            VARCHAR(1024),
    tenant_id         VARCHAR(64),
    from_warehouse_id VARCHAR(64),
    to_warehouse_id   VARCHAR(64),
    ref_id            VARCHAR(64),
    ref_type          VARCHAR(64),
    sale_order_id     VARCHAR(64),
    PRIMARY KEY (id),
    KEY idx_warehouse_record_ref (ref_type, ref_id),
    KEY idx_warehouse_record_material (material_code),
    KEY idx_warehouse_record_sale_order (sale_order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS minio_file (
    id           CHAR(36) NOT NULL,
    ref_type     VARCHAR(64),
    ref_id       VARCHAR(64),
    path         VARCHAR(1024),
    content_type VARCHAR(255),
    file_type    VARCHAR(64),
    file_name    VARCHAR(512),
    create_time  DATETIME,
    PRIMARY KEY (id),
    KEY idx_minio_file_ref (ref_type, ref_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per flow type and tenant; code generation reads it with a locking
-- read, which the unique key keeps to that single row.
CREATE TABLE IF NOT EXISTS flow_no (
    type      VARCHAR(64),
    prefix    VARCHAR(32),
    curr_date DATE,
    curr_no   VARCHAR(64),
    curr_seq  INT,
    tenant_id VARCHAR(64),
    UNIQUE KEY uk_flow_no_type_tenant (type, tenant_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
