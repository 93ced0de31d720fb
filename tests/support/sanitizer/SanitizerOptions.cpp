// Sanitizer settings compiled into every test program, since any of them may
// run JavaScriptCore. They apply whether the tests run through CTest or directly.

extern "C" {

// The engine's garbage collector finds live values by scanning the machine
// stack; with stack-use-after-return detection on, locals live in separate
// "fake" frames it does not scan, and values still in use could be collected.
const char* __asan_default_options() { return "detect_stack_use_after_return=0"; }

// Fontconfig keeps the font patterns cairo's text drawing looks up for the
// life of the process and never frees them.
const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

const char* __ubsan_default_options() {
    return "print_stacktrace=1:suppressions=" TW_SOURCE_DIR "/tests/support/sanitizer/suppressions.txt";
}
}
