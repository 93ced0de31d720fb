// The node interfaces: Node, CharacterData, Text, Comment, DocumentFragment
// and Element with its attributes, class list and style.
(function (native, internals, window, dom) {
'use strict';
const { PARENT, CHILDREN, NAME, ATTRIBUTES, DATA, STYLE, CREATE, error, isElement, walk, collection, connected, sibling,
    detach, insert, attributeChanged, attributeIndex, attributeName, makeElement, makeCharacterData, matchesSelector,
    parseSelector, queryMethods, serialize, serializeChildren, parseFragment, replaceChildren } = dom;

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
    get ownerDocument() { return this === dom.document ? null : dom.document; }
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
            : this instanceof dom.Document ? null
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
        if (this instanceof dom.Document)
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
    click() { dom.activate(this); }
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

Object.assign(dom, { Node, CharacterData, Text, Comment, DocumentFragment, Element });
})
