/*
 * Checks every record type's descriptor against a hand-written catalogue, and checks how records
 * bind from and write to JSON. Helpers render a descriptor as compact text: one kind letter per
 * field, plus a field list in which unstored fields show as =jsonKey. One string compare per row
 * then covers field order, columns, kinds and storage. A generator writes a JSON object with a
 * distinct value for each field, and that object must come back unchanged through bindRecord and
 * toJson. Further tests cover absent fields, the user password, companion fields on sale orders,
 * nested bills of material, and error texts that name the bad key.
 */
#include "model/records.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "db/naming.h"
#include "model/json.h"

namespace mes::model {
namespace {

// One letter per value kind, so a record's kinds read as one short word.
char kindLetter(Kind k) {
    // The switch names every Kind. The '?' after it is reached only by a value outside those
    // listed, and it then shows as a mismatch in the kinds text.
    switch (k) {
        case Kind::Text: return 's';
        case Kind::Int64: return 'l';
        case Kind::Int32: return 'i';
        case Kind::Double: return 'd';
        case Kind::Bool: return 'b';
        case Kind::TextList: return 'S';
        case Kind::Int64List: return 'L';
        case Kind::Record: return 'r';
        case Kind::RecordList: return 'R';
    }
    return '?';
}

// A descriptor without a primary key, or whose key has IdKind::None, gives '-'. An Auto key gives
// 'a', and any other key kind gives 'u'.
char idLetter(const Descriptor& d) {
    const Field* key = d.primaryKey();
    if (!key || key->idKind == IdKind::None) return '-';
    return key->idKind == IdKind::Auto ? 'a' : 'u';
}

// Columns in field order; a field that is not stored shows as "=jsonKey".
std::string fieldsText(const Descriptor& d) {
    // For example, SysRolesMenus gives "role_id,menu_id,=menuIdList", because its last field is
    // not stored.
    std::string out;
    for (const auto& f : d.fields) {
        if (!out.empty()) out += ',';
        out += f.stored() ? f.column : "=" + f.json;
    }
    return out;
}

std::string kindsText(const Descriptor& d) {
    std::string out;
    // Letters follow field order, so SysRolesMenus reads "llL": two Int64 fields, then an Int64
    // list.
    for (const auto& f : d.fields) out += kindLetter(f.kind);
    return out;
}

// A JSON object setting every field of the record to a value of its kind,
// distinct per field, so that two fields sharing one member show up. Nested
// records are filled one level deep; below that they are null, which is also
// how the writer shows them, so the text must come back unchanged.
void writeSample(const Descriptor& d, int depth, JsonWriter& w) {
    w.StartObject();
    // n counts every field, skipped ones included, so each value is tied to its field's position.
    // Int64 values are 1000000+n, Int32 values n, doubles n+0.5, booleans true at even positions,
    // and Int64 lists [n, -n].
    int n = 0;
    for (const auto& f : d.fields) {
        ++n;
        // A field without a JSON key can be neither written nor bound, so the sample leaves it
        // out.
        if (f.json.empty()) continue;
        w.Key(f.json.c_str());
        switch (f.kind) {
            // Text is the field name followed by the depth, so a nested record's text (depth 1)
            // differs from the outer record's (depth 0).
            case Kind::Text: w.String(fmt::format("{}{}", f.name, depth).c_str()); break;
            case Kind::Int64: w.Int64(1000000 + n); break;
            case Kind::Int32: w.Int(n); break;
            // n+0.5 is exact in binary, so its decimal text survives writing and reading back.
            case Kind::Double: w.Double(n + 0.5); break;
            case Kind::Bool: w.Bool(n % 2 == 0); break;
            case Kind::TextList: w.StartArray(); w.String(f.name.c_str()); w.EndArray(); break;
            case Kind::Int64List: w.StartArray(); w.Int64(n); w.Int64(-n); w.EndArray(); break;
            case Kind::Record:
                // Only the top level recurses. A nested record writes null for its own record
                // fields, which stops self-referencing records such as a bill of material with a
                // childrenList from recursing without end.
                if (depth == 0) writeSample(f.nested(), depth + 1, w); else w.Null();
                break;
            case Kind::RecordList:
                if (depth == 0) {
                    w.StartArray();
                    writeSample(f.nested(), depth + 1, w);
                    w.EndArray();
                } else {
                    w.Null();
                }
                break;
        }
    }
    w.EndObject();
}

std::string sampleJson(const Descriptor& d) {
    // The writer fills a rapidjson StringBuffer, whose text is copied into the returned string.
    rapidjson::StringBuffer buf;
    JsonWriter w(buf);
    writeSample(d, 0, w);
    return buf.GetString();
}

template <Record R>
std::string rebound(std::string_view body) {
    auto rec = bindRecord<R>(body);
    if (!rec) return "bind failed: " + rec.error().text;
    return toJson(*rec);
}

// One catalogue row. The two function pointers let rows for different record types share one
// vector.
struct Expected {
    // Set to R::descriptor for the row's type.
    const Descriptor& (*descriptor)();
    // Set to rebound<R>, which the round-trip and nesting tests call.
    std::string (*roundTrip)(std::string_view);
    const char* table;   // "" for records only exchanged with clients
    const char* key;     // primary key column, "" when none
    char idKind;         // 'a' AUTO, 'u' UUID, '-' none
    const char* kinds;   // see kindLetter
    const char* fields;  // see fieldsText
};

template <Record R>
Expected row(const char* table, const char* key, char idKind, const char* kinds, const char* fields) {
    return {&R::descriptor, &rebound<R>, table, key, idKind, kinds, fields};
}

// Every record's expected shape, written out independently of the
// descriptors so that a slipped column, key, kind or order shows up here.
const std::vector<Expected>& allRecords() {
    // Built once, on first call, as a function-local static that both catalogue tests share. Take
    // SysUser as an example: its kinds end "rrRS", meaning two records (dept, tenant), a record
    // list (roleList) and a text list (emptyField). SysRolesMenus has no key, so its key is "" and
    // its id letter '-'.
    static const std::vector<Expected> rows = {
        row<SysUser>("sys_user", "id", 'a', "llssssssssrrRS",
                "id,dept_id,nick_name,gender,phone,username,password,email,features,tenant_id,=dept,=tenant,"
                "=roleList,=emptyField"),
        row<SysRole>("sys_role", "id", 'a', "lsisssS",
                "id,name,level,description,data_scope,tenant_id,=emptyField"),
        row<SysMenu>("sys_menu", "id", 'a', "llississbbS",
                "id,pid,type,title,component,menu_sort,icon,path,iframe,hidden,=emptyField"),
        row<SysDept>("sys_dept", "id", 'a', "llsissssS",
                "id,pid,name,dept_sort,firm_functionary,firm_functionary_phone,remark,tenant_id,=emptyField"),
        row<Tenant>("tenant", "id", 'u', "sssssS",
                "id,name,status,manager_name,manager_phone,=emptyField"),
        row<SysUsersRoles>("sys_users_roles", "", '-', "ll",
                "user_id,role_id"),
        row<SysRolesMenus>("sys_roles_menus", "", '-', "llL",
                "role_id,menu_id,=menuIdList"),
        row<Customer>("customer", "id", 'u', "ssssssssssssssssllsSR",
                "id,name,code,credit_no,address,type,customer_type,phone,create_time,manager_name,manager_phone,"
                "status,email,credit_level,value_level,tenant_id,create_id,update_id,update_time,=emptyField,"
                "=fileList"),
        row<Device>("device", "id", 'u', "ssssssS",
                "id,name,code,remark,create_time,tenant_id,=emptyField"),
        row<ProductMaterial>("product_material", "id", 'u', "sssssssssdslsslsS",
                "id,name,code,unit,specification,need_type,material_type,status,warehouse_id,price,remark,"
                "create_id,create_time,tenant_id,update_id,update_time,=emptyField"),
        row<ProductBom>("product_bom", "id", 'u', "ssslsssssdslsssSrRbR",
                "id,material_code,material_name,create_id,create_time,status,remark,bom_code,parent_id,quantity,"
                "tenant_id,update_id,update_time,route_id,=routeName,=emptyField,=material,=childrenList,"
                "=isHaveChildren,=warehouseMaterialList"),
        row<ProcessStage>("process_stage", "id", 'u', "sssssssssslsslsSR",
                "id,name,code,director_name,director_phone,process_type,category,calculate_method,remark,"
                "create_time,create_id,status,tenant_id,update_id,update_time,=emptyField,=fileList"),
        row<ProcessRoute>("process_route", "id", 'u', "sssssslssssslsSRbRr",
                "id,name,code,parent_id,time_unit,create_time,create_id,status,remark,version,inspect_program_id,"
                "tenant_id,update_id,update_time,=emptyField,=fileList,=isHaveHistory,=detailList,"
                "=inspectProgram"),
        row<ProcessRouteDetail>("process_route_detail", "id", 'u', "sssidddddbbbssr",
                "id,route_id,stage_id,order_num,ready_time_hour,process_num,process_time_hour,move_num,"
                "move_time_hour,is_review,is_report,is_round,remark,device_list,=stage"),
        row<QualityInspectProgram>("quality_inspect_program", "id", 'u', "sssllssssssiisllsssSR",
                "id,name,code,inspect_user_id,review_user_id,type,review_status,review_time,review_reason,remark,"
                "create_time,sample_rate,passed_rate,tenant_id,create_id,update_id,update_time,=inspectUserName,"
                "=reviewUserName,=emptyField,=fileList"),
        row<SaleOrder>("sale_order", "id", 'u', "sssldddssssssssssllsssSRR",
                "id,code,customer_id,manager_id,income_price,free_price,actual_price,create_time,status,"
                "plan_receive_date,actual_receive_date,delivery_date,delivery_address,contract_no,order_date,"
                "remark,tenant_id,create_id,update_id,update_time,=managerName,=customerName,=emptyField,"
                "=fileList,=childrenList"),
        row<SaleOrderDetail>("sale_order_detail", "id", 'u', "ssissdrRR",
                "id,material_code,material_quantity,order_id,create_time,material_price,=material,=bomList,"
                "=warehouseMaterialList"),
        row<SalePlan>("sale_plan", "id", 'u', "sssssssdsssllsSRd",
                "id,code,name,type,parent_id,begin_date,end_date,sale_amount,create_time,remark,tenant_id,"
                "create_id,update_id,update_time,=emptyField,=fileList,=totalActualPrice"),
        row<ProductPlan>("product_plan", "id", 'u', "sssssssslsslsSRrRRR",
                "id,name,code,sale_order_id,begin_date,end_date,remark,create_time,create_id,status,tenant_id,"
                "update_id,update_time,=emptyField,=fileList,=saleOrder,=bomList,=deviceList,=userList"),
        row<ProductPlanBom>("product_plan_bom", "id", 'u', "ssssdssrrrr",
                "id,plan_id,bom_id,route_id,number,create_time,inspect_program_id,=productPlan,=productBom,"
                "=processRoute,=inspectProgram"),
        row<ProductPlanDevice>("product_plan_device", "id", 'u', "ssssrr",
                "id,plan_id,device_id,create_time,=productPlan,=device"),
        row<ProductPlanUser>("product_plan_user", "id", 'u', "sssssslrr",
                "id,plan_id,begin_time,end_time,route_id,stage_id,user_id,=productPlan,=user"),
        row<PurchasePlan>("purchase_plan", "id", 'u', "ssssslllsssssSRRrs",
                "id,code,name,sale_order_id,create_time,purchase_user_id,create_id,update_id,status,tenant_id,"
                "update_time,begin_date,end_date,=emptyField,=fileList,=childrenList,=saleOrder,"
                "=purchaseUserName"),
        row<PurchasePlanDetail>("purchase_plan_detail", "id", 'u', "sssdr",
                "id,plan_id,material_code,number,=material"),
        row<PurchaseOrder>("purchase_order", "id", 'u', "sssssssssllsssSRRrrr",
                "id,code,sale_order_id,customer_id,create_time,status,plan_receive_date,actual_receive_date,"
                "purchase_plan_id,create_id,update_id,tenant_id,update_time,express_no,=emptyField,=fileList,"
                "=childrenList,=saleOrder,=customer,=purchasePlan"),
        row<PurchaseOrderDetail>("purchase_order_detail", "id", 'u', "sssdsr",
                "id,order_id,material_code,number,status,=material"),
        row<OutsourcingPlan>("outsourcing_plan", "id", 'u', "sssssllsssssSRRr",
                "id,code,name,sale_order_id,create_time,create_id,update_id,status,tenant_id,update_time,"
                "begin_date,end_date,=emptyField,=fileList,=childrenList,=saleOrder"),
        row<OutsourcingPlanDetail>("outsourcing_plan_detail", "id", 'u', "sssdr",
                "id,plan_id,material_code,number,=material"),
        row<Warehouse>("warehouse", "id", 'u', "ssslsslsS",
                "id,name,code,create_id,create_time,tenant_id,update_id,update_time,=emptyField"),
        row<WarehouseMaterial>("warehouse_material", "id", 'u', "sssdsddddlsslsSrr",
                "id,warehouse_id,material_code,number,status,frozen_number,normal_number,locked_number,"
                "abandon_number,create_id,create_time,tenant_id,update_id,update_time,=emptyField,=material,"
                "=warehouse"),
        row<WarehouseRecord>("warehouse_record", "id", 'u', "sssdlssssssssS",
                "id,material_code,type,number,create_id,create_time,remark,tenant_id,from_warehouse_id,"
                "to_warehouse_id,ref_id,ref_type,sale_order_id,=emptyField"),
        row<MinioFile>("minio_file", "id", 'u', "ssssssss",
                "id,ref_type,ref_id,path,content_type,file_type,file_name,create_time"),
        row<FlowNo>("flow_no", "", '-', "ssssis",
                "type,prefix,curr_date,curr_no,curr_seq,tenant_id"),
        row<SalePerformance>("", "", '-', "ddddRR",
                "plan_sale_price_by_month,plan_sale_price_by_year,actual_sale_price_by_month,"
                "actual_sale_price_by_year,=planList,=actualList"),
        row<SalePriceByDay>("", "", '-', "ssd",
                "date,datestr,price"),
        row<ProductPrePlanVo>("", "", '-', "ssssssRRR",
                "=saleOrderId,=productPlanName,=purchasePlanName,=outsourcingPlanName,=planBeginDate,"
                "=planEndDate,=productPlanVoList,=purchasePlanVoList,=outsourcingPlanVoList"),
        row<ProductPlanVo>("", "", '-', "ssRd",
                "=materialCode,=bomId,=warehouseMaterialVoList,=allocateNum"),
        row<PurchasePlanVo>("", "", '-', "sRd",
                "=materialCode,=warehouseMaterialVoList,=allocateNum"),
        row<OutsourcingPlanVo>("", "", '-', "sRd",
                "=materialCode,=warehouseMaterialVoList,=allocateNum"),
        row<WarehouseMaterialVo>("", "", '-', "ds",
                "=lockedNumber,=warehouseId"),
        row<UserLoginRequest>("", "", '-', "ssss",
                "=username,=password,=uuid,=code"),
    };
    return rows;
}

// For each row, the table is compared only when the catalogue names one. The key column, id
// letter, kinds and fields are then compared as text. Each field must be found by its own name
// and, when it has a JSON key, by that key, which proves both are unique within the descriptor.
TEST(Records, DescriptorsMatchTheCatalogue) {
    for (const auto& e : allRecords()) {
        const Descriptor& d = e.descriptor();
        SCOPED_TRACE(d.typeName);
        if (*e.table) {
            EXPECT_EQ(d.table, e.table);
        }
        EXPECT_EQ(d.primaryKeyColumn(), e.key);
        EXPECT_EQ(idLetter(d), e.idKind);
        EXPECT_EQ(kindsText(d), e.kinds);
        EXPECT_EQ(fieldsText(d), e.fields);
        for (const auto& f : d.fields) {
            EXPECT_EQ(d.byName(f.name), &f) << f.name;
            if (f.json.empty()) continue;
            EXPECT_EQ(d.byJson(f.json), &f) << f.json;
            // Stored fields take their JSON key from the column.
            if (*e.table && f.stored()) {
                // For example, column credit_no must have the JSON key creditNo. Records without a
                // table skip this rule.
                EXPECT_EQ(f.json, db::underlineToCamel(f.column));
            }
        }
    }
}

// The sample sets every JSON field, so a field bound to the wrong member, or not bound at all,
// changes the text written back.
TEST(Records, EveryFieldSurvivesAJsonRoundTrip) {
    for (const auto& e : allRecords()) {
        SCOPED_TRACE(e.descriptor().typeName);
        std::string sample = sampleJson(e.descriptor());
        EXPECT_EQ(e.roundTrip(sample), sample);
    }
}

// The unknown member is ignored. toJson writes every JSON field in descriptor order, null when
// unset, including the unstored emptyField and fileList.
TEST(Records, AbsentFieldsAreWrittenAsNullInOrder) {
    auto customer = bindRecord<Customer>(R"({"name":"x","unknown":1})");
    ASSERT_TRUE(customer) << customer.error().text;
    EXPECT_EQ(toJson(*customer),
              R"({"id":null,"name":"x","code":null,"creditNo":null,"address":null,"type":null,)"
              R"("customerType":null,"phone":null,"createTime":null,"managerName":null,"managerPhone":null,)"
              R"("status":null,"email":null,"creditLevel":null,"valueLevel":null,"tenantId":null,)"
              R"("createId":null,"updateId":null,"updateTime":null,"emptyField":null,"fileList":null})");
}

// A password in the body is not bound. One set in code is written out neither as the key nor as
// the hash text.
TEST(Records, UserPasswordNeverCrossesJson) {
    auto user = bindRecord<SysUser>(R"({"username":"u","password":"secret"})");
    ASSERT_TRUE(user) << user.error().text;
    EXPECT_EQ(user->Username, "u");
    EXPECT_FALSE(user->Password.has_value());

    user->Password = "$2b$10$hash";
    std::string text = toJson(*user);
    EXPECT_EQ(text.find("password"), std::string::npos) << text;
    EXPECT_EQ(text.find("$2b$"), std::string::npos) << text;
}

// Unstored companion fields are written with their values, and the detail's unset material appears
// as null.
TEST(Records, SaleOrderCarriesItsCompanionFields) {
    SaleOrder order;
    order.ManagerName = "m";
    order.CustomerName = "c";
    order.FileList = std::vector<MinioFile>{MinioFile{.ID = "f1"}};
    order.ChildrenList = std::vector<SaleOrderDetail>{SaleOrderDetail{.MaterialQuantity = 3}};

    auto doc = parseJson(toJson(order));
    ASSERT_TRUE(doc);
    EXPECT_STREQ((*doc)["managerName"].GetString(), "m");
    EXPECT_STREQ((*doc)["customerName"].GetString(), "c");
    EXPECT_STREQ((*doc)["fileList"][0]["id"].GetString(), "f1");
    EXPECT_EQ((*doc)["childrenList"][0]["materialQuantity"].GetInt(), 3);
    EXPECT_TRUE((*doc)["childrenList"][0]["material"].IsNull());
}

// The body nests three levels of children and has a null list element. That null becomes a record
// with every field unset, so the list keeps two entries. Writing the result and binding it again
// must reproduce the same text.
TEST(Records, BomWithMaterialAndChildrenRoundTrips) {
    const char* body = R"({"id":"b1","quantity":2.5,"material":{"code":"M1","price":12.75},)"
                       R"("childrenList":[{"id":"b2","parentId":"b1","childrenList":[{"id":"b3"}]},null],)"
                       R"("isHaveChildren":true})";
    auto bom = bindRecord<ProductBom>(body);
    ASSERT_TRUE(bom) << bom.error().text;
    EXPECT_EQ(bom->Material->Code, "M1");
    EXPECT_EQ(bom->Material->Price, 12.75);
    ASSERT_EQ(bom->ChildrenList->size(), 2u);
    EXPECT_EQ((*bom->ChildrenList)[0].ParentId, "b1");
    EXPECT_EQ((*(*bom->ChildrenList)[0].ChildrenList)[0].ID, "b3");
    EXPECT_FALSE((*bom->ChildrenList)[1].ID.has_value());
    EXPECT_EQ(bom->IsHaveChildren, true);

    std::string text = toJson(*bom);
    EXPECT_EQ(rebound<ProductBom>(text), text);
}

// Each body puts a wrong type at one key: text for an Int64, 2147483648 (one above the Int32
// maximum) for an Int32, the number 1 for a Bool, text for a double inside a nested record, and an
// object where a list belongs. The error must carry the bind-failed prefix and quote the innermost
// key.
TEST(Records, WrongValuesFailNamingTheKey) {
    struct Case {
        std::string (*bind)(std::string_view);
        const char* body;
        const char* key;
    };
    const Case cases[] = {
        {&rebound<Customer>, R"({"createId":"x"})", "\"createId\""},
        {&rebound<SysRole>, R"({"level":2147483648})", "\"level\""},
        {&rebound<SysMenu>, R"({"hidden":1})", "\"hidden\""},
        {&rebound<ProductBom>, R"({"material":{"price":"cheap"}})", "\"price\""},
        {&rebound<SaleOrder>, R"({"childrenList":{}})", "\"childrenList\""},
    };
    for (const auto& c : cases) {
        std::string result = c.bind(c.body);
        // rfind from position 0 only tests whether the result starts with the prefix.
        EXPECT_EQ(result.rfind("bind failed: ", 0), 0u) << c.body << " → " << result;
        EXPECT_NE(result.find(c.key), std::string::npos) << result;
    }
}

}  // namespace
}  // namespace mes::model
