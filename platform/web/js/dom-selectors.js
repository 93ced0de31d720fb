// Selectors for querySelector, matches and closest, and the query methods
// that Document, DocumentFragment and Element share.
(function (native, internals, window, dom) {
'use strict';
const { PARENT, NAME, error, isElement, walk, descendants } = dom;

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
        return isElement(parent) && matchesSteps(parent, steps, index - 1);
    for (let ancestor = parent; isElement(ancestor); ancestor = ancestor[PARENT]) {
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
        return descendants(this, node => isElement(node) && (name === '*' || node[NAME] === name));
    },
    getElementsByClassName(names) {
        const wanted = String(names).split(/\s+/).filter(Boolean);
        return descendants(this, node => {
            if (!isElement(node) || !wanted.length)
                return false;
            const classes = (node.getAttribute('class') || '').split(/\s+/);
            return wanted.every(name => classes.includes(name));
        });
    },
    querySelector(selectors) {
        const list = parseSelector(selectors);
        return walk(this, node => node !== this && isElement(node) && matchesSelector(node, list));
    },
    querySelectorAll(selectors) {
        const list = parseSelector(selectors);
        return descendants(this, node => isElement(node) && matchesSelector(node, list));
    },
};

Object.assign(dom, { parseSelector, matchesSelector, queryMethods });
})
