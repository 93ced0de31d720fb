#pragma once
// Percent escaping of text for URLs, with the platform's legacy character set:
// ASCII letters, digits and ! $ & ' ( ) * + , - . / : ; = ? @ _ ~ stay as they
// are; every other byte of the UTF-8 text (space, " # % < > [ \ ] ^ ` { | },
// controls, non-ASCII) becomes %XX with upper-case hexadecimal digits.
//
// Because '%' is escaped too, replacing the escapes of an escaped UTF-8 text
// always gives the text back. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::string stringByAddingPercentEscapesUsingEncoding(std::string_view text);

// Replaces every %XX (either case of hexadecimal digit) by its byte. None when
// a '%' is not followed by two hexadecimal digits or the result is not UTF-8.
std::optional<std::string> stringByReplacingPercentEscapesUsingEncoding(std::string_view text);

// A text for one query value or name: every byte but the unreserved ASCII
// letters, digits and - . _ ~ becomes %XX (uriparser), so "&", "=", "#", "+"
// and "%" cannot end the value or start another parameter.
std::string stringByAddingPercentEscapesForQueryValue(std::string_view text);

} // namespace platform
