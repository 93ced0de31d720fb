#pragma once
// platform::HTTPCookieStorage — the process's cookie store. HTTP loads that
// handle cookies (URLRequest::HTTPShouldHandleCookies, on by default) send
// the stored cookies that match their URL and, when the accept policy lets
// them, store the cookies of their responses. The jar is libcurl's cookie
// engine, shared by every load of the process; expiry follows the machine's
// real time. Nothing is kept across launches.
//
// Accept policies, decided per load when it starts:
//   Always                      every response may set cookies;
//   Never                       no response sets cookies (stored ones are still sent);
//   OnlyFromMainDocumentDomain  a response may set cookies when its host is the
//                               host of the request's main document, a
//                               subdomain of it, or a parent domain of it;
//                               loads without a main document count as
//                               first-party.
//
// Thread-safe: any thread may read or change the store.

#include "platform/core/Value.h"

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class URLRequest;

enum class HTTPCookieAcceptPolicy : int {
    Always = 0,
    Never = 1,
    OnlyFromMainDocumentDomain = 2,
};

struct HTTPCookie {
    std::string name;
    std::string value;
    // A leading "." also matches every subdomain.
    std::string domain;
    std::string path = "/";
    // None: a session cookie.
    std::optional<Date> expiresDate;
    bool isSecure = false;
    bool isHTTPOnly = false;

    bool operator==(const HTTPCookie&) const = default;
};

class HTTPCookieStorage {
public:
    static HTTPCookieStorage& sharedHTTPCookieStorage();

    HTTPCookieAcceptPolicy cookieAcceptPolicy() const { return policy_.load(); }
    void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) { policy_.store(policy); }

    std::vector<HTTPCookie> cookies() const;
    // Stores cookie, replacing one with the same name, domain and path.
    // Cookies whose texts hold tabs or line breaks are not stored.
    void setCookie(const HTTPCookie& cookie);
    void deleteAllCookies();

    HTTPCookieStorage(const HTTPCookieStorage&) = delete;
    HTTPCookieStorage& operator=(const HTTPCookieStorage&) = delete;

private:
    friend class HTTPURLProtocol;

    // The shared store lives until the process ends.
    HTTPCookieStorage();
    ~HTTPCookieStorage() = default;

    // Sets up cookie handling on a libcurl easy handle about to load request:
    // the shared jar when the policy accepts the response's cookies, else a
    // private copy of the stored cookies that dies with the handle.
    void attachToTransfer(void* easyHandle, const URLRequest& request) const;
    std::vector<std::string> cookieLines() const;
    void addCookieLine(const std::string& line);

    std::atomic<HTTPCookieAcceptPolicy> policy_ {HTTPCookieAcceptPolicy::Always};
    void* share_;
    // An easy handle on the shared jar, for reading and changing it here.
    void* jarHandle_;
    mutable std::mutex jarHandleMutex_;
    // One lock per kind of data libcurl shares, for its lock callbacks.
    std::array<std::mutex, 16> shareLocks_;
};

} // namespace platform
