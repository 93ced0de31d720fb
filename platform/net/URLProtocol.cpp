/*
 * Keeps the process-wide list of registered protocol classes and picks the class for a request:
 * registered classes first, newest first, then the built-in HTTP and file classes. The registry is
 * copy-on-write, so a lookup walks a snapshot taken under the lock while registration goes on
 * changing the list.
 */
#include "platform/net/URLProtocol.h"

#include "platform/net/FileURLProtocol.h"
#include "platform/net/HTTPURLProtocol.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

using ClassList = std::vector<std::shared_ptr<const URLProtocolClass>>;

// Readers take a snapshot and ask the classes outside the lock, so a class may
// itself take locks (or register classes) in canInitWithRequest.
class Registry {
public:
    static Registry& shared() {
        // Created once, on first use, and kept for the life of the process.
        static Registry registry;
        return registry;
    }

    std::shared_ptr<const ClassList> snapshot() const {
        std::lock_guard lock(mutex_);
        return classes_;
    }

    void add(std::shared_ptr<const URLProtocolClass> protocolClass) {
        std::lock_guard lock(mutex_);
        // The list is copied rather than changed in place, so any snapshot a reader holds stays as
        // it was.
        auto classes = std::make_shared<ClassList>(*classes_);
        // Inserting at the front makes the newest class the first one asked; registering the same
        // class twice lists it twice.
        classes->insert(classes->begin(), std::move(protocolClass));
        classes_ = std::move(classes);
    }

    void remove(const std::shared_ptr<const URLProtocolClass>& protocolClass) {
        std::lock_guard lock(mutex_);
        auto classes = std::make_shared<ClassList>(*classes_);
        // Matches by pointer, so the same shared_ptr that was registered must be passed; every
        // copy of it goes, and a class that is not listed leaves the list unchanged.
        std::erase(*classes, protocolClass);
        classes_ = std::move(classes);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ClassList> classes_ = std::make_shared<const ClassList>();
};

const ClassList& builtInClasses() {
    static const ClassList classes {
        std::make_shared<const URLProtocolClassOf<HTTPURLProtocol>>(),
        std::make_shared<const URLProtocolClassOf<FileURLProtocol>>(),
    };
    return classes;
}

} // namespace

URLProtocol::URLProtocol(URLRequest request, std::shared_ptr<URLProtocolClient> client, std::shared_ptr<RunLoop> loop) :
    request_(std::move(request)), client_(std::move(client)), loop_(std::move(loop)) {}

void URLProtocol::registerClass(std::shared_ptr<const URLProtocolClass> protocolClass) {
    // A null class is ignored.
    if (protocolClass)
        Registry::shared().add(std::move(protocolClass));
}

void URLProtocol::unregisterClass(const std::shared_ptr<const URLProtocolClass>& protocolClass) {
    Registry::shared().remove(protocolClass);
}

std::shared_ptr<const URLProtocolClass> URLProtocol::classForRequest(const URLRequest& request) {
    auto registered = Registry::shared().snapshot();
    for (const auto& protocolClass : *registered) {
        if (protocolClass->canInitWithRequest(request))
            return protocolClass;
    }
    // The built-ins come after every registered class, so a registered class can take over http,
    // https or file requests.
    for (const auto& protocolClass : builtInClasses()) {
        if (protocolClass->canInitWithRequest(request))
            return protocolClass;
    }
    // No class answers the request; the caller decides how the load fails.
    return nullptr;
}

} // namespace platform
