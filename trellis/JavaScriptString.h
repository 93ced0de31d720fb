#pragma once
// escapedForJavaScriptString — makes an outside text (a callback identifier, a
// URL, a message, a file name) safe to place between the quotes of a
// JavaScript string literal, single or double. Ordinary texts come back
// unchanged, so a script built from them is exactly the plain one; a quote,
// backslash, line break, U+2028/U+2029 or "</" can no longer end the literal
// or the script element around it. Any thread.

#include <string>
#include <string_view>

std::string escapedForJavaScriptString(std::string_view text);
