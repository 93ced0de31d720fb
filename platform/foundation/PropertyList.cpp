/*
 * Converts between property-list bytes and Value trees using libplist, in XML or binary form.
 * Before the library parses input, fromBytes bounds what it will build. Binary lists go through
 * BinaryListShape, which walks the object graph by its offsets. XML lists go through
 * xmlNestingDepth, which counts container tags. Only then does valueFrom convert the parsed nodes
 * recursively under the same depth limit. Writing runs in the other direction: nodeFrom builds
 * library nodes, toXML serialises them, and writeToFile stores the result through FileManager.
 * Library nodes are owned by PlistNode until released into a parent.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/FileManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <plist/plist.h>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double referenceDateOffset = 978307200.0;

// Every read failure here carries the corrupt-read code.
Error readError(std::string description) {
    return Error::withDescription(
        std::string(Error::CocoaErrorDomain), Error::PropertyListReadCorrupt, std::move(description));
}

// Every write failure here carries the invalid-write code.
Error writeError(std::string description) {
    return Error::withDescription(
        std::string(Error::CocoaErrorDomain), Error::PropertyListWriteInvalid, std::move(description));
}

// plist_free releases a node together with its children. A child handed to a parent is therefore
// released from its PlistNode first, so that only the parent frees it.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistDeleter>;

// Used for buffers the library allocates with malloc: the dictionary iterator and each key it
// returns.
struct CFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using CString = std::unique_ptr<T, CFree>;

// The deepest nesting of <array> and <dict> elements, counting no further than
// limit + 1. Text inside comments counts too, which can only refuse more.
int xmlNestingDepth(std::span<const std::uint8_t> bytes, int limit) {
    // Each '<' is tested for "array" or "dict", optionally after '/'. The name must be followed by
    // '>', '/' or whitespace, so "<dictionary>" does not count. Closing tags lower the depth but
    // never below zero. For example, "<dict><array/></dict>" gives 1.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        bool closing = at + 1 < text.size() && text[at + 1] == '/';
        std::string_view rest = text.substr(at + 1 + (closing ? 1 : 0));
        std::size_t nameLength = rest.starts_with("array") ? 5 : rest.starts_with("dict") ? 4 : 0;
        // A tag name that ends the text has nothing after it to test, so it is skipped.
        if (nameLength == 0 || rest.size() == nameLength)
            continue;
        char after = rest[nameLength];
        if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\r' && after != '\n')
            continue;
        if (closing) {
            depth = std::max(depth - 1, 0);
            continue;
        }
        std::size_t end = rest.find('>');
        // A self-closing "<array/>" holds nothing, so it does not deepen the nesting.
        if (end != std::string_view::npos && end > 0 && rest[end - 1] == '/')
            continue;
        // Returns as soon as the limit is passed, so the result never exceeds limit + 1.
        if (++depth > limit)
            return depth;
    }
    return depth;
}

// The object graph of a binary list, read only as far as needed to bound what
// the library will build from it: the nesting depth and the number of values
// once shared objects are expanded (the library copies an object for every
// reference to it, so a few hundred bytes of shared references could otherwise
// expand into billions of values).
class BinaryListShape {
public:
    // Only a view is kept, so the bytes must outlive this object.
    explicit BinaryListShape(std::span<const std::uint8_t> data) : data_(data) {}

    // False when the graph is deeper than maximumDepth, expands to more values
    // than the list has bytes, has a cycle, or its layout is broken.
    bool isAcceptable(int maximumDepth);

private:
    // One container on the walk's stack. firstReference is the byte offset of its reference list.
    // For a dictionary, referenceCount covers keys and values together. expandedSize starts at 1
    // for the container itself.
    struct Container {
        std::uint64_t object = 0;
        std::uint64_t firstReference = 0;
        std::uint64_t referenceCount = 0;
        std::uint64_t nextReference = 0;
        bool isDictionary = false;
        std::uint16_t tallestChild = 0;
        std::uint64_t expandedSize = 1;
    };

    // Bounds are checked by subtraction so that a large offset cannot overflow. Width is limited
    // to 1–8 bytes, which fits the 64-bit result.
    std::optional<std::uint64_t> readBigEndian(std::uint64_t offset, std::uint64_t width) const {
        if (width == 0 || width > 8 || offset > data_.size() || data_.size() - offset < width)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::uint64_t index = 0; index < width; ++index)
            value = (value << 8) | data_[offset + index];
        return value;
    }

    bool readTrailer();
    std::optional<std::uint64_t> objectOffset(std::uint64_t object) const;
    // The element count after the marker at offset and where the elements start.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> countAndStart(std::uint64_t offset) const;
    // The container layout of object, or a non-container (nothing to follow);
    // none when the object cannot be read.
    std::optional<std::optional<Container>> open(std::uint64_t object) const;
    // The library asserts (ending the process) on a dictionary key with a NUL
    // character, which only a binary list can hold.
    bool isUsableKey(std::uint64_t object) const;

    std::span<const std::uint8_t> data_;
    std::uint64_t offsetSize_ = 0;
    std::uint64_t referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t rootObject_ = 0;
    std::uint64_t offsetTable_ = 0;
};

// Reads the 32-byte trailer at the end of the data. Byte 6 gives the offset width, byte 7 the
// reference width, and bytes 8, 16 and 24 hold the object count, root object and table offset. The
// final check divides rather than multiplies to avoid overflow. For example, a 100-byte list has
// its trailer at 68, so a table at 60 with 2-byte offsets can hold at most 4 objects.
bool BinaryListShape::readTrailer() {
    constexpr std::size_t headerSize = 8;
    constexpr std::size_t trailerSize = 32;
    if (data_.size() < headerSize + trailerSize)
        return false;
    std::uint64_t trailer = data_.size() - trailerSize;
    offsetSize_ = data_[trailer + 6];
    referenceSize_ = data_[trailer + 7];
    objectCount_ = *readBigEndian(trailer + 8, 8);
    rootObject_ = *readBigEndian(trailer + 16, 8);
    offsetTable_ = *readBigEndian(trailer + 24, 8);
    return offsetSize_ >= 1 && offsetSize_ <= 8 && referenceSize_ >= 1 && referenceSize_ <= 8 && objectCount_ > 0
        && rootObject_ < objectCount_ && offsetTable_ >= headerSize && offsetTable_ < trailer
        && objectCount_ <= (trailer - offsetTable_) / offsetSize_;
}

// Callers pass object below objectCount_, so the entry lies in the table. An offset is accepted
// only if it points before the table, which keeps the marker byte read later in range.
std::optional<std::uint64_t> BinaryListShape::objectOffset(std::uint64_t object) const {
    auto offset = readBigEndian(offsetTable_ + object * offsetSize_, offsetSize_);
    if (!offset || *offset >= offsetTable_)
        return std::nullopt;
    return offset;
}

// The marker's low nibble is the count. 0xF means an integer object follows, with marker 0x1n and
// a width of 2^n bytes. For example, 0xAF 0x11 0x01 0x2C gives 300 elements starting at offset +
// 4. Keeping position at or before the table lets callers subtract from offsetTable_ safely.
std::optional<std::pair<std::uint64_t, std::uint64_t>> BinaryListShape::countAndStart(std::uint64_t offset) const {
    std::uint64_t position = offset + 1;
    std::uint64_t count = data_[offset] & 0x0F;
    if (count == 0x0F) {
        auto countMarker = readBigEndian(position, 1);
        if (!countMarker || (*countMarker >> 4) != 0x1 || (*countMarker & 0x0F) > 3)
            return std::nullopt;
        std::uint64_t width = std::uint64_t(1) << (*countMarker & 0x0F);
        auto wideCount = readBigEndian(position + 1, width);
        if (!wideCount)
            return std::nullopt;
        count = *wideCount;
        position += 1 + width;
    }
    if (count > data_.size() || position > offsetTable_)
        return std::nullopt;
    return std::pair(count, position);
}

// Type nibble 0xA is an array, 0xC a set and 0xD a dictionary. Anything else is a leaf with
// nothing to follow. A dictionary's count is doubled because its key references come before its
// value references.
std::optional<std::optional<BinaryListShape::Container>> BinaryListShape::open(std::uint64_t object) const {
    auto offset = objectOffset(object);
    if (!offset)
        return std::nullopt;
    std::uint8_t type = data_[*offset] >> 4;
    bool isArrayOrSet = type == 0xA || type == 0xC;
    bool isDictionary = type == 0xD;
    if (!isArrayOrSet && !isDictionary)
        return std::optional<Container>();

    auto layout = countAndStart(*offset);
    if (!layout)
        return std::nullopt;
    auto [count, position] = *layout;
    if (isDictionary)
        count *= 2;
    // The whole reference list must fit before the offset table.
    if (count > (offsetTable_ - position) / referenceSize_)
        return std::nullopt;
    Container container;
    container.object = object;
    container.firstReference = position;
    container.referenceCount = count;
    container.isDictionary = isDictionary;
    return std::optional<Container>(container);
}

// Type 0x5 holds one-byte characters and 0x6 two-byte units. A unit that is all zero bytes is
// refused. Keys of any other type pass here unchanged.
bool BinaryListShape::isUsableKey(std::uint64_t object) const {
    auto offset = objectOffset(object);
    if (!offset)
        return false;
    std::uint8_t type = data_[*offset] >> 4;
    std::uint64_t unitSize = type == 0x5 ? 1 : type == 0x6 ? 2 : 0;
    if (unitSize == 0)
        return true;
    auto layout = countAndStart(*offset);
    if (!layout || layout->first > (offsetTable_ - layout->second) / unitSize)
        return false;
    for (std::uint64_t unit = 0; unit < layout->first; ++unit) {
        std::uint64_t at = layout->second + unit * unitSize;
        if (data_[at] == 0 && (unitSize == 1 || data_[at + 1] == 0))
            return false;
    }
    return true;
}

// Walks the graph depth-first with an explicit stack, so hostile nesting cannot exhaust the native
// stack. Sizes are stored per object, so a shared subtree is walked once but counted at each
// reference, mirroring the library's copying. The total is bounded by the byte count.
bool BinaryListShape::isAcceptable(int maximumDepth) {
    if (!readTrailer())
        return false;
    const std::uint64_t maximumSize = data_.size();
    // Per object: 0 not seen, 1 being walked, 2 + height when done.
    std::vector<std::uint16_t> mark(objectCount_, 0);
    std::vector<std::uint64_t> expandedSize(objectCount_, 1);
    std::vector<Container> path;

    // A leaf is finished at once with height 0. A container is pushed only if the stack can grow
    // by one within maximumDepth.
    auto enter = [&](std::uint64_t object) -> bool {
        auto opened = open(object);
        if (!opened)
            return false;
        if (!*opened) {
            mark[object] = 2;
            return true;
        }
        if (path.size() + 1 > static_cast<std::size_t>(maximumDepth))
            return false;
        mark[object] = 1;
        path.push_back(**opened);
        return true;
    };

    if (!enter(rootObject_))
        return false;
    while (!path.empty()) {
        Container& current = path.back();
        // All of this container's references have been visited. Its height and size are recorded,
        // and both are folded into its parent.
        if (current.nextReference == current.referenceCount) {
            std::uint16_t height = current.tallestChild + 1;
            std::uint64_t size = current.expandedSize;
            mark[current.object] = height + 2;
            expandedSize[current.object] = size;
            path.pop_back();
            if (!path.empty()) {
                path.back().tallestChild = std::max(path.back().tallestChild, height);
                path.back().expandedSize += size;
                if (path.back().expandedSize > maximumSize)
                    return false;
            }
            continue;
        }
        auto child = readBigEndian(current.firstReference + current.nextReference * referenceSize_, referenceSize_);
        // In a dictionary, the first half of the references are keys.
        bool isKey = current.isDictionary && current.nextReference < current.referenceCount / 2;
        ++current.nextReference;
        // A mark of 1 means the child is an ancestor still on the stack, which is a cycle.
        if (!child || *child >= objectCount_ || mark[*child] == 1 || (isKey && !isUsableKey(*child)))
            return false;
        if (mark[*child] == 0) {
            if (!enter(*child))
                return false;
            // A container that was just pushed is walked next. A leaf falls through and is counted
            // at once.
            if (mark[*child] != 2)
                continue;
        }
        // A finished object: count its height and size under this reference too.
        std::uint16_t height = mark[*child] - 2;
        Container& parent = path.back();
        // A finished subtree can be reached again from a deeper place. For example, with
        // maximumDepth 3, a subtree of height 2 under a container at depth 2 reaches 4 and is
        // refused.
        if (path.size() + height > static_cast<std::size_t>(maximumDepth))
            return false;
        parent.tallestChild = std::max(parent.tallestChild, height);
        // For example, an array whose 10 references all point to one array of 10 leaves expands to
        // 1 + 10 × 11 = 111.
        parent.expandedSize += expandedSize[*child];
        if (parent.expandedSize > maximumSize)
            return false;
    }
    return true;
}

// The root is at depth 1, and each array or dictionary level adds one, checked against the same
// limit as the prescreen.
ErrorOr<Value> valueFrom(plist_t node, int depth) {
    if (depth > PropertyList::maximumDepth)
        return readError("The property list is nested too deeply.");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t boolean = 0;
        plist_get_bool_val(node, &boolean);
        return Value(boolean != 0);
    }
    case PLIST_UINT:
    // UIDs are read as plain integers, losing their distinct kind.
    case PLIST_UID: {
        std::uint64_t integer = 0;
        if (plist_get_node_type(node) == PLIST_UID)
            plist_get_uid_val(node, &integer);
        else
            plist_get_uint_val(node, &integer);
        return Value(static_cast<std::int64_t>(integer));
    }
    case PLIST_REAL: {
        double real = 0;
        plist_get_real_val(node, &real);
        return Value(real);
    }
    case PLIST_STRING: {
        // By pointer and length: the copying accessor asserts on a NUL inside the text.
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return Value(text ? std::string(text, length) : std::string());
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        auto* data = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
        return Value(data ? Bytes(data, data + length) : Bytes());
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Library dates count seconds from 2001, so 0 seconds becomes 978307200 since 1970.
        return Value(Date {referenceDateOffset + seconds + microseconds / 1e6});
    }
    case PLIST_ARRAY: {
        Array array;
        std::uint32_t size = plist_array_get_size(node);
        array.reserve(size);
        for (std::uint32_t index = 0; index < size; ++index) {
            auto element = valueFrom(plist_array_get_item(node, index), depth + 1);
            if (element.isError())
                return element;
            array.push_back(element.releaseValue());
        }
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dictionary;
        plist_dict_iter rawIterator = nullptr;
        // If no iterator is made, the loop below never runs. Either way the iterator is freed on
        // every exit, and each key is freed after its round.
        plist_dict_new_iter(node, &rawIterator);
        CString<void> iterator(rawIterator);
        while (iterator) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator.get(), &rawKey, &item);
            CString<char> key(rawKey);
            // A null item marks the end of the entries.
            if (!item)
                break;
            auto element = valueFrom(item, depth + 1);
            if (element.isError())
                return element;
            dictionary.set(key ? key.get() : "", element.releaseValue());
        }
        return Value(std::move(dictionary));
    }
    case PLIST_KEY:
    case PLIST_NONE:
        break;
    }
    return readError("The property list holds a value of unknown kind.");
}

// The depth limit matches reading, so anything written can also be read back. A null value is
// refused here, but inside a dictionary a null entry is skipped instead.
ErrorOr<PlistNode> nodeFrom(const Value& value, int depth) {
    if (depth > PropertyList::maximumDepth)
        return writeError("The value is nested too deeply for a property list.");
    switch (value.kind()) {
    case Value::Kind::Null:
        return writeError("A property list cannot hold null.");
    case Value::Kind::Boolean:
        return PlistNode(plist_new_bool(*value.boolean() ? 1 : 0));
    case Value::Kind::Integer:
        return PlistNode(plist_new_uint(static_cast<std::uint64_t>(*value.integer())));
    case Value::Kind::Double:
        return PlistNode(plist_new_real(*value.number()));
    case Value::Kind::Text:
        // plist_new_string takes a C string, so an embedded NUL would cut the text short. Such
        // text is refused instead.
        if (value.text()->find('\0') != std::string::npos)
            return writeError("A property-list string cannot hold a NUL character.");
        return PlistNode(plist_new_string(value.text()->c_str()));
    case Value::Kind::Bytes: {
        const Bytes& bytes = *value.bytes();
        return PlistNode(plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case Value::Kind::Date: {
        // Dates are floored to whole seconds and stored with zero microseconds. They must fit a
        // 32-bit count of seconds from 2001.
        double seconds = std::floor(value.date()->secondsSince1970 - referenceDateOffset);
        if (!std::isfinite(seconds) || seconds < std::numeric_limits<std::int32_t>::min()
            || seconds > std::numeric_limits<std::int32_t>::max())
            return writeError("The date is out of the range a property list can hold.");
        return PlistNode(plist_new_date(static_cast<std::int32_t>(seconds), 0));
    }
    case Value::Kind::Array: {
        PlistNode array(plist_new_array());
        for (const Value& element : *value.array()) {
            auto node = nodeFrom(element, depth + 1);
            if (node.isError())
                return node;
            // Ownership of the child passes to the array.
            plist_array_append_item(array.get(), node.releaseValue().release());
        }
        return array;
    }
    case Value::Kind::Dictionary: {
        PlistNode dictionary(plist_new_dict());
        for (const auto& [key, element] : *value.dictionary()) {
            if (element.isNull())
                continue;
            if (key.find('\0') != std::string::npos)
                return writeError("A property-list key cannot hold a NUL character.");
            auto node = nodeFrom(element, depth + 1);
            if (node.isError())
                return node;
            // Ownership of the child passes to the dictionary.
            plist_dict_set_item(dictionary.get(), key.c_str(), node.releaseValue().release());
        }
        return dictionary;
    }
    }
    return writeError("The value cannot be stored in a property list.");
}

} // namespace

// Empty input is refused before any library call.
ErrorOr<Value> PropertyList::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return readError("The property list is empty.");
    // The library takes a 32-bit length, so larger input is refused with a too-large read code.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return Error::withDescription(
            std::string(Error::CocoaErrorDomain), Error::FileReadTooLarge, "The property list is too large to read.");
    const char* data = reinterpret_cast<const char*>(bytes.data());
    auto length = static_cast<std::uint32_t>(bytes.size());
    bool binary = plist_is_binary(data, length) != 0;
    // The prescreen runs before the library parses, so the library never builds an over-deep,
    // cyclic or over-expanding tree.
    bool acceptable = binary ? BinaryListShape(bytes).isAcceptable(maximumDepth)
                             : xmlNestingDepth(bytes, maximumDepth) <= maximumDepth;
    if (!acceptable)
        return readError("The property list is malformed, nested too deeply or too large once expanded.");

    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(data, length, &raw);
    else
        plist_from_xml(data, length, &raw);
    PlistNode root(raw);
    // A null root means the library could not parse the data.
    if (!root)
        return readError("The data is not a property list in XML or binary form.");
    return valueFrom(root.get(), 1);
}

ErrorOr<Value> PropertyList::fromFile(const std::string& path) {
    // Read errors from FileManager are passed through unchanged.
    auto contents = FileManager::defaultManager().contentsAtPath(path);
    if (contents.isError())
        return contents.releaseError();
    return fromBytes(contents.value());
}

ErrorOr<Bytes> PropertyList::toXML(const Value& value) {
    auto root = nodeFrom(value, 1);
    if (root.isError())
        return root.releaseError();
    char* raw = nullptr;
    std::uint32_t length = 0;
    // A null buffer means serialisation failed. On success the buffer is copied, then released
    // with the library's own free function.
    plist_to_xml(root.value().get(), &raw, &length);
    if (!raw)
        return writeError("The property list could not be written.");
    Bytes xml(raw, raw + length);
    plist_to_xml_free(raw);
    return xml;
}

// Always written as XML, replacing the file atomically through FileManager.
ErrorOr<void> PropertyList::writeToFile(const Value& value, const std::string& path) {
    auto xml = toXML(value);
    if (xml.isError())
        return xml.releaseError();
    return FileManager::defaultManager().writeFileAtomically(path, xml.value());
}

} // namespace platform
