/*
 * Stores each route under its full path, group prefix plus route path, and turns a method and path
 * into a route or a kind of miss. The server answers a miss with 404 or 405, or runs the guard
 * first for paths under a guarded prefix.
 */
#include "http/router.h"

namespace mes::http {

Group& Group::add(const std::string& method, const std::string& path, Handler h, bool streaming) {
    routes.push_back(Route{method, prefix + path, h, streaming, guarded});
    return *this;
}

// The returned reference is valid only until the next call, since push_back may move the stored
// groups.
Group& Router::group(const std::string& prefix, bool guarded) {
    groups_.push_back(Group{prefix, guarded, {}});
    return groups_.back();
}

// Paths are compared exactly. With a guarded prefix "/api", the path "/api/x" gives
// UnknownInGuardedGroup, while "/apix" and "/api" give NotFound. A known path asked for with
// another method gives MethodNotAllowed.
Match Router::match(const std::string& method, const std::string& path) const {
    bool pathKnown = false;
    for (const auto& g : groups_)
        for (const auto& r : g.routes) {
            if (r.path != path) continue;
            if (r.method == method) return {Match::Kind::Route, &r};
            pathKnown = true;
        }
    if (pathKnown) return {Match::Kind::MethodNotAllowed, nullptr};
    for (const auto& g : groups_)
        if (g.guarded && path.size() > g.prefix.size() && path.compare(0, g.prefix.size(), g.prefix) == 0 &&
            path[g.prefix.size()] == '/')
            return {Match::Kind::UnknownInGuardedGroup, nullptr};
    return {Match::Kind::NotFound, nullptr};
}

}  // namespace mes::http
