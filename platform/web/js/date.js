// Date as the engine has it, except that "now" is the platform clock's.
(function (native, window) {
'use strict';
const EngineDate = window.Date;
function Date(...values) {
    if (!new.target)
        return new EngineDate(native.now()).toString();
    return values.length ? new EngineDate(...values) : new EngineDate(native.now());
}
Object.setPrototypeOf(Date, EngineDate);
Date.prototype = EngineDate.prototype;
Object.defineProperty(EngineDate.prototype, 'constructor', { value: Date, writable: true, configurable: true });
Date.now = () => native.now();
Object.defineProperty(window, 'Date', { value: Date, writable: true, configurable: true });
})
