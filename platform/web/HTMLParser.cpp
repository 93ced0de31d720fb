/*
 * Parses markup with Gumbo under a CPU-time and memory budget and flattens the tree into HTMLNode
 * records. Every Gumbo allocation goes through a GumboArena, which counts bytes, checks thread CPU
 * time and longjmps back into parse when a limit is passed or malloc fails. The arena's destructor
 * then frees every block still listed. A parse that completes is walked iteratively by flatten.
 * parseFragment maps its context name to a Gumbo tag and falls back to div.
 */
#include "platform/web/HTMLParser.h"

#include "platform/core/ASCIICase.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

// Gumbo's memory, all in one list so that a parse stopped half-way (by a
// longjmp out of the allocator) can still free everything it allocated, and so
// that a finished tree is freed without Gumbo's recursive destructor.
class GumboArena {
public:
    // The deadline is absolute: the thread's CPU time at construction plus the budget, so only
    // time spent from here on counts.
    explicit GumboArena(const HTMLParser::Budget& budget) :
        memoryLimit_(budget.memory), cpuDeadline_(threadCPUTime() + budget.cpuTime) {}
    // Walks the list and frees each block that Gumbo never gave back.
    ~GumboArena() {
        while (head_) {
            Block* next = head_->next;
            std::free(head_);
            head_ = next;
        }
    }
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;

    std::jmp_buf escape;
    bool exceededTime = false;
    bool exceededMemory = false;

    static void* allocate(void* userData, std::size_t size) { return static_cast<GumboArena*>(userData)->take(size); }
    static void deallocate(void* userData, void* pointer) { static_cast<GumboArena*>(userData)->give(pointer); }

private:
    // A header placed before each allocation. The max_align_t alignment keeps block + 1 aligned
    // for anything Gumbo stores there. The two links let give unlink a block in constant time.
    struct alignas(std::max_align_t) Block {
        Block* previous;
        Block* next;
        std::size_t size;
    };

    static Duration threadCPUTime() {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    void* take(std::size_t size) {
        // Checking the clock on every allocation would cost more than the parse.
        if (++allocations_ % 64 == 0 && threadCPUTime() > cpuDeadline_) {
            exceededTime = true;
            std::longjmp(escape, 1);
        }
        // The room left is memoryLimit_ minus used_, clamped at zero so the unsigned subtraction
        // cannot wrap. For example, with limit 100 and 90 used, size 10 passes and size 11 fails.
        if (size > memoryLimit_ - std::min(used_, memoryLimit_)) {
            exceededMemory = true;
            std::longjmp(escape, 1);
        }
        auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
        if (!block) {
            exceededMemory = true;
            std::longjmp(escape, 1);
        }
        block->previous = nullptr;
        block->next = head_;
        block->size = size;
        if (head_)
            head_->previous = block;
        head_ = block;
        used_ += size;
        return block + 1;
    }

    void give(void* pointer) {
        if (!pointer)
            return;
        // Steps back from the pointer that take returned to the header that take wrote. Only
        // pointers from take may come here.
        Block* block = static_cast<Block*>(pointer) - 1;
        if (block->previous)
            block->previous->next = block->next;
        else
            head_ = block->next;
        if (block->next)
            block->next->previous = block->previous;
        used_ -= block->size;
        std::free(block);
    }

    Block* head_ = nullptr;
    std::size_t used_ = 0;
    std::size_t memoryLimit_;
    Duration cpuDeadline_;
    unsigned allocations_ = 0;
};

// Known tags use Gumbo's normalized name. Unknown ones take the original tag text, which
// gumbo_tag_from_original_text trims to the bare name, then lowercase it. A null piece gives an
// empty name.
std::string tagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return asciiLowercased(std::string_view(piece.data ? piece.data : "", piece.data ? piece.length : 0));
}

