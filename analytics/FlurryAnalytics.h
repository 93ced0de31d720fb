#pragma once
// FlurryAnalytics — the analytics SDK, as far as the app uses it: a session
// started once with the app's key, and named events recorded in it.
//
// Each event is appended at once as one JSON line to the events file,
//     <app container>/Library/Analytics/events.jsonl
//     {"time":1700000000000.0,"session":"<UUID>","name":"menu"}
// (time in milliseconds since 1970 on the main loop's clock; the session is
// a fresh UUID per startSession), written whole with one append and closed,
// so every event recorded survives a crash of the app. Events before the
// first session, and events while no app container is current, are not
// recorded. A line that cannot be written is reported in the system log.
// Nothing is uploaded: the collector is not reached from the simulated
// device, so the file is where the events end.
//
// Class operations only; any thread (one lock around the session).

#include <optional>
#include <string>
#include <string_view>

class FlurryAnalytics {
public:
    static constexpr std::string_view EventsFolder = "Analytics";
    static constexpr std::string_view EventsFileName = "events.jsonl";

    // Starts a new session for apiKey; later events belong to it.
    static void startSession(std::string_view apiKey);
    static void logEvent(std::string_view eventName);

    // The session's key and identifier; none before the first session.
    static std::optional<std::string> apiKey();
    static std::optional<std::string> sessionIdentifier();
    // Where the session's events go; none without a session or container.
    static std::optional<std::string> eventsFilePath();
    // Ends the session (a new process).
    static void endSession();
};
