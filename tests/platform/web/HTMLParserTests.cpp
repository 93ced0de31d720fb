/*
 * Parses HTML documents and fragments and compares a one-line summary of the resulting nodes with
 * the expected text. The parser returns a flat vector in document order, where each node gives the
 * index of its parent and -1 marks a top-level node, so the summary shows the shape of the tree.
 * The tests cover implied elements, raw script text, bad bytes, line numbers, the parsing context
 * of fragments, and the time and memory budget that stops a parse.
 */
#include "platform/web/HTMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::HTMLNode;
using platform::HTMLParser;

namespace {

// "name@parent" for elements, "'text'@parent" for text, "<!text>@parent" for comments.
std::string summary(const std::vector<HTMLNode>& nodes) {
    std::string text;
    for (const HTMLNode& node : nodes) {
        if (!text.empty())
            text += " ";
        // Attributes are printed in the order the node holds them.
        if (node.kind == HTMLNode::Kind::Element) {
            text += node.name;
            for (const auto& [name, value] : node.attributes)
                text += "[" + name + "=" + value + "]";
        } else if (node.kind == HTMLNode::Kind::Text) {
            text += "'" + node.text + "'";
        } else {
            text += "<!" + node.text + ">";
        }
        text += "@" + std::to_string(node.parent);
    }
    return text;
}

} // namespace

TEST(HTMLParser, documents_become_flat_trees_in_document_order) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "html@-1 head@0 body@0"},
        {"<p id=a class='x y'>hi</p>", "html@-1 head@0 body@0 p[id=a][class=x y]@2 'hi'@3"},
        {"<!DOCTYPE html><title>T</title><!--c--><my-widget>&amp;&lt;</my-widget>",
            "html@-1 head@0 title@1 'T'@2 <!c>@1 body@0 my-widget@5 '&<'@6"},
        {"<table><td>cell</table>", "html@-1 head@0 body@0 table@2 tbody@3 tr@4 td@5 'cell'@6"},
        {"<p>one<p>two", "html@-1 head@0 body@0 p@2 'one'@3 p@2 'two'@5"},
        {"<script>if (a < b && c > d) {}</script>", "html@-1 head@0 script@1 'if (a < b && c > d) {}'@2 body@0"},
        // An invalid byte becomes U+FFFD; a NUL in text is dropped, as the parsing algorithm says.
        {std::string("<p>\xFF\0x", 6), "html@-1 head@0 body@0 p@2 '\xEF\xBF\xBDx'@3"},
    };
    for (const auto& [markup, expected] : cases) {
        // The empty braces leave the parse limits at their defaults.
        auto nodes = HTMLParser::parseDocument(markup, {});
        ASSERT_TRUE(nodes.hasValue()) << markup;
        EXPECT_EQ(summary(nodes.value()), expected) << markup;
    }
}

TEST(HTMLParser, nodes_know_their_line) {
    auto nodes = HTMLParser::parseDocument("<html>\n<body>\n\n<script>\nx()</script>", {});
    ASSERT_TRUE(nodes.hasValue());
    auto script = std::ranges::find(nodes.value(), std::string("script"), &HTMLNode::name);
    ASSERT_NE(script, nodes.value().end());
    EXPECT_EQ(script->line, 4);
    EXPECT_EQ(script[1].text, "\nx()");
    EXPECT_EQ(script[1].line, 4);
}

TEST(HTMLParser, fragments_parse_in_their_context) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"<b>bold</b> text", "div", "b@-1 'bold'@0 ' text'@-1"},
        {"<td>cell", "tr", "td@-1 'cell'@0"},
        {"<td>cell", "div", "'cell'@-1"},
        {"a<p>b", "no-such-element", "'a'@-1 p@-1 'b'@1"},
    };
    for (const auto& [markup, context, expected] : cases) {
        auto nodes = HTMLParser::parseFragment(markup, context, {});
        ASSERT_TRUE(nodes.hasValue()) << markup;
        EXPECT_EQ(summary(nodes.value()), expected) << markup << " in " << context;
    }
}

TEST(HTMLParser, parsing_past_its_budget_fails_instead_of_holding_the_thread) {
    std::string nested;
    for (int i = 0; i < 200000; ++i)
        nested += "<div>";
    // The limits are a time and a byte count: 200000 nested divs cannot finish within 20 ms,
    // although 512 MiB of memory is allowed.
    auto slow = HTMLParser::parseDocument(nested, {std::chrono::milliseconds(20), 512u << 20});
    ASSERT_TRUE(slow.isError());
    EXPECT_EQ(slow.error().localizedDescription(), "The markup took too long to parse.");

    // Four MiB of text exceeds the one MiB memory limit even with ten seconds to spare.
    std::string large(4 << 20, 'x');
    auto big = HTMLParser::parseDocument(large, {std::chrono::seconds(10), 1u << 20});
    ASSERT_TRUE(big.isError());
    EXPECT_EQ(big.error().localizedDescription(), "The markup needs too much memory to parse.");

    EXPECT_TRUE(HTMLParser::parseDocument("<p>fine</p>", {}).hasValue());
}
