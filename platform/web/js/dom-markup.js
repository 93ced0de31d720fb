// Markup in and out: serialising nodes (innerHTML, outerHTML) and building
// nodes from the parser's records (the document, fragments).
(function (native, internals, window, dom) {
'use strict';
const { PARENT, CHILDREN, NAME, ATTRIBUTES, DATA, STARTED, LINE, CREATE, insert, makeElement, makeCharacterData } = dom;
const VOID_ELEMENTS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param',
    'source', 'track', 'wbr']);
const RAW_TEXT_ELEMENTS = new Set(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'plaintext']);

function escapeText(text) { return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;'); }
function escapeAttribute(text) { return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/\u00a0/g, '&nbsp;'); }

function serialize(node, parent) {
    const { Element, Text, Comment } = dom;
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

// records: [parent, kind, name, attributes, text, line] in document order, a parent before its children.
function build(records, root) {
    const { Text, Comment } = dom;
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
    const fragment = new dom.DocumentFragment(CREATE);
    build(native.parseFragment(String(markup), context), fragment);
    return fragment;
}

function replaceChildren(parent, fragment) {
    for (const child of parent[CHILDREN])
        child[PARENT] = null;
    parent[CHILDREN].length = 0;
    insert(parent, fragment, null);
}

Object.assign(dom, { serialize, serializeChildren, build, parseFragment, replaceChildren });
})
