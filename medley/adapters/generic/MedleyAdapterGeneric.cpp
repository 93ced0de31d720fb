/*
 * Hands each ad request to the application's delegate and reports it finished, or reports it
 * failed when the delegate lacks that hook.
 */
#include "medley/adapters/generic/MedleyAdapterGeneric.h"

#include "medley/internal/MedleyLog.h"

MedleyAdapterGeneric::~MedleyAdapterGeneric() { stopBeingDelegate(); }

void MedleyAdapterGeneric::getAd() {
    // The delegate may drop the rotation view, and with it this adapter.
    auto self = shared_from_this();
    auto view = medleyView();
    if (!view)
        return;
    auto delegate = medleyDelegate();
    if (delegate && delegate->respondsToMedleyReceivedRequestForDeveloperToFufill()) {
        delegate->medleyReceivedRequestForDeveloperToFufill(*view);
        // The request counts as finished as soon as the delegate's call returns, whatever the
        // delegate then shows.
        view->adapterDidFinishAdRequest(*this);
        return;
    }
    medley::mediationLog().write(
        platform::LogLevel::Warning, "Delegate does not implement medleyReceivedRequestForDeveloperToFufill");
    view->adapter_didFailAd(*this, std::nullopt);
}

void MedleyAdapterGeneric::stopBeingDelegate() {}
