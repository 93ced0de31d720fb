#pragma once
// platform::CurlSession — one libcurl multi handle per run loop, driven by
// that loop: curl's sockets are watched as file-descriptor sources and its
// time-outs run as one-shot timers, so transfers progress on the loop's
// thread without any thread of their own. Internal to the URL loading system.
//
// A session keeps each added transfer alive until the transfer completes or
// is removed, and reports completion after curl has let go of the handle, so
// a transfer may add or remove handles from its completion. Transfer callbacks
// (header, write, progress) run inside curl: they must not call curl_multi_*
// functions or run anything that could; they only record and post.
//
// The session outlives its loop only until the next session is asked for; it
// then abandons its transfers (and does so at exit).

#include "platform/foundation/RunLoop.h"

#include <curl/curl.h>

#include <map>
#include <memory>

namespace platform {

class CurlTransfer {
public:
    virtual ~CurlTransfer() = default;
    // The transfer ended; its easy handle is no longer in the multi handle.
    virtual void curlTransferDidComplete(CURLcode result) = 0;
    // The session is going away (its loop is gone) with the transfer unfinished.
    virtual void curlTransferAbandoned() = 0;
};

class CurlSession : public std::enable_shared_from_this<CurlSession> {
public:
    // Initialises libcurl for the process; safe to call from any thread, any number of times.
    static void initializeLibrary();
    // The session of loop, created on first use. Any thread.
    static std::shared_ptr<CurlSession> forLoop(const std::shared_ptr<RunLoop>& loop);

    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // Starts transferring easy; false when curl refuses the handle.
    bool add(CURL* easy, std::shared_ptr<CurlTransfer> transfer);
    // Stops transferring easy without a completion report. Does nothing for a
    // handle that is not in the session.
    void remove(CURL* easy);

private:
    explicit CurlSession(std::weak_ptr<RunLoop> loop);

    static int socketCallback(CURL* easy, curl_socket_t socket, int what, void* session, void* socketData);
    static int timerCallback(CURLM* multi, long timeoutMilliseconds, void* session);

    void watchSocket(curl_socket_t socket, int what);
    void scheduleTimeout(long timeoutMilliseconds);
    void drive(curl_socket_t socket, int eventMask);
    void reportCompletions();
    void abandonTransfers();

    std::weak_ptr<RunLoop> loop_;
    CURLM* multi_;
    std::map<curl_socket_t, std::shared_ptr<FileDescriptorSource>> sources_;
    std::shared_ptr<Timer> timer_;
    std::map<CURL*, std::shared_ptr<CurlTransfer>> transfers_;
};

} // namespace platform
