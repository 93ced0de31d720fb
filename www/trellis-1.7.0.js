// trellis-1.7.0.js — the page's half of the Tamberwhisk bridge.
//
// The page calls native plugins with trellis.exec(service, action, args,
// options, success, error), or with trellis.send(service, action, args,
// options) for plugins that take no callback. A command is queued as JSON
// text and the native side is signalled with a navigation of a hidden frame
// to a "trellis:" URL; the native side then drains the queue through the
// nativecomm module and answers through trellis.callbackSuccess /
// trellis.callbackError. The native side also calls the entry points below to
// hand over device information, raise document and window events, and say
// when it is ready.
//
// The signal cannot be lost: a frame's navigation is never merged with the
// page's own (a location change in the same turn would swallow a signal sent
// through the page's location), and a command queued outside a drain signals
// unless a signal of the same turn is still on its way, so commands left over
// by a signal lost anyway go with the next command's.
(function (global) {
    'use strict';

    if (global.trellis)
        return;

    var STATUS_NO_RESULT = 0;
    var STATUS_OK = 1;

    // Modules: define(id, factory), require(id). A factory runs once, on first require.
    var factories = {};
    var modules = {};

    function define(id, factory) {
        factories[id] = factory;
    }

    function require(id) {
        if (!(id in modules)) {
            if (!(id in factories))
                throw new Error('module ' + id + ' not found');
            var module = { exports: {} };
            modules[id] = module.exports;
            factories[id](require, module.exports, module);
            modules[id] = module.exports;
        }
        return modules[id];
    }

    function reportError(where, error) {
        if (global.console && console.error)
            console.error('trellis: ' + where + ': ' + (error && error.message ? error.message : error));
    }

    var SIGNAL_URL = 'trellis://ready';

    var queue = [];
    var callbacks = {};
    var nextCallbackNumber = 0;
    var signalFrame = null;
    // A signal was sent this turn and the native side has not fetched since.
    var signalPending = false;
    var nativeSetTimeout = global.setTimeout;

    function signalNative() {
        if (signalPending)
            return;
        signalPending = true;
        // From the next turn on a command still queued signals again: the
        // signal may have been lost.
        nativeSetTimeout.call(global, function () { signalPending = false; }, 0);
        var parent = document.body || document.documentElement;
        if (!parent) {
            global.location.href = SIGNAL_URL;
            return;
        }
        // The page may have taken the frame out of its document (innerHTML).
        if (!signalFrame || !parent.contains(signalFrame)) {
            signalFrame = document.createElement('iframe');
            signalFrame.style.display = 'none';
            parent.appendChild(signalFrame);
        }
        signalFrame.src = SIGNAL_URL;
    }

    function enqueue(command) {
        queue.push(JSON.stringify(command));
        if (!trellis.commandQueueFlushing)
            signalNative();
    }

    var trellis = {
        version: '1.7.0',
        define: define,
        require: require,
        // True exactly while the native side drains the queue; commands queued
        // meanwhile are fetched by the drain's next round, so no signal is needed.
        commandQueueFlushing: false,

        exec: function (service, action, args, options, success, error) {
            var callbackId = service + (nextCallbackNumber++);
            if (typeof success === 'function' || typeof error === 'function')
                callbacks[callbackId] = { success: success, error: error };
            enqueue({
                className: service,
                methodName: action,
                arguments: [callbackId].concat(args || []),
                options: options || {}
            });
            return callbackId;
        },

        // Queues a command whose arguments are exactly args, with no callback
        // identifier in front: for plugins that read their arguments from
        // index 0 and never answer through callbacks (game service, sounds).
        send: function (service, action, args, options) {
            enqueue({
                className: service,
                methodName: action,
                arguments: (args || []).slice(),
                options: options || {}
            });
        },

        callbackSuccess: function (callbackId, result) {
            deliver(callbackId, result, 'success');
        },

        callbackError: function (callbackId, result) {
            deliver(callbackId, result, 'error');
        },

        fireDocumentEvent: function (type, data) {
            document.dispatchEvent(makeEvent(type, data));
        },

        fireWindowEvent: function (type, data) {
            global.dispatchEvent(makeEvent(type, data));
        }
    };

    function deliver(callbackId, result, kind) {
        var entry = callbacks[callbackId];
        if (!entry)
            return;
        result = result || {};
        if (!result.keepCallback)
            delete callbacks[callbackId];
        var callback = entry[kind];
        if (typeof callback !== 'function')
            return;
        if (kind === 'success' && result.status !== STATUS_OK)
            return; // "no result" keeps the callback waiting without calling it
        try {
            callback(result.message);
        } catch (error) {
            reportError(kind + ' callback of ' + callbackId, error);
        }
    }

    function makeEvent(type, data) {
        var event = document.createEvent('Events');
        event.initEvent(type, false, false);
        if (data) {
            for (var key in data) {
                if (Object.prototype.hasOwnProperty.call(data, key))
                    event[key] = data[key];
            }
        }
        return event;
    }

    // A channel calls its subscribers when fired. A sticky channel remembers
    // that it fired and calls later subscribers at once.
    define('trellis/channel', function (require, exports) {
        function Channel(type, sticky) {
            this.type = type;
            this.sticky = sticky;
            this.fired = false;
            this.handlers = [];
        }
        Channel.prototype.subscribe = function (handler) {
            if (typeof handler !== 'function')
                return;
            if (this.sticky && this.fired) {
                handler();
                return;
            }
            this.handlers.push(handler);
        };
        Channel.prototype.unsubscribe = function (handler) {
            this.handlers = this.handlers.filter(function (h) { return h !== handler; });
        };
        Channel.prototype.fire = function () {
            if (this.sticky && this.fired)
                return;
            this.fired = true;
            var handlers = this.handlers.slice();
            if (this.sticky)
                this.handlers = [];
            for (var i = 0; i < handlers.length; ++i) {
                try {
                    handlers[i]();
                } catch (error) {
                    reportError('channel ' + this.type, error);
                }
            }
        };
        exports.create = function (type, sticky) { return new Channel(type, sticky); };
        exports.onNativeReady = new Channel('onNativeReady', true);
        exports.onDeviceReady = new Channel('onDeviceReady', true);
    });

    // Answers the queued commands as JSON text (an array of command texts) and empties the queue.
    define('trellis/plugin/ios/nativecomm', function (require, exports, module) {
        module.exports = function () {
            var text = JSON.stringify(queue);
            queue.length = 0;
            signalPending = false;
            return text;
        };
    });

    // Device information from the native side, as window.device.
    define('trellis/plugin/ios/device', function (require, exports) {
        exports.setInfo = function (info) {
            var device = global.device || {};
            for (var key in info) {
                if (Object.prototype.hasOwnProperty.call(info, key))
                    device[key] = info[key];
            }
            global.device = device;
            require('trellis/channel').onDeviceReady.fire();
        };
    });

    // Media objects, named by ids the page chooses, hear their status from the native side.
    define('trellis/plugin/Media', function (require, exports) {
        var MESSAGE_STATE = 1, MESSAGE_DURATION = 2, MESSAGE_POSITION = 3, MESSAGE_ERROR = 9;
        var objects = {};

        function Media(id, statusCallback, errorCallback) {
            this.id = id;
            this.state = 0;
            this.duration = -1;
            this.position = -1;
            this.statusCallback = statusCallback;
            this.errorCallback = errorCallback;
            objects[id] = this;
        }
        Media.prototype.release = function () {
            delete objects[this.id];
        };

        exports.Media = Media;
        exports.get = function (id) { return objects[id]; };
        exports.onStatus = function (id, kind, value) {
            var media = objects[id];
            if (!media)
                return;
            try {
                if (kind === MESSAGE_STATE) {
                    media.state = value;
                    if (typeof media.statusCallback === 'function')
                        media.statusCallback(value);
                } else if (kind === MESSAGE_DURATION) {
                    media.duration = value;
                } else if (kind === MESSAGE_POSITION) {
                    media.position = value;
                } else if (kind === MESSAGE_ERROR) {
                    if (typeof media.errorCallback === 'function')
                        media.errorCallback(value);
                }
            } catch (error) {
                reportError('media ' + id, error);
            }
        };
    });

    // Game service outcomes. The page replaces these hooks to hear them; by
    // default each raises a document event of the same meaning.
    var gameCenter = global.GameCenter || {};
    var gameCenterEvents = {
        _userDidLogin: 'gamecenterlogin',
        _userDidFailLogin: 'gamecenterloginfailed',
        _userDidSubmitScore: 'gamecenterscoresubmitted',
        _userDidFailSubmitScore: 'gamecenterscorefailed'
    };
    Object.keys(gameCenterEvents).forEach(function (hook) {
        if (typeof gameCenter[hook] !== 'function')
            gameCenter[hook] = function () { trellis.fireDocumentEvent(gameCenterEvents[hook]); };
    });
    global.GameCenter = gameCenter;

    // Where the connection plugin writes the connection type; "unknown"
    // until it has told the page otherwise.
    if (global.navigator) {
        var network = global.navigator.network || (global.navigator.network = {});
        network.connection = network.connection || { type: 'unknown' };
    }

    global.trellis = trellis;

    // "deviceready" once the native side is ready and the device is known.
    var channel = require('trellis/channel');
    channel.onNativeReady.subscribe(function () {
        channel.onDeviceReady.subscribe(function () { trellis.fireDocumentEvent('deviceready'); });
    });
    // The native side could not raise the signal before this script ran.
    if (global._nativeReady)
        channel.onNativeReady.fire();
})(this);
