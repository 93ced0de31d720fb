// Feeds arbitrary bytes to the HTML parser, as a document and as a fragment in
// a context named by the first line. Aborts when the flat tree is malformed (a
// parent that does not come before its child, or is not an element); the
// sanitizers catch everything else. The budget keeps pathological nesting
// from stalling the run.

#include "platform/web/HTMLParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using platform::HTMLNode;
using platform::HTMLParser;

namespace {

void check(const std::vector<HTMLNode>& nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        int parent = nodes[i].parent;
        if (parent < -1 || parent >= static_cast<int>(i))
            std::abort();
        if (parent >= 0 && nodes[static_cast<std::size_t>(parent)].kind != HTMLNode::Kind::Element)
            std::abort();
        if (nodes[i].line < 1)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    HTMLParser::Budget budget {std::chrono::milliseconds(200), 64u << 20};
    if (auto nodes = HTMLParser::parseDocument(input, budget); nodes.hasValue())
        check(nodes.value());
    std::string_view context = input.substr(0, std::min(input.find('\n'), input.size()));
    if (auto nodes = HTMLParser::parseFragment(input.substr(context.size()), context, budget); nodes.hasValue())
        check(nodes.value());
    return 0;
}
