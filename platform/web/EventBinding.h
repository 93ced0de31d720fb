#pragma once
// The page's events: Event and its kinds (CustomEvent, UIEvent, MouseEvent,
// KeyboardEvent, HashChangeEvent), DOMException, EventTarget with
// addEventListener / removeEventListener / dispatchEvent on window, and the
// dispatch that runs listeners through the capture, target and bubble phases
// along the path the document gives. A listener that throws is logged and the
// others still run.
//
// Written in JavaScript (platform/web/js/events.js): it runs once in every
// new page, before the page's own scripts, and keeps its state out of the
// page's reach.

#include "platform/web/EmbeddedScript.h"

#include <JavaScriptCore/JavaScript.h>

namespace platform {

class WebPage;

struct EventBinding {
    // Adds native.reportException.
    static void install(WebPage& page, JSObjectRef native);
    // A function of (native, internals, window): reads native.reportException
    // and native.now; adds Event, EventTarget, createEvent, dispatch, fire and
    // fireHashChange to internals.
    static const EmbeddedScript& script();
};

} // namespace platform
