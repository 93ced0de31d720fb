/*
 * Parses the serve-ads options, then runs AdService on a second thread while the calling thread
 * blocks in StopSignals::wait until a stop signal arrives or the server ends by itself. run reads
 * the configuration file and the ad library before binding, so bad input fails before any port is
 * taken. It copies the ad names and count before moving the library into the service. After wait
 * returns it stops the service and joins the thread before reading the closing counts.
 */
#include "app/ServeAdsCommand.h"

#include "app/serveads/AdService.h"
#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <thread>

namespace {

// The signals that stop the service. Whichever thread the system hands one
// to (libraries may have started threads of their own before the service
// could block anything), its handler writes to a pipe that wait() reads.
class StopSignals {
public:
    StopSignals() {
        // If the pipe cannot be made, both ends stay -1, so handle finds no write end and writes
        // nothing.
        if (::pipe2(pipe_, O_CLOEXEC) != 0)
            pipe_[0] = pipe_[1] = -1;
        // A signal handler can reach only static state, so the write end is published through the
        // shared atomic before any handler is installed.
        writeEnd().store(pipe_[1]);
        struct sigaction action {};
        action.sa_handler = &StopSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(signals); ++i)
            sigaction(signals[i], &action, &previous_[i]);
    }
    // The previous handlers are put back before the shared write end is cleared and the pipe
    // closed, so no handler of this class stays installed to write into it.
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(signals); ++i)
            sigaction(signals[i], &previous_[i], nullptr);
        writeEnd().store(-1);
        for (int end : pipe_) {
            if (end >= 0)
                ::close(end);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Returns once a stop signal came, or wake() was called.
    void wait() const {
        char byte = 0;
        // One byte, from the handler or from wake(), ends the wait; a read interrupted by a signal
        // is retried.
        while (::read(pipe_[0], &byte, 1) < 0 && errno == EINTR) {}
    }
    // Runs the same code as a signal, writing one byte so that wait returns.
    void wake() const { handle(0); }

private:
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};

    // One write end, shared by every instance and by the handler, starting at -1.
    static std::atomic<int>& writeEnd() {
        static std::atomic<int> end {-1};
        return end;
    }
    static void handle(int) {
        // write may change errno under the code the signal interrupted, so errno is saved and
        // restored; the write's result is dropped because a handler can do nothing with it.
        int savedErrno = errno;
        int end = writeEnd().load();
        char byte = 1;
        if (end >= 0 && ::write(end, &byte, 1) < 0) {}
        errno = savedErrno;
    }

    int pipe_[2] = {-1, -1};
    struct sigaction previous_[std::size(signals)] {};
};

// The whole text must be consumed and the value must lie within 0 to 65535: "8080" gives 8080,
// while "80x", "", "-1" and "65536" give nullopt.
std::optional<int> parsePort(std::string_view text) {
    int port = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

// Each of the four options takes the next argument as its value, whatever it looks like, so
// "--config --ads" sets configPath to "--ads". A repeated option keeps its last value. Only
// --config and --ads are required.
std::variant<ServeAdsCommand::Options, std::string> ServeAdsCommand::parse(
    std::span<const std::string_view> arguments) {
    Options options;
    bool haveConfig = false;
    bool haveAds = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument != "--config" && argument != "--ads" && argument != "--port" && argument != "--host")
            return argument.starts_with("-") ? "unknown option " + std::string(argument)
                                             : "unexpected argument '" + std::string(argument) + "'";
        if (i + 1 >= arguments.size())
            return std::string(argument) + " needs a value";
        std::string value(arguments[++i]);
        if (argument == "--config") {
            options.configPath = value;
            haveConfig = true;
        } else if (argument == "--ads") {
            options.adsPath = value;
            haveAds = true;
        } else if (argument == "--host") {
            if (value.empty())
                return std::string("--host needs an address");
            options.host = value;
        } else if (auto port = parsePort(value)) {
            options.port = *port;
        } else {
            return "--port needs a port number from 0 to 65535, not '" + value + "'";
        }
    }
    if (!haveConfig)
        return std::string("--config FILE is required");
    if (!haveAds)
        return std::string("--ads DIR is required");
    return options;
}

