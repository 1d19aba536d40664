#pragma once
// Failed-login counting per user name, in memory. Five failures within 30
// minutes of the first one lock the name for 30 minutes. The table is safe
// for any number of threads: one read-write lock guards it; a check reads
// under the shared lock and takes the exclusive lock only to set a lock.
// The clock is injectable so that tests can move time.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>

namespace mes::auth {

class LoginAttempts {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct AttemptInfo {
        int count = 0;
        std::chrono::system_clock::time_point firstTry;
        std::optional<std::chrono::system_clock::time_point> lockedUntil;
    };

    explicit LoginAttempts(Clock clock = [] { return std::chrono::system_clock::now(); });

    // {true, ""} when the name may try to log in, otherwise {false, message
    // to answer}. May start a new lock when an old one has run out.
    std::pair<bool, std::string> CheckLoginAttempts(const std::string& username);
    // A success forgets the name; a failure counts and sweeps old entries.
    void RecordLoginAttempt(const std::string& username, bool success);

    std::optional<AttemptInfo> entry(const std::string& username) const;

private:
    void sweep(std::chrono::system_clock::time_point now);

    Clock clock_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, AttemptInfo> entries_;
};

// The process-wide table used by the login.
LoginAttempts& loginAttempts();

// A duration in minutes printed like "%.0f": nearest whole number, an exact
// half to the even neighbour.
std::string roundedMinutes(std::chrono::nanoseconds remaining);

}  // namespace mes::auth
