#include "platform/web/DocumentBinding.h"

#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSProtectedValue.h"
#include "platform/web/JSString.h"
#include "platform/web/WebPage.h"

namespace platform {

const char* DocumentBinding::script() {
    return R"JS((function (native, internals, window) {
'use strict';
const PARENT = Symbol('parent');
const CHILDREN = Symbol('children');
const NAME = Symbol('name');
const ATTRIBUTES = Symbol('attributes');
const DATA = Symbol('data');
const STYLE = Symbol('style');
const STARTED = Symbol('started');
const LINE = Symbol('line');
const CREATE = Symbol('create');
const VOID_ELEMENTS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param',
    'source', 'track', 'wbr']);
const RAW_TEXT_ELEMENTS = new Set(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'plaintext']);
const SCRIPT_TYPES = new Set(['', 'text/javascript', 'application/javascript', 'application/x-javascript',
    'text/ecmascript', 'application/ecmascript', 'text/jscript', 'text/livescript', 'text/javascript1.0',
    'text/javascript1.1', 'text/javascript1.2', 'text/javascript1.3', 'text/javascript1.4', 'text/javascript1.5']);
const WINDOW_EVENTS_ON_BODY = new Set(['load', 'unload', 'beforeunload', 'hashchange', 'popstate', 'resize', 'scroll',
    'online', 'offline', 'orientationchange', 'pageshow', 'pagehide', 'message', 'storage', 'error', 'focus', 'blur']);
const DOMException = internals.DOMException;

let document = null;
let readyState = 'loading';
let currentScript = null;
const compiledHandlers = new WeakMap();

function error(name, message) { return new DOMException(message, name); }
function isElement(node) { return node instanceof Element; }

// Visits root and every node below it in tree order without recursion; stops when visit answers true.
function walk(root, visit) {
    const stack = [root];
    while (stack.length) {
        const node = stack.pop();
        if (visit(node) === true)
            return node;
        const children = node[CHILDREN];
        for (let i = children.length - 1; i >= 0; --i)
            stack.push(children[i]);
    }
    return null;
}

function descendants(root, test) {
    const found = [];
    walk(root, node => { if (node !== root && test(node)) found.push(node); });
    return collection(found);
}

function collection(nodes) {
    Object.defineProperty(nodes, 'item', { value: index => nodes[index] || null });
    return nodes;
}

function connected(node) {
    while (node[PARENT])
        node = node[PARENT];
    return node === document;
}

function sibling(node, offset) {
    const parent = node[PARENT];
    if (!parent)
        return null;
    const children = parent[CHILDREN];
    return children[children.indexOf(node) + offset] || null;
}

function detach(node) {
    const parent = node[PARENT];
    if (!parent)
        return;
    const children = parent[CHILDREN];
    const index = children.indexOf(node);
    if (index >= 0)
        children.splice(index, 1);
    node[PARENT] = null;
}

function insert(parent, node, reference) {
    if (!(node instanceof Node))
        throw new TypeError("Argument 1 ('node') must be an instance of Node");
    if (!(parent instanceof Element || parent instanceof Document || parent instanceof DocumentFragment)
        || node instanceof Document)
        throw error('HierarchyRequestError', 'The operation would yield an incorrect node tree.');
    for (let ancestor = parent; ancestor; ancestor = ancestor[PARENT]) {
        if (ancestor === node)
            throw error('HierarchyRequestError', 'The operation would yield an incorrect node tree.');
    }
    if (reference !== null && (!(reference instanceof Node) || reference[PARENT] !== parent))
        throw error('NotFoundError', 'The object can not be found here.');
    if (reference === node)
        reference = sibling(node, 1);
    let nodes;
    if (node instanceof DocumentFragment) {
        nodes = node[CHILDREN].slice();
        for (const child of nodes)
            child[PARENT] = null;
        node[CHILDREN].length = 0;
    } else {
        detach(node);
        nodes = [node];
    }
    const children = parent[CHILDREN];
    let index = reference === null ? children.length : children.indexOf(reference);
    for (const child of nodes) {
        children.splice(index++, 0, child);
        child[PARENT] = parent;
    }
    if (connected(parent)) {
        for (const child of nodes)
            becameConnected(child);
    }
    return node;
}

