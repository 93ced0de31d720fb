/*
 * Keeps one process-wide session behind one mutex and appends each logged event as a JSON line to
 * the session's file. startSession replaces any session with a fresh one that has a new UUID and a
 * path under the current app container, if there is one. logEvent holds the lock for the whole
 * write, so lines from different threads do not interleave, and without a session or path it does
 * nothing. The accessors copy fields under the same lock, and endSession clears the session.
 */
#include "analytics/FlurryAnalytics.h"

#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/foundation/AppContainer.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"
#include "json/JSONCoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {

struct Session {
    std::string apiKey;
    std::string identifier;
    std::optional<std::string> eventsFilePath;
};

// A function-local static, built on first use, so static initialisation order cannot leave it
// unmade.
std::mutex& sessionMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<Session>& currentSession() {
    static std::optional<Session> session;
    return session;
}

// Creates the folder before each open. O_APPEND puts every write at the end of the file. The loop
// resumes partial writes and retries EINTR, and a write of zero bytes counts as EIO. A close error
// is reported only when no write failed, so the first cause is kept.
std::optional<platform::Error> appendLine(const std::string& path, const std::string& line) {
    auto& files = platform::FileManager::defaultManager();
    std::string folder = path.substr(0, path.rfind('/'));
    if (auto made = files.createDirectoryAtPath(folder, true); made.isError())
        return made.releaseError();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return platform::Error::fromErrno(errno, "open", path);
    std::size_t written = 0;
    std::optional<platform::Error> failure;
    while (written < line.size()) {
        ssize_t count = ::write(fd, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            failure = platform::Error::fromErrno(count < 0 ? errno : EIO, "write", path);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (::close(fd) != 0 && !failure)
        failure = platform::Error::fromErrno(errno, "close", path);
    return failure;
}

} // namespace

void FlurryAnalytics::startSession(std::string_view apiKey) {
    // Built before the lock is taken. Without a current container the path stays empty, and
    // logEvent records nothing until the next startSession.
    Session session {std::string(apiKey), platform::UUID::generateString(), std::nullopt};
    if (auto container = platform::AppContainer::current())
        session.eventsFilePath
            = container->libraryDirectory() + "/" + std::string(EventsFolder) + "/" + std::string(EventsFileName);
    std::scoped_lock lock(sessionMutex());
    currentSession() = std::move(session);
}

void FlurryAnalytics::logEvent(std::string_view eventName) {
    std::scoped_lock lock(sessionMutex());
    const auto& session = currentSession();
    if (!session || !session->eventsFilePath)
        return;
    // The time comes from the main loop's clock, whichever thread logs.
    platform::Dictionary event {
        {"time", platform::millisecondsSince1970(platform::RunLoop::main()->clock())},
        {"session", session->identifier},
        {"name", std::string(eventName)},
    };
    // The newline ends each record, so the file holds one event per line.
    std::string line = json::JSONString(platform::Value(std::move(event))) + "\n";
    // A failed event is logged and dropped, with no retry.
    if (auto failure = appendLine(*session->eventsFilePath, line))
        platform::log("FlurryAnalytics: event not recorded: %@", failure->localizedDescription());
}

std::optional<std::string> FlurryAnalytics::apiKey() {
    std::scoped_lock lock(sessionMutex());
    return currentSession() ? std::optional(currentSession()->apiKey) : std::nullopt;
}

std::optional<std::string> FlurryAnalytics::sessionIdentifier() {
    std::scoped_lock lock(sessionMutex());
    return currentSession() ? std::optional(currentSession()->identifier) : std::nullopt;
}

std::optional<std::string> FlurryAnalytics::eventsFilePath() {
    std::scoped_lock lock(sessionMutex());
    return currentSession() ? currentSession()->eventsFilePath : std::nullopt;
}

void FlurryAnalytics::endSession() {
    std::scoped_lock lock(sessionMutex());
    // After this, logEvent does nothing until startSession runs again.
    currentSession().reset();
}
