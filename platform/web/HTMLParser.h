#pragma once
// platform::HTMLParser — turns markup into a flat list of nodes with Gumbo,
// the HTML5 parsing algorithm: any bytes give a tree (malformed markup is
// repaired, invalid UTF-8 becomes U+FFFD), never a crash.
//
// Some inputs take the parsing algorithm quadratic time (tens of thousands of
// nested elements) or a great deal of memory, so every parse runs within a
// budget of CPU time and of memory; past either it stops and fails instead of
// holding the main thread. Main thread; no shared state.

#include "platform/core/ErrorOr.h"
#include "platform/foundation/Clock.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// One node of a parsed tree. Nodes come in document order; a node's parent
// comes before it. The document itself (or the fragment's context) is the
// parent -1 and is not listed. The doctype is left out.
struct HTMLNode {
    enum class Kind { Element, Text, Comment };

    int parent = -1;
    Kind kind = Kind::Element;
    // Elements: the tag name in lower case ("div", "my-widget").
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Text and comments: the decoded text.
    std::string text;
    // The line (from 1) where the node starts in the markup.
    int line = 1;

    const std::string* attribute(std::string_view attributeName) const;
};

class HTMLParser {
public:
    struct Budget {
        Duration cpuTime = std::chrono::seconds(10);
        std::size_t memory = 512 * 1024 * 1024;
    };

    // A whole document: html, head and body always exist.
    static ErrorOr<std::vector<HTMLNode>> parseDocument(std::string_view markup, const Budget& budget);
    // Markup as the content of an element named contextElement ("div" for
    // innerHTML); only the fragment's own nodes are listed.
    static ErrorOr<std::vector<HTMLNode>> parseFragment(
        std::string_view markup, std::string_view contextElement, const Budget& budget);
};

} // namespace platform
