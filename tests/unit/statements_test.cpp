#include "db/statements.h"

#include <gtest/gtest.h>

#include <regex>

#include "db/mapping.h"
#include "model/records.h"

using namespace mes;
using namespace mes::db;
using namespace mes::model;

namespace {

// The current time written by the builders, replaced so texts compare exactly.
std::string withNow(const std::string& sql) {
    static const std::regex time(R"('\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}')");
    return std::regex_replace(sql, time, "'<now>'");
}

std::string textOf(const Result<std::string>& r) { return r.ok() ? withNow(r.value()) : "error: " + r.error().text; }

// A field whose column is not the snake case of its name, on a record that
// also carries the list of fields to clear.
struct RouteStep {
    std::optional<std::string> ID;
    std::optional<std::string> DeviceIdList;
    std::optional<std::vector<std::string>> EmptyField;

    static const Descriptor& descriptor() {
        static const Descriptor d("RouteStep", {
            field<&RouteStep::ID>("ID", "id", "id", IdKind::Uuid),
            field<&RouteStep::DeviceIdList>("DeviceIdList", "deviceList", "device_list"),
            field<&RouteStep::EmptyField>("EmptyField", "emptyField", ""),
        });
        return d;
    }
};

Customer customer(std::string id) {
    Customer c;
    c.ID = std::move(id);
    return c;
}

}  // namespace

TEST(FormatSelectCountSql, CountsRowsEqualToPresentFields) {
    Customer c;
    c.Code = "C-1";
    c.TenantId = "t1";
    c.EmptyField = std::vector<std::string>{"remark"};
    EXPECT_EQ(textOf(FormatSelectCountSql(c)),
              "select count(1) from customer where 1=1 and `code` = 'C-1' and `tenant_id` = 't1'");
    EXPECT_EQ(textOf(FormatSelectCountSql(Customer{})), "select count(1) from customer");

    // Values are escaped, not refused; booleans are words here.
    ProcessRouteDetail step;
    step.RouteId = "r'1";
    step.ReadyTimeHour = 1.5;
    step.IsReview = true;
    step.DeviceIdList = "d1,d2";
    EXPECT_EQ(textOf(FormatSelectCountSql(step)),
              "select count(1) from process_route_detail where 1=1 and `route_id` = 'r''1'"
              " and `ready_time_hour` = 1.5 and `is_review` = true and `device_list` = 'd1,d2'");
}

TEST(FormatInsertSql, WritesEveryStoredColumn) {
    Device d;
    d.Name = "D1";
    EXPECT_EQ(textOf(FormatInsertSql(d, "GEN")),
              "insert into device (`id`, `name`, `code`, `remark`, `create_time`, `tenant_id`)"
              " values ('GEN', 'D1', NULL, NULL, '<now>', NULL)");

    d.ID = "X";
    d.CreateTime = "2023-08-24 03:37:53";
    d.Remark = "";
    auto given = FormatInsertSql(d, "GEN");
    ASSERT_TRUE(given.ok());
    EXPECT_EQ(given.value(),
              "insert into device (`id`, `name`, `code`, `remark`, `create_time`, `tenant_id`)"
              " values ('X', 'D1', NULL, '', '2023-08-24 03:37:53', NULL)");
}

TEST(FormatInsertSql, UuidIdentifierTakesTheGeneratedOneOnlyWhenAbsent) {
    auto generated = FormatInsertSql(Customer{}, "0b9a5d4e-2f9c-4c1e-9e8a-1c2d3e4f5a6b");
    ASSERT_TRUE(generated.ok());
    EXPECT_EQ(generated->find("values ('0b9a5d4e-2f9c-4c1e-9e8a-1c2d3e4f5a6b', NULL"), generated->find("values"));

    auto given = FormatInsertSql(customer("X"), "GEN");
    ASSERT_TRUE(given.ok());
    EXPECT_NE(given->find("values ('X', NULL"), std::string::npos);
    EXPECT_EQ(given->find("GEN"), std::string::npos);

    // Create and update times are filled in; the lists are not columns.
    EXPECT_NE(textOf(given).find("'<now>', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '<now>')"),
              std::string::npos);
    EXPECT_EQ(given->find("empty"), std::string::npos);
}

