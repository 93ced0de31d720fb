// Hands the page's console output and its uncaught errors to the app's
// system log, in the lines the headless engine writes for them.
(function () {
    var handlers = window.webkit && window.webkit.messageHandlers;
    var channel = handlers && handlers.tamberwhiskLog;
    if (!channel)
        return;
    function describe(value) {
        if (value !== null && typeof value === 'object') {
            try {
                var json = JSON.stringify(value);
                if (json !== undefined)
                    return json;
            } catch (error) {
            }
        }
        return String(value);
    }
    ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
        console[level] = function () {
            var line = 'console.' + level + ':';
            for (var i = 0; i < arguments.length; ++i)
                line += ' ' + describe(arguments[i]);
            channel.postMessage(line);
        };
    });
    window.addEventListener('error', function (event) {
        var message = event.error !== undefined && event.error !== null ? String(event.error) : event.message;
        if (event.filename)
            channel.postMessage('JavaScript error at ' + event.filename + ':' + event.lineno + ': ' + message);
        else
            channel.postMessage('JavaScript error: ' + message);
    });
})();
