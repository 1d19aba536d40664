/*
 * Copies the run-time part of a Config into a Settings record, publishes it once in a process-wide
 * slot, and hands it to readers as a shared pointer.
 */
#include "app/settings.h"

#include "util/published.h"

namespace mes::app {
namespace {

Published<const Settings>& published() {
    static Published<const Settings> value;
    return value;
}

}  // namespace

void installSettings(const Config& config) {
    auto s = std::make_shared<Settings>();
    s->rsaPrivateKey = config.security.rsaPrivateKey;
    s->defaultPassword = config.security.defaultPassword;
    s->flowNoPrefixes = config.flowNoPrefixes;
    s->maxUploadBytes = config.upload.maxBytes;
    published().publish(std::move(s));
}

std::shared_ptr<const Settings> settings() {
    auto s = published().get();
    // Before installSettings has run, callers get a fresh default record with empty strings and a
    // 1 GiB upload limit instead of null.
    return s ? s : std::make_shared<const Settings>();
}

}  // namespace mes::app
