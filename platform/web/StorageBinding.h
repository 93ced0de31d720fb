#pragma once
// The page's localStorage and sessionStorage: Storage objects over a
// StorageArea with getItem, setItem, removeItem, clear, key(n), length, and
// items as named properties (storage.name = value, delete storage.name,
// Object.keys(storage)); names of the Storage methods stay methods. Keys and
// values are stored as the texts String() gives. Going over the quota throws
// QuotaExceededError. A closed page's Storage objects hold nothing.

#include <JavaScriptCore/JavaScript.h>

#include <memory>

namespace platform {

class StorageArea;
class WebPage;

struct StorageBinding {
    static void install(WebPage& page);
};

} // namespace platform
