/*
 * Counts failed logins per user name and decides whether a name may try again. Failures are added
 * under the exclusive lock. A check reads a copy of the entry under the shared lock, and takes the
 * exclusive lock only when it must set a lock. Old entries are swept only when a failure is
 * recorded.
 */
#include "auth/throttle.h"

#include <cstdio>
#include <mutex>

namespace mes::auth {
namespace {

constexpr int kFailuresToLock = 5;
constexpr auto kWindow = std::chrono::minutes(30);
constexpr auto kLockLength = std::chrono::minutes(30);

}  // namespace

LoginAttempts::LoginAttempts(Clock clock) : clock_(std::move(clock)) {}

std::string roundedMinutes(std::chrono::nanoseconds remaining) {
    // Whole minutes plus the fraction, so that large durations keep their
    // nanoseconds instead of losing them in one big division.
    constexpr int64_t kNanosPerMinute = 60'000'000'000;
    int64_t ns = remaining.count();
    // kNanosPerMinute equals 6e10, so the integer quotient is exact and only the remainder becomes
    // a fraction. Example: 89 seconds is 1 + 29e9/6e10, about 1.483, which prints "1".
    double minutes = static_cast<double>(ns / kNanosPerMinute) + static_cast<double>(ns % kNanosPerMinute) / 6e10;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", minutes);
    return buf;
}

std::pair<bool, std::string> LoginAttempts::CheckLoginAttempts(const std::string& username) {
    std::optional<AttemptInfo> info = entry(username);
    // A name with no entry may try. The message is empty.
    if (!info) return {true, ""};
    auto now = clock_();
    // An active lock is refused with a message that gives the remaining minutes.
    if (info->lockedUntil && now < *info->lockedUntil)
        return {false, "账户已锁定，请" + roundedMinutes(*info->lockedUntil - now) + "分钟后再试"};
    if (info->count < kFailuresToLock) return {true, ""};

    // Reaching here means at least kFailuresToLock failures and no active lock, either because
    // none was set or because the last one has run out. A new 30-minute lock is set from now.
    std::unique_lock lock(mutex_);
    // Re-read: another thread may have counted a failure or swept the entry
    // since the shared lock was released; keep its count, set only the lock.
    auto it = entries_.find(username);
    // If the entry was swept in the meantime, it is put back from the snapshot taken earlier.
    if (it == entries_.end()) it = entries_.emplace(username, *info).first;
    it->second.lockedUntil = now + kLockLength;
    return {false, "尝试次数过多，账户已锁定30分钟"};
}

void LoginAttempts::RecordLoginAttempt(const std::string& username, bool success) {
    std::unique_lock lock(mutex_);
    if (success) {
        // A success forgets the name completely, including any count or lock.
        entries_.erase(username);
        return;
    }
    auto now = clock_();
    auto it = entries_.find(username);
    if (it == entries_.end()) {
        entries_[username] = AttemptInfo{1, now, std::nullopt};
    } else {
        AttemptInfo& info = it->second;
        ++info.count;
        // Example: failures at minutes 0, 5, 10, 15 and 20 reach the fifth failure 20 minutes
        // after the first, which is within kWindow, so the name is locked until minute 50.
        if (info.count >= kFailuresToLock && now - info.firstTry <= kWindow) info.lockedUntil = now + kLockLength;
    }
    sweep(now);
}

void LoginAttempts::sweep(std::chrono::system_clock::time_point now) {
    // Drops every entry whose first failure is more than kWindow old, even the one just counted.
    // Its next failure then starts again at 1.
    std::erase_if(entries_, [&](const auto& item) { return now - item.second.firstTry > kWindow; });
}

// Returns a copy, so callers can read it after the shared lock is released.
std::optional<LoginAttempts::AttemptInfo> LoginAttempts::entry(const std::string& username) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(username);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

LoginAttempts& loginAttempts() {
    // A function-local static is initialised once, even when several threads call this at the same
    // time.
    static LoginAttempts table;
    return table;
}

}  // namespace mes::auth