TEST(FormatInsertSql, AutoIdentifierIsLeftToTheDatabaseWhenAbsentOrZero) {
    SysUser u;
    u.Username = "ann";
    const std::string withoutId =
        "insert into sys_user (`dept_id`, `nick_name`, `gender`, `phone`, `username`, `password`, `email`,"
        " `features`, `tenant_id`) values (NULL, NULL, NULL, NULL, 'ann', NULL, NULL, NULL, NULL)";
    EXPECT_EQ(textOf(FormatInsertSql(u, "GEN")), withoutId);
    u.ID = 0;
    EXPECT_EQ(textOf(FormatInsertSql(u, "GEN")), withoutId);
    u.ID = 5;
    EXPECT_EQ(textOf(FormatInsertSql(u, "GEN")).substr(0, 50), "insert into sys_user (`id`, `dept_id`, `nick_name`");
    EXPECT_NE(textOf(FormatInsertSql(u, "GEN")).find("values (5, NULL"), std::string::npos);
}

TEST(FormatInsertSql, RefusesRecordWithoutColumns) {
    EXPECT_EQ(textOf(FormatInsertSql(UserLoginRequest{}, "GEN")), "error: 没有有效的字段可以插入");
}

TEST(FormatUpdateByIdSql, SetsPresentFieldsAndUpdateTime) {
    Customer c = customer("abc");
    c.Name = "N";
    c.UpdateId = 7;
    EXPECT_EQ(textOf(FormatUpdateByIdSql(c)),
              "update customer set `name` = 'N', `update_id` = 7, `update_time` = '<now>' WHERE 1=1 AND `id` = 'abc'");
    EXPECT_EQ(textOf(FormatUpdateByIdSql(customer("abc"))),
              "update customer set `update_time` = '<now>' WHERE 1=1 AND `id` = 'abc'");

    Tenant t;
    t.ID = "t1";
    EXPECT_EQ(textOf(FormatUpdateByIdSql(t)), "error: 没有有效的字段可以更新");

    SysUser u;
    u.ID = 87654321;
    u.NickName = "n";
    EXPECT_EQ(textOf(FormatUpdateByIdSql(u)), "update sys_user set `nick_name` = 'n' WHERE 1=1 AND `id` = 87654321");
}

TEST(FormatUpdateByIdSql, EmptyFieldNamesBecomeNullColumns) {
    Tenant t;
    t.ID = "t1";
    // JSON keys map to declared columns; other well-formed names to their snake case.
    t.EmptyField = std::vector<std::string>{"remark", "managerPhone", "a-b", "", "x`y"};
    EXPECT_EQ(textOf(FormatUpdateByIdSql(t)),
              "update tenant set `remark` = NULL, `manager_phone` = NULL WHERE 1=1 AND `id` = 't1'");

    RouteStep step;
    step.ID = "s1";
    step.EmptyField = std::vector<std::string>{"deviceList", "DeviceIdList"};
    EXPECT_EQ(textOf(FormatUpdateByIdSql(step)),
              "update route_step set `device_list` = NULL, `device_list` = NULL WHERE 1=1 AND `id` = 's1'");

    // The NULL item follows the value when EmptyField comes later in the field order.
    Device d;
    d.ID = "d1";
    d.Remark = "r";
    d.EmptyField = std::vector<std::string>{"remark"};
    EXPECT_EQ(textOf(FormatUpdateByIdSql(d)),
              "update device set `remark` = 'r', `remark` = NULL WHERE 1=1 AND `id` = 'd1'");
}