// What a browser does when nodes join the document: frames navigate, scripts run.
function becameConnected(root) {
    const frames = [];
    const scripts = [];
    walk(root, node => {
        if (node instanceof Element) {
            if (node[NAME] === 'iframe')
                frames.push(node);
            else if (node[NAME] === 'script' && !node[STARTED])
                scripts.push(node);
        }
    });
    for (const frame of frames)
        navigateFrame(frame);
    for (const script of scripts)
        prepareScript(script);
}

function navigateFrame(frame) {
    const source = frame.getAttribute('src');
    if (source === null || source.trim() === '')
        return;
    const url = native.resolveURL(source);
    if (url !== null)
        native.navigateFrame(url);
}

function isJavaScript(script) {
    const type = script.getAttribute('type');
    return type === null || SCRIPT_TYPES.has(type.trim().toLowerCase());
}

function prepareScript(script) {
    const source = script.getAttribute('src');
    const text = script.textContent;
    if (!isJavaScript(script) || (source === null && text === ''))
        return;
    script[STARTED] = true;
    native.runScriptElement(script, source, text);
}

function attributeChanged(element, name) {
    if (name === 'src' && element[NAME] === 'iframe' && connected(element))
        navigateFrame(element);
}

function attributeIndex(element, name) {
    const attributes = element[ATTRIBUTES];
    for (let i = 0; i < attributes.length; ++i) {
        if (attributes[i][0] === name)
            return i;
    }
    return -1;
}