// Flattens the tree below root (root itself excluded) into nodes, without recursion.
std::vector<HTMLNode> flatten(const GumboNode* root) {
    std::vector<HTMLNode> nodes;
    // Each entry: a node still to visit and the index of its parent in nodes.
    std::vector<std::pair<const GumboNode*, int>> pending;
    auto pushChildren = [&](const GumboNode* node, int index) {
        const GumboVector* children
            = node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
        // Children are pushed last to first so the stack pops them in document order. For example,
        // children A, B, C are pushed as C, B, A, and A is visited first.
        for (unsigned i = children->length; i > 0; --i)
            pending.emplace_back(static_cast<const GumboNode*>(children->data[i - 1]), index);
    };
    pushChildren(root, -1);
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        HTMLNode record;
        record.parent = parent;
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& element = node->v.element;
            record.kind = HTMLNode::Kind::Element;
            record.name = tagName(element);
            record.line = static_cast<int>(element.start_pos.line);
            for (unsigned i = 0; i < element.attributes.length; ++i) {
                auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                record.attributes.emplace_back(attribute->name, attribute->value);
            }
            nodes.push_back(std::move(record));
            // The element's index is known only after push_back, so its children are queued now;
            // every parent index therefore points earlier in the list.
            pushChildren(node, static_cast<int>(nodes.size() - 1));
            continue;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_COMMENT:
            record.kind = node->type == GUMBO_NODE_COMMENT ? HTMLNode::Kind::Comment : HTMLNode::Kind::Text;
            record.text = node->v.text.text;
            record.line = static_cast<int>(node->v.text.start_pos.line);
            nodes.push_back(std::move(record));
            continue;
        case GUMBO_NODE_DOCUMENT:
            continue;
        }
    }
    return nodes;
}

// Time takes precedence. The code is 1 when the deadline passed; otherwise it is 2 for memory,
// which also covers a failed malloc.
Error budgetError(const GumboArena& arena) {
    return Error::withDescription("TWHTMLParserErrorDomain", arena.exceededTime ? 1 : 2,
        arena.exceededTime ? "The markup took too long to parse." : "The markup needs too much memory to parse.");
}

ErrorOr<std::vector<HTMLNode>> parse(
    std::string_view markup, GumboTag context, bool fragment, const HTMLParser::Budget& budget) {
    GumboArena arena(budget);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboArena::allocate;
    options.deallocator = &GumboArena::deallocate;
    options.userdata = &arena;
    // With max_errors 0, Gumbo records no parse errors, so malformed markup costs no extra memory.
    options.max_errors = 0;
    options.fragment_context = context;
    // The arena owns everything Gumbo allocates; jumping back here leaves
    // nothing behind once the arena goes.
    GumboOutput* volatile output = nullptr;
    if (setjmp(arena.escape) == 0)
        output = gumbo_parse_with_options(&options, markup.empty() ? "" : markup.data(), markup.size());
    if (!output)
        return budgetError(arena);
    // For a fragment, flattening starts below root, so only the fragment's own nodes are listed. A
    // document starts below the document node and keeps html, head and body.
    const GumboNode* root = fragment ? output->root : output->document;
    return flatten(root);
}

} // namespace

const std::string* HTMLNode::attribute(std::string_view attributeName) const {
    for (const auto& [name, value] : attributes) {
        if (name == attributeName)
            return &value;
    }
    return nullptr;
}

ErrorOr<std::vector<HTMLNode>> HTMLParser::parseDocument(std::string_view markup, const Budget& budget) {
    return parse(markup, GUMBO_TAG_LAST, false, budget);
}

ErrorOr<std::vector<HTMLNode>> HTMLParser::parseFragment(
    std::string_view markup, std::string_view contextElement, const Budget& budget) {
    std::string name = asciiLowercased(contextElement);
    GumboTag context = gumbo_tag_enum(name.c_str());
    // An unknown name, such as "my-widget", falls back to a div context.
    if (context == GUMBO_TAG_UNKNOWN || context == GUMBO_TAG_LAST)
        context = GUMBO_TAG_DIV;
    return parse(markup, context, true, budget);
}

} // namespace platform
