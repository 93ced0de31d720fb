/*
 * Runs a delegate operation named by the network entry's key instead of loading a banner.
 * operationNameOfKey pulls the name out of the key, and getAd looks up both forms of that name in
 * the delegate's operation table. It then reports the request to the rotation view as finished or
 * failed.
 */
#include "medley/adapters/event/MedleyAdapterEvent.h"

#include "medley/internal/MedleyLog.h"
#include "platform/core/Format.h"

MedleyAdapterEvent::~MedleyAdapterEvent() { stopBeingDelegate(); }

std::optional<std::string> MedleyAdapterEvent::operationNameOfKey(std::string_view key) {
    // The name is the text after the first separator, up to the next one or the end:
    // "a|;|show|;|x" and "a|;|show" both give "show", and "a|;|" gives an empty name.
    auto first = key.find(KeySeparator);
    if (first == std::string_view::npos)
        return std::nullopt;
    auto rest = key.substr(first + KeySeparator.size());
    return std::string(rest.substr(0, rest.find(KeySeparator)));
}

void MedleyAdapterEvent::getAd() {
    // The delegate's operation may drop the rotation view, and with it this adapter.
    auto self = shared_from_this();
    auto view = medleyView();
    if (!view)
        return;
    auto pubId = networkConfig() ? networkConfig()->pubId() : std::nullopt;
    const std::string* key = pubId ? pubId->text() : nullptr;
    auto name = key ? operationNameOfKey(*key) : std::nullopt;
    auto delegate = medleyDelegate();
    if (name && delegate) {
        const auto& operations = delegate->medleyEventOperations();
        std::string withArgument = platform::format("%@:", *name);
        // The plain name is tried first. The form ending in ":" is tried only when the plain one
        // is not listed.
        if (operations.perform(*name, *delegate, *view) || operations.perform(withArgument, *delegate, *view)) {
            view->adapterDidFinishAdRequest(*this);
            return;
        }
    }
    // A key without the separator names no operation; it is logged as the absent name.
    std::string shown = name.value_or("(null)");
    medley::mediationLog().write(platform::LogLevel::Warning, "Delegate does not implement function %@ nor %@", shown,
        platform::format("%@:", shown));
    view->adapter_didFailAd(*this, std::nullopt);
}

// There is no banner or other object to detach from.
void MedleyAdapterEvent::stopBeingDelegate() {}