function attributeName(name) {
    name = String(name).toLowerCase();
    if (name === '' || /[\s"'>\/=\0]/.test(name))
        throw error('InvalidCharacterError', 'Invalid character: ' + name);
    return name;
}

function escapeText(text) { return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;'); }
function escapeAttribute(text) { return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;'); }

function serialize(node, parent) {
    if (node instanceof Element) {
        let markup = '<' + node[NAME];
        for (const [name, value] of node[ATTRIBUTES])
            markup += ' ' + name + '="' + escapeAttribute(value) + '"';
        markup += '>';
        if (VOID_ELEMENTS.has(node[NAME]))
            return markup;
        return markup + serializeChildren(node) + '</' + node[NAME] + '>';
    }
    if (node instanceof Text)
        return parent instanceof Element && RAW_TEXT_ELEMENTS.has(parent[NAME]) ? node[DATA] : escapeText(node[DATA]);
    if (node instanceof Comment)
        return '<!--' + node[DATA] + '-->';
    return '';
}

function serializeChildren(node) {
    let markup = '';
    for (const child of node[CHILDREN])
        markup += serialize(child, node);
    return markup;
}

function makeElement(name) {
    const element = new Element(CREATE);
    element[NAME] = name;
    return element;
}

function makeCharacterData(kind, data) {
    const node = new kind(CREATE);
    node[DATA] = String(data);
    return node;
}

// records: [parent, kind, name, attributes, text, line] in document order, a parent before its children.
function build(records, root) {
    const nodes = new Array(records.length);
    const scripts = [];
    for (let i = 0; i < records.length; ++i) {
        const [parent, kind, name, attributes, text, line] = records[i];
        let node;
        if (kind === 1) {
            node = makeElement(name);
            const list = node[ATTRIBUTES];
            for (let a = 0; a + 1 < attributes.length; a += 2)
                list.push([attributes[a], attributes[a + 1]]);
            if (name === 'script') {
                node[STARTED] = true;
                scripts.push(node);
            }
        } else {
            node = makeCharacterData(kind === 3 ? Text : Comment, text);
        }
        node[LINE] = line;
        const parentNode = parent < 0 ? root : nodes[parent];
        node[PARENT] = parentNode;
        parentNode[CHILDREN].push(node);
        nodes[i] = node;
    }
    return scripts;
}

function parseFragment(markup, context) {
    const fragment = new DocumentFragment(CREATE);
    build(native.parseFragment(String(markup), context), fragment);
    return fragment;
}

function replaceChildren(parent, fragment) {
    for (const child of parent[CHILDREN])
        child[PARENT] = null;
    parent[CHILDREN].length = 0;
    insert(parent, fragment, null);
}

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

// Selectors: compound selectors of a type, #id, .class and [attribute] tests,
// joined by descendant (" ") and child (">") combinators, in comma lists.
const selectorCache = new Map();

function selectorError(text) { return error('SyntaxError', "'" + text + "' is not a valid selector."); }

function parseCompound(type, tests, text) {
    const compound = { type: type && type !== '*' ? type.toLowerCase() : null, ids: [], classes: [], attributes: [] };
    const pattern = /#([\w-]+)|\.([\w-]+)|\[\s*([\w-]+)\s*(?:([~|^$*]?=)\s*(?:"([^"]*)"|'([^']*)'|([^\]\s]*))\s*)?\]/g;
    let consumed = 0;
    for (let match; (match = pattern.exec(tests));) {
        if (match.index !== consumed)
            throw selectorError(text);
        consumed = pattern.lastIndex;
        if (match[1] !== undefined)
            compound.ids.push(match[1]);
        else if (match[2] !== undefined)
            compound.classes.push(match[2]);
        else
            compound.attributes.push({ name: match[3].toLowerCase(), operator: match[4],
                value: match[5] !== undefined ? match[5] : match[6] !== undefined ? match[6] : match[7] });
    }
    if (consumed !== tests.length)
        throw selectorError(text);
    return compound;
}

function parseSelector(text) {
    text = String(text);
    const cached = selectorCache.get(text);
    if (cached)
        return cached;
    const list = [];
    for (const part of text.split(',')) {
        let rest = part.trim();
        if (rest === '')
            throw selectorError(text);
        const steps = [];
        let combinator = null;
        while (rest.length) {
            let match = /^\s*>\s*/.exec(rest);
            if (match) {
                if (!steps.length || combinator === '>')
                    throw selectorError(text);
                combinator = '>';
                rest = rest.slice(match[0].length);
                continue;
            }
            match = /^\s+/.exec(rest);
            if (match) {
                combinator = combinator || ' ';
                rest = rest.slice(match[0].length);
                continue;
            }
            match = /^(\*|[A-Za-z][\w-]*)?((?:#[\w-]+|\.[\w-]+|\[[^\]]*\])*)/.exec(rest);
            if (!match || match[0] === '')
                throw selectorError(text);
            steps.push({ combinator: steps.length ? combinator || ' ' : null, compound: parseCompound(match[1], match[2], text) });
            combinator = null;
            rest = rest.slice(match[0].length);
        }
        if (combinator)
            throw selectorError(text);
        list.push(steps);
    }
    if (selectorCache.size > 256)
        selectorCache.clear();
    selectorCache.set(text, list);
    return list;
}

function matchesCompound(element, compound) {
    if (compound.type && element[NAME] !== compound.type)
        return false;
    for (const id of compound.ids) {
        if (element.getAttribute('id') !== id)
            return false;
    }
    if (compound.classes.length) {
        const classes = (element.getAttribute('class') || '').split(/\s+/);
        for (const name of compound.classes) {
            if (!classes.includes(name))
                return false;
        }
    }
    for (const test of compound.attributes) {
        const value = element.getAttribute(test.name);
        if (value === null)
            return false;
        const expected = test.value;
        switch (test.operator) {
        case undefined: break;
        case '=': if (value !== expected) return false; break;
        case '~=': if (!value.split(/\s+/).includes(expected)) return false; break;
        case '|=': if (value !== expected && !value.startsWith(expected + '-')) return false; break;
        case '^=': if (!expected || !value.startsWith(expected)) return false; break;
        case '$=': if (!expected || !value.endsWith(expected)) return false; break;
        case '*=': if (!expected || !value.includes(expected)) return false; break;
        }
    }
    return true;
}

function matchesSteps(element, steps, index) {
    if (!matchesCompound(element, steps[index].compound))
        return false;
    if (index === 0)
        return true;
    const parent = element[PARENT];
    if (steps[index].combinator === '>')
        return parent instanceof Element && matchesSteps(parent, steps, index - 1);
    for (let ancestor = parent; ancestor instanceof Element; ancestor = ancestor[PARENT]) {
        if (matchesSteps(ancestor, steps, index - 1))
            return true;
    }
    return false;
}

function matchesSelector(element, list) {
    return list.some(steps => matchesSteps(element, steps, steps.length - 1));
}

const queryMethods = {
    getElementsByTagName(name) {
        name = String(name).toLowerCase();
        return descendants(this, node => node instanceof Element && (name === '*' || node[NAME] === name));
    },
    getElementsByClassName(names) {
        const wanted = String(names).split(/\s+/).filter(Boolean);
        return descendants(this, node => {
            if (!(node instanceof Element) || !wanted.length)
                return false;
            const classes = (node.getAttribute('class') || '').split(/\s+/);
            return wanted.every(name => classes.includes(name));
        });
    },
    querySelector(selectors) {
        const list = parseSelector(selectors);
        return walk(this, node => node !== this && node instanceof Element && matchesSelector(node, list));
    },
    querySelectorAll(selectors) {
        const list = parseSelector(selectors);
        return descendants(this, node => node instanceof Element && matchesSelector(node, list));
    },
};

class Node extends internals.EventTarget {
    constructor(token) {
        if (token !== CREATE)
            throw new TypeError('Illegal constructor');
        super();
        this[PARENT] = null;
        this[CHILDREN] = [];
    }
    get parentNode() { return this[PARENT]; }
    get parentElement() { return this[PARENT] instanceof Element ? this[PARENT] : null; }
    get childNodes() { return this[CHILDREN]; }
    get firstChild() { return this[CHILDREN][0] || null; }
    get lastChild() { return this[CHILDREN][this[CHILDREN].length - 1] || null; }
    get previousSibling() { return sibling(this, -1); }
    get nextSibling() { return sibling(this, 1); }
    get ownerDocument() { return this === document ? null : document; }
    get isConnected() { return connected(this); }
    get nodeValue() { return null; }
    set nodeValue(value) {}
    hasChildNodes() { return this[CHILDREN].length > 0; }
    appendChild(node) { return insert(this, node, null); }
    insertBefore(node, reference) { return insert(this, node, reference === undefined ? null : reference); }
    removeChild(node) {
        if (!(node instanceof Node) || node[PARENT] !== this)
            throw error('NotFoundError', 'The object can not be found here.');
        detach(node);
        return node;
    }
    replaceChild(node, old) {
        if (!(old instanceof Node) || old[PARENT] !== this)
            throw error('NotFoundError', 'The object can not be found here.');
        if (node !== old) {
            insert(this, node, old);
            detach(old);
        }
        return old;
    }
    remove() { detach(this); }
    contains(other) {
        for (let node = other; node; node = node[PARENT]) {
            if (node === this)
                return true;
        }
        return false;
    }
    cloneNode(deep) {
        const copy = this instanceof Element ? makeElement(this[NAME])
            : this instanceof DocumentFragment ? new DocumentFragment(CREATE)
            : this instanceof Document ? null
            : makeCharacterData(this.constructor, this[DATA]);
        if (!copy)
            throw error('NotSupportedError', 'The document cannot be cloned.');
        if (this instanceof Element)
            copy[ATTRIBUTES] = this[ATTRIBUTES].map(pair => pair.slice());
        if (deep) {
            for (const child of this[CHILDREN]) {
                const childCopy = child.cloneNode(true);
                childCopy[PARENT] = copy;
                copy[CHILDREN].push(childCopy);
            }
        }
        return copy;
    }
    get textContent() {
        let text = '';
        walk(this, node => { if (node instanceof Text) text += node[DATA]; });
        return text;
    }
    set textContent(value) {
        if (this instanceof Document)
            return;
        for (const child of this[CHILDREN])
            child[PARENT] = null;
        this[CHILDREN].length = 0;
        value = value == null ? '' : String(value);
        if (value !== '')
            insert(this, makeCharacterData(Text, value), null);
    }
}
Object.assign(Node, { ELEMENT_NODE: 1, TEXT_NODE: 3, COMMENT_NODE: 8, DOCUMENT_NODE: 9, DOCUMENT_FRAGMENT_NODE: 11 });

class CharacterData extends Node {
    get data() { return this[DATA]; }
    set data(value) { this[DATA] = value == null ? '' : String(value); }
    get nodeValue() { return this[DATA]; }
    set nodeValue(value) { this.data = value; }
    get textContent() { return this[DATA]; }
    set textContent(value) { this.data = value; }
    get length() { return this[DATA].length; }
}

class Text extends CharacterData {
    get nodeType() { return 3; }
    get nodeName() { return '#text'; }
}

class Comment extends CharacterData {
    get nodeType() { return 8; }
    get nodeName() { return '#comment'; }
}

class DocumentFragment extends Node {
    get nodeType() { return 11; }
    get nodeName() { return '#document-fragment'; }
    get children() { return collection(this[CHILDREN].filter(isElement)); }
}
Object.assign(DocumentFragment.prototype, queryMethods);

class ClassList {
    constructor(element) { this.element = element; }
    names() { return (this.element.getAttribute('class') || '').split(/\s+/).filter(Boolean); }
    get length() { return this.names().length; }
    item(index) { return this.names()[index] || null; }
    contains(name) { return this.names().includes(String(name)); }
    add(...names) {
        const current = this.names();
        for (const name of names.map(String)) {
            if (!current.includes(name))
                current.push(name);
        }
        this.element.setAttribute('class', current.join(' '));
    }
    remove(...names) {
        const removed = names.map(String);
        this.element.setAttribute('class', this.names().filter(name => !removed.includes(name)).join(' '));
    }
    toggle(name, force) {
        const present = this.contains(name);
        const wanted = force === undefined ? !present : !!force;
        if (wanted !== present)
            wanted ? this.add(name) : this.remove(name);
        return wanted;
    }
    toString() { return this.element.getAttribute('class') || ''; }
}

class CSSStyleDeclaration {
    setProperty(name, value) { this[String(name)] = value == null ? '' : String(value); }
    getPropertyValue(name) { const value = this[String(name)]; return value == null ? '' : String(value); }
    removeProperty(name) { const value = this.getPropertyValue(name); delete this[String(name)]; return value; }
}

class Element extends Node {
    constructor(token) {
        super(token);
        this[ATTRIBUTES] = [];
    }
    get nodeType() { return 1; }
    get nodeName() { return this.tagName; }
    get tagName() { return this[NAME].toUpperCase(); }
    get localName() { return this[NAME]; }
    get namespaceURI() { return 'http://www.w3.org/1999/xhtml'; }
    get id() { return this.getAttribute('id') || ''; }
    set id(value) { this.setAttribute('id', value); }
    get className() { return this.getAttribute('class') || ''; }
    set className(value) { this.setAttribute('class', value); }
    get classList() { return new ClassList(this); }
    get attributes() {
        return collection(this[ATTRIBUTES].map(([name, value]) => ({ name, value, localName: name, nodeName: name, nodeValue: value })));
    }
    getAttribute(name) {
        const index = attributeIndex(this, String(name).toLowerCase());
        return index < 0 ? null : this[ATTRIBUTES][index][1];
    }
    setAttribute(name, value) {
        name = attributeName(name);
        value = String(value);
        const index = attributeIndex(this, name);
        if (index < 0)
            this[ATTRIBUTES].push([name, value]);
        else
            this[ATTRIBUTES][index][1] = value;
        attributeChanged(this, name);
    }
    removeAttribute(name) {
        const index = attributeIndex(this, String(name).toLowerCase());
        if (index >= 0)
            this[ATTRIBUTES].splice(index, 1);
    }
    hasAttribute(name) { return attributeIndex(this, String(name).toLowerCase()) >= 0; }
    hasAttributes() { return this[ATTRIBUTES].length > 0; }
    getAttributeNames() { return this[ATTRIBUTES].map(pair => pair[0]); }
    toggleAttribute(name, force) {
        const present = this.hasAttribute(name);
        const wanted = force === undefined ? !present : !!force;
        if (wanted && !present)
            this.setAttribute(name, '');
        else if (!wanted && present)
            this.removeAttribute(name);
        return wanted;
    }
    get children() { return collection(this[CHILDREN].filter(isElement)); }
    get childElementCount() { return this[CHILDREN].filter(isElement).length; }
    get firstElementChild() { return this[CHILDREN].find(isElement) || null; }
    get lastElementChild() { return this[CHILDREN].slice().reverse().find(isElement) || null; }
    get nextElementSibling() {
        for (let node = this.nextSibling; node; node = node.nextSibling) {
            if (node instanceof Element)
                return node;
        }
        return null;
    }
    get previousElementSibling() {
        for (let node = this.previousSibling; node; node = node.previousSibling) {
            if (node instanceof Element)
                return node;
        }
        return null;
    }
    matches(selectors) { return matchesSelector(this, parseSelector(selectors)); }
    closest(selectors) {
        const list = parseSelector(selectors);
        for (let node = this; node instanceof Element; node = node[PARENT]) {
            if (matchesSelector(node, list))
                return node;
        }
        return null;
    }
    get innerHTML() { return serializeChildren(this); }
    set innerHTML(markup) { replaceChildren(this, parseFragment(markup, this[NAME])); }
    get outerHTML() { return serialize(this, this[PARENT]); }
    insertAdjacentHTML(position, markup) {
        const where = String(position).toLowerCase();
        const parent = this[PARENT];
        const context = where === 'beforebegin' || where === 'afterend' ? parent : this;
        if (!context)
            throw error('NoModificationAllowedError', 'The element has no parent.');
        const fragment = parseFragment(markup, context instanceof Element ? context[NAME] : 'body');
        if (where === 'beforebegin')
            insert(parent, fragment, this);
        else if (where === 'afterbegin')
            insert(this, fragment, this.firstChild);
        else if (where === 'beforeend')
            insert(this, fragment, null);
        else if (where === 'afterend')
            insert(parent, fragment, this.nextSibling);
        else
            throw error('SyntaxError', "'" + position + "' is not a valid position.");
    }
    get style() { return this[STYLE] || (this[STYLE] = new CSSStyleDeclaration()); }
    get text() { return this.textContent; }
    set text(value) { this.textContent = value; }
    click() { activate(this); }
    focus() {}
    blur() {}
    getBoundingClientRect() { return { x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0 }; }
}
Object.assign(Element.prototype, queryMethods);
for (const name of ['title', 'lang', 'dir', 'name', 'type', 'rel', 'target', 'alt', 'charset', 'media', 'content']) {
    Object.defineProperty(Element.prototype, name, {
        get() { return this.getAttribute(name) || ''; },
        set(value) { this.setAttribute(name, value); },
        configurable: true,
    });
}
for (const name of ['src', 'href']) {
    Object.defineProperty(Element.prototype, name, {
        get() {
            const value = this.getAttribute(name);
            if (value === null)
                return '';
            const url = native.resolveURL(value);
            return url === null ? value : url;
        },
        set(value) { this.setAttribute(name, value); },
        configurable: true,
    });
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

function childNamed(parent, name) {
    if (!parent)
        return null;
    return parent[CHILDREN].find(node => node instanceof Element && node[NAME] === name) || null;
}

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
}))JS";
}

namespace {

JSValueRef resolveURL(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto text = js::stringArgument(context, count, arguments, 0);
    auto url = page && text ? page->resolveURL(*text) : std::nullopt;
    return url ? makeString(context, url->absoluteString()) : JSValueMakeNull(context);
}

JSValueRef documentURL(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[], JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    return makeString(context, page ? page->url().absoluteString() : std::string());
}

JSValueRef parseFragment(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef* exception) {
    WebPage* page = WebPage::fromContext(context);
    if (!page)
        return JSObjectMakeArray(context, 0, nullptr, nullptr);
    std::string markup = js::stringArgument(context, count, arguments, 0).value_or("");
    std::string element = js::stringArgument(context, count, arguments, 1).value_or("div");
    auto nodes = HTMLParser::parseFragment(markup, element, page->environment().parseBudget);
    if (nodes.isError())
        return js::raise(context, exception, "Error", nodes.error().localizedDescription());
    return DocumentBinding::makeRecords(context, nodes.value());
}

JSValueRef runScriptElement(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    if (!page || count < 3 || !JSValueIsObject(context, arguments[0]))
        return JSValueMakeUndefined(context);
    JSObjectRef element = JSValueToObject(context, arguments[0], nullptr);
    std::optional<std::string> source;
    if (!JSValueIsNull(context, arguments[1]) && !JSValueIsUndefined(context, arguments[1]))
        source = toUTF8(context, arguments[1]);
    page->runInsertedScript(element, std::move(source), toUTF8(context, arguments[2]));
    return JSValueMakeUndefined(context);
}

JSValueRef navigateFrame(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto text = js::stringArgument(context, count, arguments, 0);
    auto url = text ? URL::URLWithString(*text) : std::nullopt;
    if (auto client = page && url ? page->client() : nullptr)
        client->pageRequestsFrameNavigation(*url);
    return JSValueMakeUndefined(context);
}

JSValueRef followLink(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    WebPage* page = WebPage::fromContext(context);
    auto text = js::stringArgument(context, count, arguments, 0);
    auto url = text ? URL::URLWithString(*text) : std::nullopt;
    if (auto client = page && url ? page->client() : nullptr)
        client->pageRequestsNavigation({*url, WebViewNavigationType::LinkClicked, false});
    return JSValueMakeUndefined(context);
}

} // namespace

void DocumentBinding::install(WebPage& page, JSObjectRef native) {
    JSContextRef context = page.context();
    js::setFunction(context, native, "resolveURL", resolveURL);
    js::setFunction(context, native, "documentURL", documentURL);
    js::setFunction(context, native, "parseFragment", parseFragment);
    js::setFunction(context, native, "runScriptElement", runScriptElement);
    js::setFunction(context, native, "navigateFrame", navigateFrame);
    js::setFunction(context, native, "followLink", followLink);
}

JSObjectRef DocumentBinding::makeRecords(JSContextRef context, const std::vector<HTMLNode>& nodes) {
    JSObjectRef records = JSObjectMakeArray(context, 0, nullptr, nullptr);
    // Kept alive explicitly: building a large tree allocates enough to collect.
    JSProtectedValue keep(context, records);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const HTMLNode& node = nodes[i];
        JSObjectRef attributes = JSObjectMakeArray(context, 0, nullptr, nullptr);
        unsigned index = 0;
        for (const auto& [name, value] : node.attributes) {
            JSObjectSetPropertyAtIndex(context, attributes, index++, makeString(context, name), nullptr);
            JSObjectSetPropertyAtIndex(context, attributes, index++, makeString(context, value), nullptr);
        }
        int kind = node.kind == HTMLNode::Kind::Element ? 1 : node.kind == HTMLNode::Kind::Text ? 3 : 8;
        JSValueRef fields[] = {
            JSValueMakeNumber(context, node.parent),
            JSValueMakeNumber(context, kind),
            makeString(context, node.name),
            attributes,
            makeString(context, node.text),
            JSValueMakeNumber(context, node.line),
        };
        JSObjectRef record = JSObjectMakeArray(context, std::size(fields), fields, nullptr);
        JSObjectSetPropertyAtIndex(context, records, static_cast<unsigned>(i), record, nullptr);
    }
    return records;
}

} // namespace platform
