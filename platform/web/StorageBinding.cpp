/*
 * Exposes StorageArea objects to script as Storage objects, with the usual methods plus
 * named-property access. Each object's private data is a heap-allocated weak_ptr to its area,
 * deleted in finalize, so the script object never keeps the area alive. Once the area is gone,
 * methods act on nothing and reads give null, 0 or undefined. The named-property hooks return
 * nullptr or false for Storage member names, which leaves them to the class's static values and
 * functions.
 */
#include "platform/web/StorageBinding.h"

#include "platform/web/JSBindingSupport.h"
#include "platform/web/JSString.h"
#include "platform/web/StorageArea.h"
#include "platform/web/WebPage.h"

#include <array>
#include <string_view>

namespace platform {

namespace {

// Names that the named-property hooks leave to normal lookup, so an item called "key" never hides
// the key method.
constexpr std::array<std::u16string_view, 6> memberNames = {u"getItem", u"setItem", u"removeItem", u"clear", u"key", u"length"};

// Each Storage object owns a weak reference to its area: the page owns the area.
std::shared_ptr<StorageArea> areaOf(JSObjectRef object) {
    auto* area = static_cast<std::weak_ptr<StorageArea>*>(JSObjectGetPrivate(object));
    return area ? area->lock() : nullptr;
}

void finalize(JSObjectRef object) { delete static_cast<std::weak_ptr<StorageArea>*>(JSObjectGetPrivate(object)); }

// An item shows as a property unless the name is a Storage member or found on the prototype chain.
bool isItemName(JSContextRef context, JSObjectRef object, std::u16string_view name) {
    for (std::u16string_view member : memberNames) {
        if (name == member)
            return false;
    }
    // When there is no prototype object, every non-member name counts as an item.
    JSValueRef prototype = JSObjectGetPrototype(context, object);
    if (!JSValueIsObject(context, prototype))
        return true;
    JSString key(name);
    return !JSObjectHasProperty(context, JSValueToObject(context, prototype, nullptr), key.get());
}

JSValueRef quotaExceeded(JSContextRef context, JSValueRef* exception) {
    return js::raise(context, exception, "QuotaExceededError",
        "The quota has been exceeded.");
}

JSValueRef getNamed(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef*) {
    auto area = areaOf(object);
    // Views the name's UTF-16 characters in place. The view lives only as long as name.
    std::u16string_view key(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(name)), JSStringGetLength(name));
    // Returning nullptr lets the engine continue with ordinary property lookup. This happens when
    // there is no area, when the name is shadowed, or when there is no such item.
    if (!area || !isItemName(context, object, key))
        return nullptr;
    const std::u16string* value = area->getItem(key);
    return value ? makeString(context, *value) : nullptr;
}

// Only member names are passed on to ordinary handling. Any other name, even one found on the
// prototype chain, is stored as an item converted to a string, so assigning 3 stores "3". True is
// returned even when the quota throws.
bool setNamed(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value, JSValueRef* exception) {
    std::u16string_view key(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(name)), JSStringGetLength(name));
    for (std::u16string_view member : memberNames) {
        if (key == member)
            return false;
    }
    if (auto area = areaOf(object); area && !area->setItem(key, toUTF16(context, value)))
        quotaExceeded(context, exception);
    return true;
}

bool deleteNamed(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef*) {
    auto area = areaOf(object);
    std::u16string_view key(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(name)), JSStringGetLength(name));
    // Deleting an absent or shadowed name falls back to an ordinary delete.
    if (!area || !area->getItem(key) || !isItemName(context, object, key))
        return false;
    area->removeItem(key);
    return true;
}

// Enumeration lists each item key. Methods and length are DontEnum, so they are not listed.
void namedProperties(JSContextRef, JSObjectRef object, JSPropertyNameAccumulatorRef names) {
    auto area = areaOf(object);
    if (!area)
        return;
    for (const std::u16string& key : area->keys())
        JSPropertyNameAccumulatorAddName(names, JSString(key).get());
}

