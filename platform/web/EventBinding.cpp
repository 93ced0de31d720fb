/*
 * Provides the events script and installs its native reportException hook, which passes a thrown
 * value to the WebPage that owns the calling context.
 */
#include "platform/web/EventBinding.h"

#include "platform/web/BrowserScripts.h"
#include "platform/web/JSBindingSupport.h"
#include "platform/web/WebPage.h"

namespace platform {

const EmbeddedScript& EventBinding::script() { return scripts::events; }

namespace {

JSValueRef reportException(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
    const JSValueRef arguments[], JSValueRef*) {
    // With no arguments or no page, nothing is reported; undefined is returned either way.
    if (WebPage* page = WebPage::fromContext(context); page && count > 0)
        page->reportException(arguments[0]);
    return JSValueMakeUndefined(context);
}

} // namespace

void EventBinding::install(WebPage& page, JSObjectRef native) {
    js::setFunction(page.context(), native, "reportException", reportException);
}

} // namespace platform
