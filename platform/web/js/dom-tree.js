// The document tree: the symbols that keep a node's state out of the page's
// reach, walking the tree, inserting and removing nodes, and what happens
// when nodes join the document (frames navigate, scripts run).
//
// The document's files (this one first, document.js last) share what they
// define through dom, an object private to them: each reads the names of the
// files before it as it starts, and those of later files (dom.Element,
// dom.Document, dom.document, dom.activate) only when called.
(function (native, internals, window, dom) {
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
const SCRIPT_TYPES = new Set(['', 'text/javascript', 'application/javascript', 'application/x-javascript',
    'text/ecmascript', 'application/ecmascript', 'text/jscript', 'text/livescript', 'text/javascript1.0',
    'text/javascript1.1', 'text/javascript1.2', 'text/javascript1.3', 'text/javascript1.4', 'text/javascript1.5']);
const DOMException = internals.DOMException;

function error(name, message) { return new DOMException(message, name); }
function isElement(node) { return node instanceof dom.Element; }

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
    return node === dom.document;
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
    const { Node, Element, Document, DocumentFragment } = dom;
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
        if (isElement(node)) {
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

function makeElement(name) {
    const element = new dom.Element(CREATE);
    element[NAME] = name;
    return element;
}

function makeCharacterData(kind, data) {
    const node = new kind(CREATE);
    node[DATA] = String(data);
    return node;
}

function childNamed(parent, name) {
    if (!parent)
        return null;
    return parent[CHILDREN].find(node => isElement(node) && node[NAME] === name) || null;
}

Object.assign(dom, { PARENT, CHILDREN, NAME, ATTRIBUTES, DATA, STYLE, STARTED, LINE, CREATE, error, isElement, walk,
    descendants, collection, connected, sibling, detach, insert, isJavaScript, attributeChanged, attributeIndex,
    attributeName, makeElement, makeCharacterData, childNamed });
})
