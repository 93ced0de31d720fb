/*
 * Runs libcurl's multi interface on a run loop. forLoop finds or makes the session of a loop in a
 * locked registry and abandons, outside the lock, the sessions of loops that are gone. curl asks
 * the session through its socket and timer callbacks to watch sockets and set one timeout; loop
 * events call drive, which runs curl and then reports finished transfers. transfers_ owns each
 * transfer from add until completion, removal or abandonment.
 */
#include "platform/net/CurlSession.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct SessionEntry {
    std::weak_ptr<RunLoop> loop;
    std::shared_ptr<CurlSession> session;
};

// Compares control blocks, not pointers, so an entry is matched to its loop by ownership; after
// the loop dies its entry matches no live loop and is swept out.
bool sameOwner(const std::weak_ptr<RunLoop>& left, const std::shared_ptr<RunLoop>& right) {
    return !left.owner_before(right) && !right.owner_before(left);
}

class SessionRegistry {
public:
    static SessionRegistry& shared() {
        static SessionRegistry registry;
        return registry;
    }

    // The sessions of loops that are gone leave the registry here; the caller
    // destroys them outside the lock (which abandons their transfers).
    std::shared_ptr<CurlSession> find(const std::shared_ptr<RunLoop>& loop,
        std::vector<std::shared_ptr<CurlSession>>& dropped,
        const std::function<std::shared_ptr<CurlSession>()>& create) {
        std::lock_guard lock(mutex_);
        // Expired entries are swept on every lookup; this sweep is the only place a dead loop's
        // session leaves the registry.
        std::erase_if(entries_, [&](SessionEntry& entry) {
            if (!entry.loop.expired())
                return false;
            dropped.push_back(std::move(entry.session));
            return true;
        });
        for (const auto& entry : entries_) {
            if (sameOwner(entry.loop, loop))
                return entry.session;
        }
        // create runs under the lock, so two threads asking for the same new loop get one session.
        auto session = create();
        entries_.push_back({loop, session});
        return session;
    }

private:
    std::mutex mutex_;
    std::vector<SessionEntry> entries_;
};

FileDescriptorEvents eventsFor(int what) {
    switch (what) {
    case CURL_POLL_IN:
        return FileDescriptorEvents::Read;
    case CURL_POLL_OUT:
        return FileDescriptorEvents::Write;
    case CURL_POLL_INOUT:
        return FileDescriptorEvents::Read | FileDescriptorEvents::Write;
    default:
        return FileDescriptorEvents::None;
    }
}

int eventMaskFor(FileDescriptorEvents events) {
    int mask = 0;
    if (hasAny(events, FileDescriptorEvents::Read))
        mask |= CURL_CSELECT_IN;
    if (hasAny(events, FileDescriptorEvents::Write))
        mask |= CURL_CSELECT_OUT;
    if (hasAny(events, FileDescriptorEvents::Error))
        mask |= CURL_CSELECT_ERR;
    return mask;
}

} // namespace

void CurlSession::initializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<CurlSession> CurlSession::forLoop(const std::shared_ptr<RunLoop>& loop) {
    initializeLibrary();
    std::vector<std::shared_ptr<CurlSession>> dropped;
    auto session = SessionRegistry::shared().find(
        loop, dropped, [&] { return std::shared_ptr<CurlSession>(new CurlSession(loop)); });
    // dropped outlives the lock, so abandoning transfers and destroying the sessions run unlocked;
    // a transfer's abandon handler may therefore call forLoop again without deadlock.
    for (auto& gone : dropped)
        gone->abandonTransfers();
    return session;
}

// The callbacks get the raw this pointer; they fire only from curl_multi calls made on this
// session, all of which happen before curl_multi_cleanup in the destructor.
CurlSession::CurlSession(std::weak_ptr<RunLoop> loop) : loop_(std::move(loop)), multi_(curl_multi_init()) {
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlSession::socketCallback);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlSession::timerCallback);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

// Transfers are abandoned first, while the multi handle can still remove their easy handles, then
// sources and the timer are stopped, and the multi handle is cleaned up last.
CurlSession::~CurlSession() {
    abandonTransfers();
    for (auto& [socket, source] : sources_)
        source->cancel();
    if (timer_)
        timer_->invalidate();
    curl_multi_cleanup(multi_);
}

