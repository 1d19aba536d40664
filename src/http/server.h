#pragma once
// The HTTP server: Beast on a few I/O threads, handlers on a worker pool
// (they block on MySQL, Redis and object storage). Every request passes, in
// order: the optional body logger, CORS, the session layer (the request can
// load its session), the authentication guard of guarded groups, the handler.
// Anything a handler throws is caught at the connection and answered 500.
#include <memory>
#include <string>

#include "http/router.h"
#include "util/result.h"

namespace mes::http {

struct ServerOptions {
    bool webLog = false;
    std::string sessionKey;
    uint64_t maxUploadBytes = 1ULL << 30;
    uint64_t maxJsonBodyBytes = 16ULL << 20;
    int ioThreads = 2;
    int workerThreads = 32;
};

class Server {
public:
    Server(Router router, ServerOptions options);
    ~Server();
    // Binds the address (":8080", "127.0.0.1:8080", "[::1]:8080").
    Status listen(const std::string& address);
    // Serves until the process ends.
    void run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mes::http
