#include "app/routes.h"

#include "handlers/handlers.h"

namespace mes::app {

using namespace mes::handlers;

void setupRoutes(http::Router& router) {
    router.group("/auth", false)
        .get("/health", healthCheck)
        .get("/code", generateCaptcha)
        .post("/login", login)
        .post("/logout", logout);
    router.group("/device", true)
        .post("/getPage", deviceGetPage)
        .post("/getList", deviceGetList)
        .post("/save", deviceSave)
        .post("/update", deviceUpdate)
        .post("/remove", deviceRemove);
    router.group("/file", true).postStreaming("/upload", fileUpload).post("/remove", fileRemove);
    router.group("/customer", true)
        .post("/getPage", customerGetPage)
        .post("/getList", customerGetList)
        .post("/save", customerSave)
        .post("/update", customerUpdate)
        .post("/remove", customerRemove);
}

}  // namespace mes::app
