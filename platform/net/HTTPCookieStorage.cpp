/*
 * Keeps the process's cookies in a libcurl share object that holds the cookie engine, locked by
 * one mutex per kind of shared data. A private easy handle attached to the share reads the jar as
 * Netscape-format lines and edits it; cookieFromLine and lineFromCookie convert between those
 * lines and HTTPCookie. Each load's easy handle either joins the share, so response cookies land
 * in the common jar, or gets a private copy of the current lines, depending on the accept policy
 * and the first-party check.
 */
#include "platform/net/HTTPCookieStorage.h"

#include "platform/core/ASCIICase.h"
#include "platform/net/CurlSession.h"
#include "platform/net/URLRequest.h"

#include <curl/curl.h>

#include <charconv>
#include <cmath>

namespace platform {

namespace {

using ShareLocks = std::array<std::mutex, 16>;
// lockShare and unlockShare index the mutex array with curl_lock_data, so every value curl can
// pass must fit in the 16 slots.
static_assert(CURL_LOCK_DATA_LAST <= 16);

void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* locks) {
    (*static_cast<ShareLocks*>(locks))[data].lock();
}

void unlockShare(CURL*, curl_lock_data data, void* locks) { (*static_cast<ShareLocks*>(locks))[data].unlock(); }

// True only when host ends with "." plus domain. Example: "a.example.com" against "example.com"
// has a '.' at index 1, so it is true; "badexample.com" has a 'd' at index 2, so it is false.
// Equal strings are false because the size must be strictly greater.
bool isSubdomain(const std::string& host, const std::string& domain) {
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool isFirstParty(const URLRequest& request) {
    const auto& mainDocument = request.mainDocumentURL();
    if (!mainDocument)
        return true;
    auto host = asciiLowercased(request.URL().host());
    auto mainHost = asciiLowercased(mainDocument->host());
    // Hosts are lowercased first. A match in either direction counts, so a request to the parent
    // domain of the main document is first-party too.
    return host == mainHost || isSubdomain(host, mainHost) || isSubdomain(mainHost, host);
}

constexpr std::string_view HTTPOnlyPrefix = "#HttpOnly_";

// libcurl's cookie line: domain, subdomains TRUE/FALSE, path, secure
// TRUE/FALSE, expiry (seconds since 1970, 0 for a session cookie), name, value;
// separated by tabs.
std::optional<HTTPCookie> cookieFromLine(std::string_view line) {
    std::vector<std::string_view> fields;
    // Only the first six fields are split at tabs; everything after the sixth tab becomes the
    // value, tabs included. A line with fewer than six tabs is not a cookie.
    while (fields.size() < 6) {
        auto tab = line.find('\t');
        if (tab == std::string_view::npos)
            return std::nullopt;
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);

    HTTPCookie cookie;
    std::string_view domain = fields[0];
    if (domain.starts_with(HTTPOnlyPrefix)) {
        cookie.isHTTPOnly = true;
        domain.remove_prefix(HTTPOnlyPrefix.size());
    }
    // With the subdomain flag TRUE, a leading dot is added to the domain if it has none. This is
    // the same dot lineFromCookie reads back to set the flag.
    if (fields[1] == "TRUE" && !domain.starts_with('.'))
        cookie.domain.push_back('.');
    cookie.domain.append(domain);
    cookie.path = std::string(fields[2]);
    cookie.isSecure = fields[3] == "TRUE";
    long long expiry = 0;
    // If the expiry does not parse, it stays 0 and the cookie comes back as a session cookie.
    std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), expiry);
    if (expiry > 0)
        cookie.expiresDate = Date {static_cast<double>(expiry)};
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    return cookie;
}

