// The document: the Document interface, its ready state and current script,
// inline event handler attributes, link activation and javascript: URLs, and
// the hooks the native side calls through internals.
(function (native, internals, window, dom) {
'use strict';
const { PARENT, CHILDREN, NAME, LINE, CREATE, error, isElement, walk, descendants, collection, insert, isJavaScript,
    childNamed, makeElement, makeCharacterData, queryMethods, build, parseFragment, Node, CharacterData, Text, Comment,
    DocumentFragment, Element } = dom;
const WINDOW_EVENTS_ON_BODY = new Set(['load', 'unload', 'beforeunload', 'hashchange', 'popstate', 'resize', 'scroll',
    'online', 'offline', 'orientationchange', 'pageshow', 'pagehide', 'message', 'storage', 'error', 'focus', 'blur']);

let document = null;
let readyState = 'loading';
let currentScript = null;
const compiledHandlers = new WeakMap();

function attributeHandler(element, name) {
    const source = element.getAttribute(name);
    if (source === null)
        return null;
    let cache = compiledHandlers.get(element);
    if (!cache)
        compiledHandlers.set(element, cache = new Map());
    const cached = cache.get(name);
    if (cached && cached.source === source)
        return cached.handler;
    let handler = null;
    try {
        handler = new Function('event', source);
    } catch (exception) {
        native.reportException(exception);
    }
    cache.set(name, { source, handler });
    return handler;
}

class Document extends Node {
    get nodeType() { return 9; }
    get nodeName() { return '#document'; }
    get documentElement() { return this[CHILDREN].find(isElement) || null; }
    get head() { return childNamed(this.documentElement, 'head'); }
    get body() { return childNamed(this.documentElement, 'body') || childNamed(this.documentElement, 'frameset'); }
    get title() {
        const title = walk(this, node => node instanceof Element && node[NAME] === 'title');
        return title ? title.textContent.replace(/[\t\n\f\r ]+/g, ' ').trim() : '';
    }
    set title(value) {
        let title = walk(this, node => node instanceof Element && node[NAME] === 'title');
        if (!title) {
            const head = this.head;
            if (!head)
                return;
            title = head.appendChild(makeElement('title'));
        }
        title.textContent = value;
    }
    get readyState() { return readyState; }
    get URL() { return native.documentURL(); }
    get documentURI() { return native.documentURL(); }
    get location() { return window.location; }
    set location(value) { window.location = value; }
    get domain() { return window.location.hostname; }
    get referrer() { return ''; }
    get cookie() { return ''; }
    set cookie(value) {}
    get defaultView() { return window; }
    get currentScript() { return currentScript; }
    get characterSet() { return 'UTF-8'; }
    get charset() { return 'UTF-8'; }
    get compatMode() { return 'CSS1Compat'; }
    get hidden() { return false; }
    get visibilityState() { return 'visible'; }
    get activeElement() { return this.body; }
    get children() { return collection(this[CHILDREN].filter(isElement)); }
    hasFocus() { return true; }
    getElementById(id) {
        id = String(id);
        return walk(this, node => node instanceof Element && node.getAttribute('id') === id);
    }
    getElementsByName(name) {
        name = String(name);
        return descendants(this, node => node instanceof Element && node.getAttribute('name') === name);
    }
    createElement(name) {
        name = String(name);
        if (!/^[A-Za-z][^\s\/>\0]*$/.test(name))
            throw error('InvalidCharacterError', 'Invalid character: ' + name);
        return makeElement(name.toLowerCase());
    }
    createElementNS(namespace, name) { return this.createElement(String(name).replace(/^.*:/, '')); }
    createTextNode(data) { return makeCharacterData(Text, data); }
    createComment(data) { return makeCharacterData(Comment, data); }
    createDocumentFragment() { return new DocumentFragment(CREATE); }
    createEvent(kind) { return internals.createEvent(kind); }
    write(...markup) {
        const parent = this.body || this.documentElement;
        if (parent)
            insert(parent, parseFragment(markup.join(''), 'body'), null);
    }
    writeln(...markup) { this.write(...markup, '\n'); }
}
Object.assign(Document.prototype, queryMethods);

function activate(element) {
    const event = new internals.MouseEvent('click', { bubbles: true, cancelable: true, view: window, detail: 1 });
    if (!internals.dispatch(element, event))
        return;
    for (let node = element; node; node = node[PARENT]) {
        if (node instanceof Element && (node[NAME] === 'a' || node[NAME] === 'area') && node.hasAttribute('href')) {
            followLink(node.getAttribute('href'));
            return;
        }
    }
}

function followLink(href) {
    const javascript = /^[\t\n\f\r ]*javascript:/i.exec(href);
    if (javascript) {
        runJavaScriptURL(href.slice(javascript[0].length));
        return;
    }
    const url = native.resolveURL(href);
    if (url !== null)
        native.followLink(url);
}

function runJavaScriptURL(code) {
    let source = code;
    try {
        source = decodeURIComponent(code);
    } catch (exception) {
    }
    try {
        (0, eval)(source);
    } catch (exception) {
        native.reportException(exception);
    }
}

internals.parentForEvent = (target, event) => {
    if (target === window)
        return null;
    if (target === document)
        return event.type === 'load' ? null : window;
    return target instanceof Node ? target[PARENT] : null;
};
internals.eventHandler = (target, type) => {
    const name = 'on' + type;
    const handler = target[name];
    if (typeof handler === 'function')
        return handler;
    if (target instanceof Element)
        return attributeHandler(target, name);
    if (target === window && WINDOW_EVENTS_ON_BODY.has(type) && document.body)
        return attributeHandler(document.body, name);
    return null;
};
internals.buildDocument = records => {
    const scripts = [];
    for (const script of build(records, document)) {
        if (!isJavaScript(script))
            continue;
        const first = script[CHILDREN][0];
        scripts.push([script, script.getAttribute('src'), script.textContent, first ? first[LINE] : script[LINE]]);
    }
    return scripts;
};
internals.setReadyState = state => { readyState = state; };
internals.setCurrentScript = script => { currentScript = script; };
internals.tapElement = id => {
    const element = document.getElementById(id);
    if (!element)
        return false;
    activate(element);
    return true;
};
internals.runJavaScriptURL = runJavaScriptURL;

document = new Document(CREATE);
Object.assign(dom, { document, Document, activate });
internals.document = document;
Object.defineProperty(window, 'document', { value: document, enumerable: true });
for (const [name, value] of Object.entries({ Node, CharacterData, Text, Comment, Element, HTMLElement: Element,
         DocumentFragment, Document, HTMLDocument: Document }))
    Object.defineProperty(window, name, { value, writable: true, configurable: true });
Object.defineProperty(window, 'Image', {
    value: function Image(width, height) {
        const image = makeElement('img');
        if (width !== undefined)
            image.setAttribute('width', width);
        if (height !== undefined)
            image.setAttribute('height', height);
        return image;
    },
    writable: true,
    configurable: true,
});
})