// A missing argument becomes "undefined", so setItem("k") stores the text "undefined".
std::u16string argument(JSContextRef context, std::size_t count, const JSValueRef arguments[], std::size_t index) {
    return index < count ? toUTF16(context, arguments[index]) : u"undefined";
}

JSValueRef getItem(JSContextRef context, JSObjectRef, JSObjectRef self, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    auto area = areaOf(self);
    const std::u16string* value = area ? area->getItem(argument(context, count, arguments, 0)) : nullptr;
    // An absent item gives null, not undefined.
    return value ? makeString(context, *value) : JSValueMakeNull(context);
}

JSValueRef setItem(JSContextRef context, JSObjectRef, JSObjectRef self, std::size_t count, const JSValueRef arguments[],
    JSValueRef* exception) {
    // Over quota, nothing is stored and QuotaExceededError is thrown.
    if (auto area = areaOf(self);
        area && !area->setItem(argument(context, count, arguments, 0), argument(context, count, arguments, 1)))
        return quotaExceeded(context, exception);
    return JSValueMakeUndefined(context);
}

JSValueRef removeItem(JSContextRef context, JSObjectRef, JSObjectRef self, std::size_t count,
    const JSValueRef arguments[], JSValueRef*) {
    if (auto area = areaOf(self))
        area->removeItem(argument(context, count, arguments, 0));
    return JSValueMakeUndefined(context);
}

JSValueRef clear(JSContextRef context, JSObjectRef, JSObjectRef self, std::size_t, const JSValueRef[], JSValueRef*) {
    if (auto area = areaOf(self))
        area->clear();
    return JSValueMakeUndefined(context);
}

JSValueRef key(JSContextRef context, JSObjectRef, JSObjectRef self, std::size_t count, const JSValueRef arguments[],
    JSValueRef*) {
    auto area = areaOf(self);
    // A missing index counts as 0. A fractional index is truncated by the cast, so 1.7 reads key
    // 1.
    double index = js::numberArgument(context, count, arguments, 0, 0);
    if (!area || index < 0 || index >= static_cast<double>(area->length()))
        return JSValueMakeNull(context);
    auto name = area->key(static_cast<std::size_t>(index));
    return name ? makeString(context, *name) : JSValueMakeNull(context);
}

JSValueRef length(JSContextRef context, JSObjectRef object, JSStringRef, JSValueRef*) {
    auto area = areaOf(object);
    return JSValueMakeNumber(context, area ? static_cast<double>(area->length()) : 0);
}

JSClassRef storageClass() {
    static JSClassRef storageClass = [] {
        static const JSStaticValue values[] = {
            {"length", length, nullptr, kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum},
            {nullptr, nullptr, nullptr, 0},
        };
        constexpr JSPropertyAttributes method = kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum;
        static const JSStaticFunction functions[] = {
            {"getItem", getItem, method},
            {"setItem", setItem, method},
            {"removeItem", removeItem, method},
            {"clear", clear, method},
            {"key", key, method},
            {nullptr, nullptr, 0},
        };
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Storage";
        definition.staticValues = values;
        definition.staticFunctions = functions;
        // Frees the weak_ptr allocated in makeStorage.
        definition.finalize = finalize;
        definition.getProperty = getNamed;
        definition.setProperty = setNamed;
        definition.deleteProperty = deleteNamed;
        definition.getPropertyNames = namedProperties;
        return JSClassCreate(&definition);
    }();
    return storageClass;
}

JSObjectRef makeStorage(JSContextRef context, const std::shared_ptr<StorageArea>& area) {
    return JSObjectMake(context, storageClass(), new std::weak_ptr<StorageArea>(area));
}

} // namespace

// Both Storage objects are installed as read-only properties of window. They wrap the areas that
// the page's environment already holds.
void StorageBinding::install(WebPage& page) {
    JSContextRef context = page.context();
    JSObjectRef window = JSContextGetGlobalObject(context);
    js::setProperty(context, window, "localStorage", makeStorage(context, page.environment().localStorage), js::readOnly);
    js::setProperty(context, window, "sessionStorage", makeStorage(context, page.environment().sessionStorage), js::readOnly);
}

} // namespace platform
