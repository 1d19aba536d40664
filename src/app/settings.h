#pragma once
// Settings handlers need at run time, fixed at start-up before the server
// accepts its first request and only read afterwards.
#include <map>
#include <memory>
#include <string>

#include "app/config.h"

namespace mes::app {

struct Settings {
    std::string rsaPrivateKey;    // decrypts passwords sent by clients
    std::string defaultPassword;  // given to new users, restored by a reset
    std::map<std::string, std::string> flowNoPrefixes;  // by flow type, for new tenants
    uint64_t maxUploadBytes = 1ULL << 30;
};

void installSettings(const Config& config);
// Never null once installSettings has run (start-up does it first).
std::shared_ptr<const Settings> settings();

}  // namespace mes::app
