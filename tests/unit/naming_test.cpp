/*
 * Tests the helpers that turn record and query names into SQL identifiers: camel case to snake
 * case, backtick quoting, table names from record types, a descriptor's stored-column list,
 * blank-text checks, and the Map and Filter list helpers. Each case compares an exact string or
 * vector, so a changed rule fails on the named input.
 */
#include "db/naming.h"

#include <gtest/gtest.h>

#include "db/mapping.h"
#include "model/records.h"

using namespace mes;
using namespace mes::db;

// A run of capitals splits before its last letter when a lowercase letter follows, so "HTTPServer"
// gives "http_server" and "ABCDef" gives "abc_def". Digits never start a new word, so "a1B" gives
// "a1b".
TEST(HumpToUnderline, ConvertsNamesToColumns) {
    const std::pair<std::string, std::string> cases[] = {
        {"createTimeBegin", "create_time_begin"},
        {"materialCodeIn", "material_code_in"},
        {"ID", "id"},
        {"userId", "user_id"},
        {"HTTPServer", "http_server"},
        {"DeviceIdList", "device_id_list"},
        {"statusIn", "status_in"},
        {"ABCDef", "abc_def"},
        {"a1B", "a1b"},
        {"", ""},
        // A name with an underscore anywhere is only lowered.
        {"status_in", "status_in"},
        {"name_Like", "name_like"},
        {"createTime_DESC", "createtime_desc"},
        // Only ASCII letters split; other bytes pass through.
        {"名称Like", "名称like"},
    };
    for (const auto& [name, column] : cases) {
        EXPECT_EQ(humpToUnderline(name), column) << name;
        // Converting the same name a second time must give the same column, which covers any
        // result kept from the first call.
        EXPECT_EQ(humpToUnderline(name), column) << name << " (cached)";
    }
}

// Names already wrapped in backticks, in double quotes or in a matched pair of square brackets
// come back unchanged. An unmatched "[x" and the empty name get backticks.
TEST(QuoteColumn, WrapsOnlyUnquotedNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"name", "`name`"},
        {"`name`", "`name`"},
        {"\"name\"", "\"name\""},
        {"[x]", "[x]"},
        {"[x", "`[x`"},
        {"", "``"},
    };
    for (const auto& [column, quoted] : cases) EXPECT_EQ(quoteColumn(column), quoted) << column;
}

TEST(GetTableName, IsTheSnakeCaseOfTheTypeName) {
    EXPECT_EQ(GetTableName(model::Customer{}), "customer");
    EXPECT_EQ(GetTableName(model::SysUsersRoles{}), "sys_users_roles");
    EXPECT_EQ(GetTableName(model::QualityInspectProgram{}), "quality_inspect_program");
    EXPECT_EQ(GetTableName(model::FlowNo{}), "flow_no");
}

// UserLoginRequest stores no columns. Each of its field names is therefore lowered whole, with no
// underscore split, which gives `captchaid`.
TEST(GetStructDBFields, ListsStoredColumnsElseLoweredFieldNames) {
    auto menus = getStructDBFields(model::SysRolesMenus::descriptor());
    ASSERT_TRUE(menus.ok());
    EXPECT_EQ(*menus, (std::vector<std::string>{"`role_id`", "`menu_id`"}));

    auto login = getStructDBFields(model::UserLoginRequest::descriptor());
    ASSERT_TRUE(login.ok());
    EXPECT_EQ(*login, (std::vector<std::string>{"`username`", "`password`", "`captchaid`", "`captchacode`"}));
}

// Text that is absent, empty, or made only of spaces, tabs, carriage returns and newlines counts
// as empty. One visible character anywhere makes it non-empty.
TEST(IsEmpty, TrueForAbsentOrBlankText) {
    EXPECT_TRUE(IsEmpty(std::nullopt));
    EXPECT_TRUE(IsEmpty(std::string("   ")));
    EXPECT_TRUE(IsEmpty(std::string("\t\r\n")));
    EXPECT_TRUE(IsEmpty(std::string()));
    EXPECT_FALSE(IsEmpty(std::string("a")));
    EXPECT_FALSE(IsEmpty(std::string(" a ")));
}

// With role ids 10, 11 and 12, Map keeps that order and Filter on odd ids keeps only 11. Map on an
// empty vector gives an empty vector.
TEST(ListHelpers, MapAndFilterKeepOrder) {
    std::vector<model::SysUsersRoles> grants(3);
    for (int n = 0; n < 3; ++n) grants[n].RoleID = 10 + n;
    EXPECT_EQ(Map(grants, [](const model::SysUsersRoles& g) { return *g.RoleID; }),
              (std::vector<int64_t>{10, 11, 12}));
    auto odd = Filter(grants, [](const model::SysUsersRoles& g) { return *g.RoleID % 2 == 1; });
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].RoleID, 11);
    EXPECT_TRUE(Map(std::vector<int>{}, [](int n) { return n; }).empty());
}
