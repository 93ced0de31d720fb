#pragma once
// The execution time limit of a JavaScriptCore context group. The library
// exports these functions but ships their declarations only in a private
// header, so they are declared here, once, with the library's signatures.
//
// With a limit set, a script that runs longer than `limit` seconds of CPU time
// makes the engine call `callback`; answering true terminates the script with
// an uncatchable exception, and the evaluation returns with that exception.

#include <JavaScriptCore/JavaScript.h>

extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void* userData);

JS_EXPORT void JSContextGroupSetExecutionTimeLimit(
    JSContextGroupRef group, double limit, JSShouldTerminateCallback callback, void* userData);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}