int ServeAdsCommand::run(const Options& options, std::ostream& out, std::ostream& err) {
    // An unreadable configuration ends with Failed before anything is bound.
    auto configuration = platform::FileManager::defaultManager().contentsAtPath(options.configPath);
    if (configuration.isError()) {
        err << "tamberwhisk serve-ads: cannot read the configuration '" << options.configPath
            << "': " << configuration.error().localizedDescription() << '\n';
        return Failed;
    }
    auto ads = HouseAdLibrary::load(options.adsPath);
    if (ads.isError()) {
        err << "tamberwhisk serve-ads: " << ads.error().localizedDescription() << '\n';
        return Failed;
    }
    // Taken now because releaseValue below moves the library into the service; ads "a" and "b"
    // give "a, b".
    std::string names;
    for (std::size_t i = 0; i < ads.value().count(); ++i)
        names += (i ? ", " : "") + ads.value().name(i);
    auto count = ads.value().count();

    // The handlers go in before the server thread exists, and this object is destroyed only after
    // that thread has been joined.
    StopSignals signals;
    AdService service(configuration.releaseValue(), ads.releaseValue(), out);
    auto port = service.bind(options.host, options.port);
    if (port.isError()) {
        err << "tamberwhisk serve-ads: " << port.error().localizedDescription() << '\n';
        return CannotServe;
    }
    std::atomic<bool> stopping = false;
    // Starts true, so only a serve() that returns false makes the exit status CannotServe.
    std::atomic<bool> served = true;
    std::thread server([&] {
        served = service.serve();
        // The server ended on its own: wake the waiting thread.
        if (!stopping)
            signals.wake();
    });
    // The listening line waits until the service answers, so anyone watching for it can connect at
    // once.
    service.waitUntilServing();
    // An address containing a colon is bracketed for the URL, so "::1" prints as "[::1]". The port
    // shown is the one bind reported, not options.port.
    auto host = options.host.find(':') == std::string::npos ? options.host : "[" + options.host + "]";
    out << "serve-ads: listening on http://" << host << ':' << port.value() << "/ (configuration " << options.configPath
        << ", " << count << (count == 1 ? " ad: " : " ads: ") << names << ")" << std::endl;
    signals.wait();
    // Set before stop(), so the server thread does not call wake() once serve() returns after a
    // signal.
    stopping = true;
    service.stop();
    server.join();

    auto counts = service.counts();
    auto of = [&](AdService::Kind kind) { return counts[static_cast<std::size_t>(kind)]; };
    out << "serve-ads: stopped; answered " << of(AdService::Kind::Configuration) << " configuration, "
        << of(AdService::Kind::Ad) << " ad, " << of(AdService::Kind::File) << " file requests; recorded "
        << of(AdService::Kind::Impression) << " impression, " << of(AdService::Kind::Click) << " click, "
        << of(AdService::Kind::HouseAdClick) << " house-ad click pings; " << of(AdService::Kind::NotFound)
        << " not found" << std::endl;
    // The counts are still printed when the server failed; only the status reports it.
    if (!served) {
        err << "tamberwhisk serve-ads: the server stopped unexpectedly\n";
        return CannotServe;
    }
    return Stopped;
}

// "--help" or "-h" wins anywhere, even in a value position: "--config -h" prints the usage.
int ServeAdsCommand::main(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
    for (auto argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            out << Usage;
            return Stopped;
        }
    }
    auto parsed = parse(arguments);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        err << "tamberwhisk serve-ads: " << *problem << "\n\n" << Usage;
        return Failed;
    }
    return run(std::get<Options>(parsed), out, err);
}
