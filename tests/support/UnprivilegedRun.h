#pragma once
// Runs part of a test as an unprivileged user, so that a test of permission
// checks means the same when the suite runs as root (as CI does).
//
// work runs in a forked child process and its numbers come back through a
// pipe; assertions belong in the parent. As root, the folder is first handed
// (with everything in it) to the user nobody (uid and gid 65534), and the
// child drops its groups and becomes that user; as any other user, the child
// keeps the user's identity. The child must be able to read, write and enter
// the folder, or the run fails instead of reporting denials that would prove
// nothing. Fails, too, when the child cannot change identity or does not
// finish normally. Call it while the process has no other threads.

#include "platform/core/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tw::test {

inline constexpr unsigned UnprivilegedUserID = 65534;

platform::ErrorOr<std::vector<std::int64_t>> runAsUnprivilegedUser(
    const std::string& folder, const std::function<std::vector<std::int64_t>()>& work);

} // namespace tw::test
