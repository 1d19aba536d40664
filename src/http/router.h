#pragma once
// Route groups and their routes. Built once at start-up, then only read.
#include <string>
#include <vector>

#include "http/message.h"

namespace mes::http {

using Handler = Response (*)(Request&);

struct Route {
    std::string method;
    std::string path;  // full path: group prefix + route path
    Handler handler = nullptr;
    bool streaming = false;  // the handler reads the body as it arrives
    bool guarded = false;    // the authentication guard runs first
};

struct Group {
    std::string prefix;
    bool guarded = false;  // the authentication guard runs before every route of the group
    std::vector<Route> routes;

    Group& post(const std::string& path, Handler h) { return add("POST", path, h, false); }
    Group& get(const std::string& path, Handler h) { return add("GET", path, h, false); }
    Group& postStreaming(const std::string& path, Handler h) { return add("POST", path, h, true); }

private:
    Group& add(const std::string& method, const std::string& path, Handler h, bool streaming);
};

struct Match {
    enum class Kind { Route, UnknownInGuardedGroup, NotFound, MethodNotAllowed } kind = Kind::NotFound;
    const Route* route = nullptr;
};

class Router {
public:
    Group& group(const std::string& prefix, bool guarded);
    Match match(const std::string& method, const std::string& path) const;
    const std::vector<Group>& groups() const { return groups_; }

private:
    std::vector<Group> groups_;
};

}  // namespace mes::http
