#pragma once
// The page's document: Node, Element, Text, Comment, DocumentFragment and
// Document over a tree built from the parsed markup; getElementById,
// getElementsByTagName, querySelector, createElement, appendChild,
// textContent, innerHTML, attributes, inline event handler attributes
// (<body onload="...">), link activation, readyState and currentScript.
//
// Written in JavaScript (platform/web/js: dom-tree.js, dom-selectors.js,
// dom-markup.js, dom-nodes.js, document.js) so that nodes are ordinary
// objects the engine's garbage collector owns: identity, expando properties
// and listeners stay with a node for as long as the page can reach it. The
// files run once in every new page after EventBinding's. The native side
// builds the parsed tree through internals.buildDocument and learns of what
// the page's script does through the native hooks below.

#include "platform/web/EmbeddedScript.h"
#include "platform/web/HTMLParser.h"

#include <JavaScriptCore/JavaScript.h>

#include <span>
#include <vector>

namespace platform {

class WebPage;

struct DocumentBinding {
    // Adds the native hooks the script reads to native.
    static void install(WebPage& page, JSObjectRef native);
    // Parsed nodes as the records internals.buildDocument takes:
    // [parent, kind (1 element, 3 text, 8 comment), name, [name, value, ...], text, line].
    static JSObjectRef makeRecords(JSContextRef context, const std::vector<HTMLNode>& nodes);

    // The document's files in the order they run. Each is a function of
    // (native, internals, window, dom), dom being an object private to these
    // files through which each hands what it defines to the later ones.
    // Together they read the native hooks resolveURL(text), documentURL(),
    // parseFragment(markup, context), runScriptElement(element, src, text),
    // navigateFrame(url), followLink(url) and reportException(error), and add
    // to internals: buildDocument(records), setReadyState(state),
    // setCurrentScript(element), tapElement(id), runJavaScriptURL(code) and
    // document.
    static std::span<const EmbeddedScript* const> scriptFiles();
};

} // namespace platform
