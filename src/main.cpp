// Start-up only: configuration, the background initialisations, the server.
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/config.h"
#include "app/routes.h"
#include "app/settings.h"
#include "auth/captcha.h"
#include "auth/redis_store.h"
#include "auth/throttle.h"
#include "db/pool.h"
#include "http/server.h"
#include "storage/minio_service.h"
#include "util/time.h"

namespace {

// Detached, so main never waits for these tasks: the server may start listening while they are
// still running.
void startInBackground(std::function<void()> task) { std::thread(std::move(task)).detach(); }

}  // namespace

int main() {
    // Line-buffers stdout so each printed line is flushed at once, even when output goes to a file
    // or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    mes::auth::loginAttempts();

    // The path is relative to the working directory; if loading fails, the process exits with
    // status 1.
    auto config = mes::app::Load("./config/config-dev.yaml");
    if (!config) {
        std::cerr << "配置文件加载失败" << std::endl;
        return 1;
    }
    const mes::app::Config cfg = *config;
    mes::app::installSettings(cfg);

    startInBackground([] { mes::auth::InitCaptcha("digit"); });
    // Each task captures its own copy of cfg, so a detached thread depends on nothing in main's
    // frame.
    startInBackground([cfg] { mes::auth::InitMyRedis(cfg.redis.addr, cfg.redis.password, cfg.redis.db); });
    startInBackground([cfg] {
        mes::db::InitMysqlPool(cfg.database.user, cfg.database.password, cfg.database.host, cfg.database.port,
                               cfg.database.name, cfg.database.log);
    });
    startInBackground([cfg] {
        mes::storage::InitMinioServie(cfg.minio.addr, cfg.minio.user, cfg.minio.password, cfg.minio.usessl);
    });

    mes::http::ServerOptions options;
    options.webLog = cfg.server.webLog;
    options.sessionKey = cfg.security.sessionKey;
    options.maxUploadBytes = cfg.upload.maxBytes;
    mes::http::Router router;
    mes::app::setupRoutes(router);
    mes::http::Server server(std::move(router), options);

    // Printed before listen, so it appears even when binding then fails.
    std::cerr << mes::logTimePrefix() << "服务器启动在 http://" << cfg.server.port << std::endl;
    if (auto st = server.listen(cfg.server.port); !st) {
        std::cerr << mes::logTimePrefix() << st.error().text << std::endl;
        return 1;
    }
    // Blocks while serving; return 0 is reached only if run returns.
    server.run();
    return 0;
}