TEST(FormatUpdateSql, NeedsAValidCondition) {
    Customer c;
    c.Name = "N";
    EXPECT_EQ(textOf(FormatUpdateSql(c, {})), "error: 关键参数缺失: WHERE条件不能为空");
    EXPECT_EQ(textOf(FormatUpdateSql(c, {{"current", Value::number(1)}})), "error: 关键参数缺失: WHERE条件无效");
    EXPECT_EQ(textOf(FormatUpdateSql(c, {{"code", Value::null()}})), "error: 关键参数缺失: WHERE条件无效");
    EXPECT_EQ(textOf(FormatUpdateSql(c, {{"code", Value::text("x' or 1")}})), "error: 非法参数");
    EXPECT_EQ(textOf(FormatUpdateSql(c, {{"codeIn", Value::list({Value::text("a")})}})),
              "update customer set `name` = 'N', `update_time` = '<now>' WHERE 1=1 AND `code` IN ('a')");
    EXPECT_EQ(textOf(FormatUpdateSql(customer("a"), {{"id", Value::text("a")}})),
              "update customer set `update_time` = '<now>' WHERE 1=1 AND `id` = 'a'");
}

TEST(IdentifierStatements, RefuseMissingIdentifier) {
    EXPECT_EQ(textOf(FormatUpdateByIdSql(Customer{})), "error: 主键值为空");
    EXPECT_EQ(textOf(FormatRemoveByIdSql(Customer{})), "error: 主键值为空");
    EXPECT_EQ(textOf(GetIdValue(Customer{})), "error: 主键值为空");
    SysRolesMenus grant;
    grant.RoleID = 1;
    grant.MenuID = 2;
    EXPECT_EQ(textOf(FormatUpdateByIdSql(grant)), "error: 未找到主键字段");
    EXPECT_EQ(textOf(FormatRemoveByIdSql(grant)), "error: 未找到主键字段");
    EXPECT_EQ(textOf(GetIdValue(grant)), "error: 未找到主键字段");
}

TEST(FormatUpdateByIdSql, IdentifierPassesTheInjectionCheck) {
    Customer c = customer("a';drop");
    c.Name = "N";
    EXPECT_EQ(textOf(FormatUpdateByIdSql(c)), "error: 非法参数");
}

TEST(FormatRemoveByIdSql, DeletesTheIdentifiedRow) {
    EXPECT_EQ(textOf(FormatRemoveByIdSql(customer("abc"))), "delete from customer where id = 'abc'");
    EXPECT_EQ(textOf(FormatRemoveByIdSql(customer("a'b"))), "delete from customer where id = 'a''b'");
    SysUser u;
    u.ID = 5;
    EXPECT_EQ(textOf(FormatRemoveByIdSql(u)), "delete from sys_user where id = 5");
}

TEST(FormatRemoveSql, DeletesRowsEqualToPresentFields) {
    MinioFile f;
    f.RefId = "x";
    f.RefType = "customer";
    EXPECT_EQ(textOf(FormatRemoveSql(f)), "delete from minio_file WHERE 1=1 AND `ref_id` = 'x' AND `ref_type` = 'customer'");

    ProcessRouteDetail step;
    step.RouteId = "r1";
    step.DeviceIdList = "d1";
    step.OrderNum = 0;
    EXPECT_EQ(textOf(FormatRemoveSql(step)),
              "delete from process_route_detail WHERE 1=1 AND `device_list` = 'd1' AND `order_num` = 0"
              " AND `route_id` = 'r1'");

    EXPECT_EQ(textOf(FormatRemoveSql(MinioFile{})), "error: 关键参数缺失");
    f.RefId = "x;";
    EXPECT_EQ(textOf(FormatRemoveSql(f)), "error: 非法参数");
}

TEST(GetIdValue, TextEscapedButUnquotedNumbersAsDigits) {
    EXPECT_EQ(textOf(GetIdValue(customer("a'b\\c"))), "a''b\\\\c");
    SysUser u;
    u.ID = 42;
    EXPECT_EQ(textOf(GetIdValue(u)), "42");
}

TEST(ObjectToMap, KeysPresentStoredFieldsByDeclaredColumn) {
    ProcessRouteDetail step;
    step.DeviceIdList = "d1,d2";
    step.OrderNum = 3;
    step.IsRound = false;
    step.ProcessStage = ProcessStage{};
    QueryMap map = objectToMap(step);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("device_list").s, "d1,d2");
    EXPECT_EQ(map.at("order_num").kind, Value::Kind::Int);
    EXPECT_EQ(map.at("order_num").i, 3);
    EXPECT_EQ(map.at("is_round").kind, Value::Kind::Bool);
}
