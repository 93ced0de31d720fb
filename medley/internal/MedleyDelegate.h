#pragma once
// MedleyDelegate — the application's side of the mediation layer: the rotation
// view and the adapters ask it for settings and tell it what happened. Main
// thread only. The layer holds its delegate weakly: a gone delegate is asked
// nothing and answers none.
//
// Optional operations are virtual functions whose default body is the answer
// of a delegate that does not implement them: an empty optional, or nothing
// done. The mediation layer treats "not implemented" and "implemented but
// answered none" alike wherever it asks one of these, so no separate
// responds-to test is needed for them; an application overrides exactly the
// operations it implements.

#include "platform/core/Value.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Color.h"

#include <optional>
#include <string>

class MedleyDelegate {
public:
    virtual ~MedleyDelegate() = default;

    // Required: the application key whose configuration is used.
    virtual std::string medleyApplicationKey() = 0;

    // A URL whose path replaces the default configuration address.
    virtual std::optional<platform::URL> medleyConfigURL() { return std::nullopt; }

    // Full-screen screens opened by an ad (landing pages, in-app browsers).
    virtual void medleyWillPresentFullScreenModal() {}
    virtual void medleyDidDismissFullScreenModal() {}

    // Colours for the ads that the mediation layer draws itself.
    virtual std::optional<platform::Color> medleyAdBackgroundColor() { return std::nullopt; }
    virtual std::optional<platform::Color> medleyTextColor() { return std::nullopt; }
    virtual std::optional<platform::Color> medleySecondaryTextColor() { return std::nullopt; }
    virtual std::optional<platform::Color> backgroundColor() { return std::nullopt; }
    virtual std::optional<platform::Color> textColor() { return std::nullopt; }

    // Targeting values.
    virtual std::optional<platform::Date> dateOfBirth() { return std::nullopt; }
};
