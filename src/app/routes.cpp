/*
 * Binds each URL path to its handler function, grouping the paths under a prefix and passing the
 * router a flag with each group. The /auth group is the only one given false; every other group
 * gets true. All routes are POST except the two GETs under /auth, and file upload is the one route
 * registered through postStreaming.
 */
#include "app/routes.h"

#include "handlers/handlers.h"

namespace mes::app {

using namespace mes::handlers;

// Each group call returns an object whose get, post and postStreaming calls chain, so a group's
// routes are registered one after another, and the groups are registered in the order written
// here.
void setupRoutes(http::Router& router) {
    // The /auth group is the only group given false; it holds the login flow, including the
    // captcha and health endpoints.
    router.group("/auth", false)
        .get("/health", healthCheck)
        .get("/code", generateCaptcha)
        .post("/login", login)
        .post("/logout", logout);
    router.group("/sysMenu", true)
        .post("/build", menuBuild)
        .post("/getList", menuGetList)
        .post("/save", menuSave)
        .post("/update", menuUpdate)
        .post("/remove", menuRemove);
    router.group("/sysRole", true)
        .post("/getPage", roleGetPage)
        .post("/getList", roleGetList)
        .post("/save", roleSave)
        .post("/update", roleUpdate)
        .post("/remove", roleRemove);
    router.group("/sysDept", true)
        .post("/getList", deptGetList)
        .post("/save", deptSave)
        .post("/update", deptUpdate)
        .post("/remove", deptRemove);
    router.group("/sysUser", true)
        .post("/getPage", userGetPage)
        .post("/getList", userGetList)
        .post("/save", userSave)
        .post("/update", userUpdate)
        .post("/remove", userRemove)
        .post("/updatePass", userUpdatePass)
        .post("/resetPass", userResetPass);
    router.group("/sysRolesMenus", true).post("/getList", rolesMenusGetList).post("/batchSave", rolesMenusBatchSave);
    router.group("/device", true)
        .post("/getPage", deviceGetPage)
        .post("/getList", deviceGetList)
        .post("/save", deviceSave)
        .post("/update", deviceUpdate)
        .post("/remove", deviceRemove);
    router.group("/tenant", true)
        .post("/getPage", tenantGetPage)
        .post("/getList", tenantGetList)
        .post("/save", tenantSave)
        .post("/update", tenantUpdate)
        .post("/remove", tenantRemove);
    // Upload is the only route here that uses postStreaming; removing a file is an ordinary post
    // like the other routes.
    router.group("/file", true).postStreaming("/upload", fileUpload).post("/remove", fileRemove);
    router.group("/customer", true)
        .post("/getPage", customerGetPage)
        .post("/getList", customerGetList)
        .post("/save", customerSave)
        .post("/update", customerUpdate)
        .post("/remove", customerRemove);
}

}  // namespace mes::app