bool CurlSession::add(CURL* easy, std::shared_ptr<CurlTransfer> transfer) {
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
        return false;
    transfers_[easy] = std::move(transfer);
    return true;
}

void CurlSession::remove(CURL* easy) {
    auto found = transfers_.find(easy);
    if (found == transfers_.end())
        return;
    // The transfer is moved into a local before erasing, so it is destroyed only after its handle
    // has left curl.
    auto transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, easy);
}

int CurlSession::socketCallback(CURL*, curl_socket_t socket, int what, void* session, void*) {
    static_cast<CurlSession*>(session)->watchSocket(socket, what);
    return 0;
}

int CurlSession::timerCallback(CURLM*, long timeoutMilliseconds, void* session) {
    static_cast<CurlSession*>(session)->scheduleTimeout(timeoutMilliseconds);
    return 0;
}

void CurlSession::watchSocket(curl_socket_t socket, int what) {
    auto events = eventsFor(what);
    auto found = sources_.find(socket);
    // None stands for CURL_POLL_REMOVE or any unknown value: the socket's source is cancelled and
    // forgotten.
    if (events == FileDescriptorEvents::None) {
        if (found != sources_.end()) {
            found->second->cancel();
            sources_.erase(found);
        }
        return;
    }
    if (found != sources_.end()) {
        found->second->setEvents(events);
        return;
    }
    auto loop = loop_.lock();
    // Without a live loop the socket is not watched, so the transfer makes no progress.
    if (!loop)
        return;
    std::weak_ptr<CurlSession> weakSelf = weak_from_this();
    // The source holds the session weakly, so a watched socket does not keep the session alive.
    sources_[socket] = loop->watch(socket, events, [weakSelf, socket](FileDescriptorEvents ready) {
        if (auto self = weakSelf.lock())
            self->drive(socket, eventMaskFor(ready));
    });
}

void CurlSession::scheduleTimeout(long timeoutMilliseconds) {
    // curl wants a single timer: each call replaces the previous one, a negative value only
    // deletes it, and 0 fires on the loop's next turn.
    if (timer_)
        timer_->invalidate();
    timer_ = nullptr;
    auto loop = loop_.lock();
    if (timeoutMilliseconds < 0 || !loop)
        return;
    std::weak_ptr<CurlSession> weakSelf = weak_from_this();
    timer_ = loop->startOneShot(std::chrono::milliseconds(timeoutMilliseconds), [weakSelf] {
        if (auto self = weakSelf.lock())
            self->drive(CURL_SOCKET_TIMEOUT, 0);
    });
}

void CurlSession::drive(curl_socket_t socket, int eventMask) {
    // A completion handler may drop the last outside reference to the session; keepAlive keeps it
    // alive until drive returns.
    auto keepAlive = shared_from_this();
    int running = 0;
    curl_multi_socket_action(multi_, socket, eventMask, &running);
    reportCompletions();
}

void CurlSession::reportCompletions() {
    std::vector<std::pair<CURL*, CURLcode>> done;
    int queued = 0;
    // Messages are gathered before any handle is removed or any transfer is told, so the callbacks
    // never run while curl's message queue is being read.
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg == CURLMSG_DONE)
            done.emplace_back(message->easy_handle, message->data.result);
    }
    for (auto [easy, result] : done) {
        auto found = transfers_.find(easy);
        if (found == transfers_.end())
            continue;
        // The entry is erased and the handle removed before the callback, so the callback may add
        // or remove handles, this one included.
        auto transfer = std::move(found->second);
        transfers_.erase(found);
        curl_multi_remove_handle(multi_, easy);
        transfer->curlTransferDidComplete(result);
    }
}

void CurlSession::abandonTransfers() {
    // transfers_ is emptied up front, so a transfer that calls add or remove while handling its
    // abandonment sees the new, empty map.
    auto transfers = std::exchange(transfers_, {});
    for (auto& [easy, transfer] : transfers) {
        curl_multi_remove_handle(multi_, easy);
        transfer->curlTransferAbandoned();
    }
}

} // namespace platform
