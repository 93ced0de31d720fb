/*
 * Runs a test's work in a forked child and brings back the numbers it returns. As root, the folder
 * is first handed to the unprivileged user and the child drops to that identity before checking
 * that it can reach the folder. The child writes its numbers as raw 64-bit values into a pipe, and
 * the parent rebuilds them after the child closes its end. The parent then turns the child's exit
 * status into the result, using the exit codes defined here to tell the failures apart.
 */
#include "tests/support/UnprivilegedRun.h"

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tw::test {

namespace {

constexpr std::string_view ErrorDomain = "UnprivilegedRun";

// Exit statuses of the child other than success.
enum ChildFailure { CannotChangeIdentity = 101, CannotReachFolder = 102, CannotReport = 103 };

platform::Error failure(std::string description) {
    return platform::Error::withDescription(std::string(ErrorDomain), 1, std::move(description));
}

// Changes the owner of the folder and then of every entry below it, stopping at the first failure.
// lchown changes links themselves and never their targets.
bool handOver(const std::string& folder) {
    if (::lchown(folder.c_str(), UnprivilegedUserID, UnprivilegedUserID) != 0)
        return false;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (::lchown(it->path().c_str(), UnprivilegedUserID, UnprivilegedUserID) != 0)
            return false;
    }
    // An iteration error that ended the loop early counts as a failure too.
    return !error;
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Loops because a pipe write can take fewer bytes than asked; a write interrupted by a
        // signal is retried, and any other error or zero return gives up.
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

[[noreturn]] void runChild(
    bool dropPrivileges, const std::string& folder, const std::function<std::vector<std::int64_t>()>& work, int out) {
    // The order matters: supplementary groups and the group must be changed while the process is
    // still root, because after setuid it no longer may.
    if (dropPrivileges
        && (::setgroups(0, nullptr) != 0 || ::setgid(UnprivilegedUserID) != 0 || ::setuid(UnprivilegedUserID) != 0))
        ::_exit(CannotChangeIdentity);
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0)
        ::_exit(CannotReachFolder);
    // _exit ends the child without running destructors or exit handlers copied from the parent.
    std::vector<std::int64_t> numbers = work();
    bool reported = writeAll(out, numbers.data(), numbers.size() * sizeof(std::int64_t));
    ::_exit(reported ? 0 : CannotReport);
}

} // namespace

platform::ErrorOr<std::vector<std::int64_t>> runAsUnprivilegedUser(
    const std::string& folder, const std::function<std::vector<std::int64_t>()>& work) {
    const bool root = ::geteuid() == 0;
    if (root && !handOver(folder))
        return failure("cannot hand " + folder + " to the unprivileged user");
    int pipe[2];
    if (::pipe(pipe) != 0)
        return failure("no pipe");
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return failure("cannot fork");
    }
    if (child == 0) {
        ::close(pipe[0]);
        // runChild never returns, so the child does not go on into the parent's code below.
        runChild(root, folder, work, pipe[1]);
    }
    ::close(pipe[1]);
    std::vector<std::int64_t> numbers;
    std::int64_t number = 0;
    std::size_t filled = 0;
    for (;;) {
        // Reads may split a number. With 8-byte values, a read of 5 bytes and then one of 3 fill
        // number before it is pushed, and filled goes back to 0. Bytes left over at end of file
        // are dropped.
        ssize_t got = ::read(pipe[0], reinterpret_cast<char*>(&number) + filled, sizeof number - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
        if (filled == sizeof number) {
            numbers.push_back(number);
            filled = 0;
        }
    }
    ::close(pipe[0]);
    int status = 0;
    // Retries the wait when a signal interrupts it, so that the child is always reaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status))
        return failure("the unprivileged child did not finish normally");
    switch (WEXITSTATUS(status)) {
    case 0:
        return numbers;
    case CannotChangeIdentity:
        return failure("the child cannot become the unprivileged user");
    case CannotReachFolder:
        return failure("the unprivileged user cannot read, write and enter " + folder);
    default:
        return failure("the unprivileged child failed with status " + std::to_string(WEXITSTATUS(status)));
    }
}

} // namespace tw::test
