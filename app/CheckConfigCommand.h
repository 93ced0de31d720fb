#pragma once
// CheckConfigCommand — `tamberwhisk check-config FILE`, for app developers:
// reads FILE as a mediation configuration document for the application key
// "check", with the adapters this build registers at start-up, and prints what
// the mediation layer makes of it:
//   - every log line the parse writes, through the mediation log's level
//     filter exactly as in the app;
//   - on success, one line per network entry, the display settings, then
//     "ads: on" or "ads: off" and "form: current" or "form: legacy";
//   - on failure, "error CODE: DESCRIPTION".
// Everything goes to out, in that order; a file that cannot be read is
// reported on err. Main thread.

#include <ostream>
#include <string>

class CheckConfigCommand {
public:
    static constexpr const char* ApplicationKey = "check";

    enum ExitStatus : int { Parsed = 0, ParseFailed = 1, Unreadable = 2 };

    static int run(const std::string& path, std::ostream& out, std::ostream& err);
};
