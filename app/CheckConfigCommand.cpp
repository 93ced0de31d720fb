/*
 * Runs check-config: reads the file, registers the built-in adapters, parses the bytes into a
 * fresh MedleyConfig made with a null second argument, and prints what it holds. While parsing, a
 * scoped sink sends the shared system log to out, and the previous sink is put back when the scope
 * closes, so the parse's log lines come before the summary. An unreadable file is reported on err
 * with Unreadable; a failed parse prints its error code and returns ParseFailed.
 */
#include "app/CheckConfigCommand.h"

#include "medley/adapters/MedleyBuiltInAdapters.h"
#include "medley/internal/MedleyConfig.h"
#include "platform/core/Log.h"
#include "platform/foundation/FileManager.h"

namespace {

// Puts the system log into a stream while alive.
class LogToStream final : public platform::LogSink {
public:
    explicit LogToStream(std::ostream& out) : out_(out) {}
    void writeLine(std::string_view line) override { out_ << line << '\n'; }

private:
    std::ostream& out_;
};

// Swaps the shared log's sink on construction and puts back the returned previous sink on
// destruction. It cannot be copied, so the restore happens once per swap.
class ScopedLogSink {
public:
    explicit ScopedLogSink(std::shared_ptr<platform::LogSink> sink) :
        previous_(platform::SystemLog::shared().setSink(std::move(sink))) {}
    ~ScopedLogSink() { platform::SystemLog::shared().setSink(previous_); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    std::shared_ptr<platform::LogSink> previous_;
};

} // namespace

int CheckConfigCommand::run(const std::string& path, std::ostream& out, std::ostream& err) {
    auto contents = platform::FileManager::defaultManager().contentsAtPath(path);
    if (contents.isError()) {
        err << "tamberwhisk check-config: cannot read '" << path << "': " << contents.error().localizedDescription()
            << '\n';
        return Unreadable;
    }

    // Registered before parsing, since network entries in the document are read against the
    // registered adapters.
    registerBuiltInAdapters();
    auto config = std::make_shared<MedleyConfig>(ApplicationKey, nullptr);
    // Holds an empty domain and code 0 until parseConfig_error fills it; it is read only when
    // parsing fails.
    platform::Error error("", 0);
    bool parsed;
    {
        ScopedLogSink logToOut(std::make_shared<LogToStream>(out));
        parsed = config->parseConfig_error(contents.value(), &error);
    }
    if (!parsed) {
        out << "error " << error.code() << ": " << error.localizedDescription() << '\n';
        return ParseFailed;
    }
    for (auto& entry : config->adNetworkConfigs())
        out << entry->description() << '\n';
    out << config->displaySettingsDescription() << '\n';
    out << "ads: " << (config->adsAreOff() ? "off" : "on") << '\n';
    out << "form: " << (config->legacy() ? "legacy" : "current") << '\n';
    return Parsed;
}
