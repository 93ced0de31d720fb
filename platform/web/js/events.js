// Events: Event and its kinds, DOMException, EventTarget on window, and the
// dispatch through the capture, target and bubble phases along the path the
// document gives (internals.parentForEvent). A listener that throws is
// reported and the others still run.
(function (native, internals, window) {
'use strict';
const STOP = Symbol('stop');
const STOP_IMMEDIATE = Symbol('stopImmediate');
const DISPATCHING = Symbol('dispatching');
const INITIALIZED = Symbol('initialized');
const listeners = new WeakMap();
const maximumPathLength = 100000;

class DOMException extends Error {
    constructor(message, name) {
        super(message === undefined ? '' : String(message));
        this.name = name === undefined ? 'Error' : String(name);
    }
    get code() { return DOMException.codes[this.name] || 0; }
}
DOMException.codes = { IndexSizeError: 1, HierarchyRequestError: 3, WrongDocumentError: 4, InvalidCharacterError: 5,
    NotFoundError: 8, NotSupportedError: 9, InvalidStateError: 11, SyntaxError: 12, QuotaExceededError: 22 };

function initialize(event, type, init) {
    init = init || {};
    event.type = String(type);
    event.bubbles = !!init.bubbles;
    event.cancelable = !!init.cancelable;
    event.defaultPrevented = false;
    event.target = null;
    event.currentTarget = null;
    event.eventPhase = 0;
    event.timeStamp = native.now();
    event.isTrusted = false;
    event[STOP] = false;
    event[STOP_IMMEDIATE] = false;
    event[DISPATCHING] = false;
    event[INITIALIZED] = true;
}

class Event {
    constructor(type, init) {
        if (arguments.length < 1)
            throw new TypeError('Not enough arguments');
        initialize(this, type, init);
    }
    preventDefault() {
        if (this.cancelable)
            this.defaultPrevented = true;
    }
    stopPropagation() { this[STOP] = true; }
    stopImmediatePropagation() {
        this[STOP] = true;
        this[STOP_IMMEDIATE] = true;
    }
    initEvent(type, bubbles, cancelable) {
        if (!this[DISPATCHING])
            initialize(this, type, { bubbles, cancelable });
    }
    get cancelBubble() { return this[STOP]; }
    set cancelBubble(value) { if (value) this[STOP] = true; }
    get returnValue() { return !this.defaultPrevented; }
    set returnValue(value) { if (!value) this.preventDefault(); }
}
Object.assign(Event, { NONE: 0, CAPTURING_PHASE: 1, AT_TARGET: 2, BUBBLING_PHASE: 3 });

class CustomEvent extends Event {
    constructor(type, init) {
        super(type, init);
        this.detail = init && init.detail !== undefined ? init.detail : null;
    }
    initCustomEvent(type, bubbles, cancelable, detail) {
        this.initEvent(type, bubbles, cancelable);
        this.detail = detail === undefined ? null : detail;
    }
}

class UIEvent extends Event {
    constructor(type, init) {
        super(type, init);
        this.view = init && init.view ? init.view : null;
        this.detail = init && init.detail ? Number(init.detail) : 0;
    }
    initUIEvent(type, bubbles, cancelable, view, detail) {
        this.initEvent(type, bubbles, cancelable);
        this.view = view || null;
        this.detail = Number(detail) || 0;
    }
}

class MouseEvent extends UIEvent {
    constructor(type, init) {
        super(type, init);
        init = init || {};
        for (const name of ['screenX', 'screenY', 'clientX', 'clientY', 'button', 'buttons'])
            this[name] = Number(init[name]) || 0;
        for (const name of ['ctrlKey', 'shiftKey', 'altKey', 'metaKey'])
            this[name] = !!init[name];
        this.relatedTarget = init.relatedTarget || null;
    }
    initMouseEvent(type, bubbles, cancelable, view, detail, screenX, screenY, clientX, clientY,
        ctrlKey, altKey, shiftKey, metaKey, button, relatedTarget) {
        this.initUIEvent(type, bubbles, cancelable, view, detail);
        Object.assign(this, { screenX: Number(screenX) || 0, screenY: Number(screenY) || 0,
            clientX: Number(clientX) || 0, clientY: Number(clientY) || 0, ctrlKey: !!ctrlKey, altKey: !!altKey,
            shiftKey: !!shiftKey, metaKey: !!metaKey, button: Number(button) || 0, relatedTarget: relatedTarget || null });
    }
}

class KeyboardEvent extends UIEvent {
    constructor(type, init) {
        super(type, init);
        init = init || {};
        this.key = init.key === undefined ? '' : String(init.key);
        this.code = init.code === undefined ? '' : String(init.code);
        this.keyCode = Number(init.keyCode) || 0;
        this.charCode = Number(init.charCode) || 0;
        for (const name of ['ctrlKey', 'shiftKey', 'altKey', 'metaKey', 'repeat'])
            this[name] = !!init[name];
    }
}

class HashChangeEvent extends Event {
    constructor(type, init) {
        super(type, init);
        this.oldURL = init && init.oldURL !== undefined ? String(init.oldURL) : '';
        this.newURL = init && init.newURL !== undefined ? String(init.newURL) : '';
    }
}

const eventInterfaces = { event: Event, events: Event, htmlevents: Event, customevent: CustomEvent, uievent: UIEvent,
    uievents: UIEvent, mouseevent: MouseEvent, mouseevents: MouseEvent, keyboardevent: KeyboardEvent,
    keyboardevents: KeyboardEvent, hashchangeevent: HashChangeEvent };

function createEvent(kind) {
    const eventInterface = eventInterfaces[String(kind).toLowerCase()];
    if (!eventInterface)
        throw new DOMException("The provided event type ('" + kind + "') is invalid.", 'NotSupportedError');
    const event = new eventInterface('');
    event[INITIALIZED] = false;
    return event;
}

function captureOf(options) {
    return typeof options === 'boolean' ? options : !!(options && options.capture);
}

function listenersOf(target, type) {
    const byType = listeners.get(target);
    return byType ? byType.get(type) : undefined;
}

class EventTarget {
    addEventListener(type, callback, options) {
        const target = this == null ? window : this;
        if (callback == null)
            return;
        type = String(type);
        const capture = captureOf(options);
        let byType = listeners.get(target);
        if (!byType)
            listeners.set(target, byType = new Map());
        let list = byType.get(type);
        if (!list)
            byType.set(type, list = []);
        if (list.some(entry => entry.callback === callback && entry.capture === capture))
            return;
        list.push({ callback, capture, once: !!(options && typeof options === 'object' && options.once), removed: false });
    }
    removeEventListener(type, callback, options) {
        const target = this == null ? window : this;
        const list = listenersOf(target, String(type));
        if (!list)
            return;
        const capture = captureOf(options);
        const index = list.findIndex(entry => entry.callback === callback && entry.capture === capture);
        if (index >= 0) {
            list[index].removed = true;
            list.splice(index, 1);
        }
    }
    dispatchEvent(event) {
        const target = this == null ? window : this;
        if (!(event instanceof Event))
            throw new TypeError("Argument 1 ('event') to EventTarget.dispatchEvent must be an instance of Event");
        if (event[DISPATCHING] || !event[INITIALIZED])
            throw new DOMException('The object is in an invalid state.', 'InvalidStateError');
        event.isTrusted = false;
        return dispatch(target, event);
    }
}

function callListener(callback, target, event) {
    try {
        if (typeof callback === 'function')
            return callback.call(target, event);
        if (callback && typeof callback.handleEvent === 'function')
            return callback.handleEvent(event);
    } catch (error) {
        native.reportException(error);
    }
    return undefined;
}

function invoke(target, event, phase) {
    event.currentTarget = target;
    event.eventPhase = phase;
    if (phase !== 1) {
        const handler = internals.eventHandler(target, event.type);
        if (handler && callListener(handler, target, event) === false)
            event.preventDefault();
        if (event[STOP_IMMEDIATE])
            return;
    }
    const list = listenersOf(target, event.type);
    if (!list)
        return;
    for (const entry of list.slice()) {
        if (entry.removed || (phase === 1 && !entry.capture) || (phase === 3 && entry.capture))
            continue;
        if (entry.once)
            EventTarget.prototype.removeEventListener.call(target, event.type, entry.callback, entry.capture);
        callListener(entry.callback, target, event);
        if (event[STOP_IMMEDIATE])
            return;
    }
}

function dispatch(target, event) {
    event[DISPATCHING] = true;
    event[STOP] = false;
    event[STOP_IMMEDIATE] = false;
    event.target = target;
    const path = [];
    for (let node = internals.parentForEvent(target, event); node && path.length < maximumPathLength;
         node = internals.parentForEvent(node, event))
        path.push(node);
    for (let i = path.length - 1; i >= 0 && !event[STOP]; --i)
        invoke(path[i], event, 1);
    if (!event[STOP])
        invoke(target, event, 2);
    if (event.bubbles) {
        for (let i = 0; i < path.length && !event[STOP]; ++i)
            invoke(path[i], event, 3);
    }
    event[DISPATCHING] = false;
    event.currentTarget = null;
    event.eventPhase = 0;
    return !event.defaultPrevented;
}

internals.parentForEvent = () => null;
internals.eventHandler = (target, type) => {
    const handler = target['on' + type];
    return typeof handler === 'function' ? handler : null;
};
internals.DOMException = DOMException;
internals.Event = Event;
internals.MouseEvent = MouseEvent;
internals.HashChangeEvent = HashChangeEvent;
internals.EventTarget = EventTarget;
internals.createEvent = createEvent;
internals.dispatch = (target, event) => {
    event.isTrusted = true;
    return dispatch(target, event);
};
internals.fire = (target, type, bubbles, cancelable) => internals.dispatch(target, new Event(type, { bubbles, cancelable }));
internals.fireHashChange = (oldURL, newURL) => internals.dispatch(window, new HashChangeEvent('hashchange', { oldURL, newURL }));

for (const [name, value] of Object.entries({ DOMException, Event, CustomEvent, UIEvent, MouseEvent, KeyboardEvent,
         HashChangeEvent, EventTarget }))
    Object.defineProperty(window, name, { value, writable: true, configurable: true });
for (const name of ['addEventListener', 'removeEventListener', 'dispatchEvent'])
    Object.defineProperty(window, name, { value: EventTarget.prototype[name], writable: true, configurable: true });
})