bool fitsInLine(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

std::optional<std::string> lineFromCookie(const HTTPCookie& cookie) {
    for (const auto* text : {&cookie.name, &cookie.value, &cookie.domain, &cookie.path}) {
        if (!fitsInLine(*text))
            return std::nullopt;
    }
    // curl's line format has no way to express these texts, so the cookie is dropped instead of
    // being stored in a form that reads back differently.
    if (cookie.name.empty() || cookie.domain.empty())
        return std::nullopt;
    // Fractional seconds are rounded up. A dated cookie at or before 1970 becomes 1 rather than 0,
    // because 0 would make it a session cookie; 1 makes it already expired.
    long long expiry = cookie.expiresDate ? static_cast<long long>(std::ceil(cookie.expiresDate->secondsSince1970)) : 0;
    if (cookie.expiresDate && expiry <= 0)
        expiry = 1;
    std::string line;
    if (cookie.isHTTPOnly)
        line += HTTPOnlyPrefix;
    line += cookie.domain;
    line += cookie.domain.starts_with('.') ? "\tTRUE\t" : "\tFALSE\t";
    line += cookie.path.empty() ? "/" : cookie.path;
    line += cookie.isSecure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(expiry);
    line += '\t' + cookie.name + '\t' + cookie.value;
    return line;
}

} // namespace

HTTPCookieStorage& HTTPCookieStorage::sharedHTTPCookieStorage() {
    // Allocated on first use and never deleted.
    static auto* storage = new HTTPCookieStorage();
    return *storage;
}

HTTPCookieStorage::HTTPCookieStorage() {
    CurlSession::initializeLibrary();
    share_ = curl_share_init();
    // The lock callbacks get the address of shareLocks_ as their user data, so the mutex array has
    // to stay at that address for as long as the share exists.
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &lockShare);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &unlockShare);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, &shareLocks_);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    jarHandle_ = curl_easy_init();
    curl_easy_setopt(jarHandle_, CURLOPT_SHARE, share_);
    // An empty cookie file name turns on the handle's cookie engine without reading any file.
    curl_easy_setopt(jarHandle_, CURLOPT_COOKIEFILE, "");
}

std::vector<std::string> HTTPCookieStorage::cookieLines() const {
    std::vector<std::string> lines;
    curl_slist* list = nullptr;
    {
        std::lock_guard lock(jarHandleMutex_);
        // Only the getinfo call runs under the mutex; the returned list belongs to this call and
        // is freed below.
        curl_easy_getinfo(jarHandle_, CURLINFO_COOKIELIST, &list);
    }
    for (auto* item = list; item; item = item->next)
        lines.emplace_back(item->data);
    curl_slist_free_all(list);
    return lines;
}

void HTTPCookieStorage::addCookieLine(const std::string& line) {
    std::lock_guard lock(jarHandleMutex_);
    // Sets one cookie line, or the "ALL" command from deleteAllCookies that erases the jar.
    curl_easy_setopt(jarHandle_, CURLOPT_COOKIELIST, line.c_str());
}

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
    std::vector<HTTPCookie> cookies;
    for (const auto& line : cookieLines()) {
        // Lines that do not parse are skipped, so a cookie curl stores in an unexpected form is
        // just left out.
        if (auto cookie = cookieFromLine(line))
            cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
    if (auto line = lineFromCookie(cookie))
        addCookieLine(*line);
}

void HTTPCookieStorage::deleteAllCookies() { addCookieLine("ALL"); }

void HTTPCookieStorage::attachToTransfer(void* easyHandle, const URLRequest& request) const {
    auto policy = cookieAcceptPolicy();
    // Never always lands in the copy branch, so stored cookies are still sent.
    bool accepts = policy == HTTPCookieAcceptPolicy::Always
        || (policy == HTTPCookieAcceptPolicy::OnlyFromMainDocumentDomain && isFirstParty(request));
    if (accepts) {
        curl_easy_setopt(easyHandle, CURLOPT_SHARE, share_);
        curl_easy_setopt(easyHandle, CURLOPT_COOKIEFILE, "");
        return;
    }
    // The handle is not joined to the share, so each line fills a jar of its own. Cookies the
    // response sets stay in that jar and are lost with the handle.
    for (const auto& line : cookieLines())
        curl_easy_setopt(easyHandle, CURLOPT_COOKIELIST, line.c_str());
}

} // namespace platform
