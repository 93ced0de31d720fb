#pragma once
// MedleyView — the banner view that rotates ads from the mediation networks.
// This is the part its adapters talk to: the flag that an ad's full-screen
// screen is up, and the calls through which an adapter reports the outcome of
// its request. Main thread only. Adapters hold the view weakly, so a report
// to a gone view does nothing.

#include "platform/core/Error.h"
#include "platform/core/Object.h"

#include <optional>

class MedleyAdNetworkAdapter;

class MedleyView : public platform::Object {
public:
    bool showingModalView() const { return showingModalView_; }
    void setShowingModalView(bool showing) { showingModalView_ = showing; }

    // No banner will come from the adapter's request; the error is an
    // MedleyError, the network's own error, or none.
    virtual void adapter_didFailAd(MedleyAdNetworkAdapter& adapter, std::optional<platform::Error> error);
    // The adapter filled its request without producing a banner view.
    virtual void adapterDidFinishAdRequest(MedleyAdNetworkAdapter& adapter);

private:
    bool showingModalView_ = false;
};
