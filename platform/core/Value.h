#pragma once
// platform::Value — the property value that JSON text, property lists, settings
// and bridge arguments all decode to: null, boolean, 64-bit integer, double,
// UTF-8 text, bytes, date, array, or a dictionary that keeps insertion order.
//
// Values have value semantics: copying a value copies its containers. A value
// holds its array or dictionary in place, so what text(), array() and
// dictionary() point to lives as long as the value stays where it is. Equality
// is strict about kinds (true is not 1, 1 is not 1.0) and ignores the order of
// dictionary entries. Not thread-safe; a value belongs to one thread at a time.

#include <compare>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Value;
class Dictionary;

using Array = std::vector<Value>;
using Bytes = std::vector<std::uint8_t>;

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970 = 0;

    static Date fromMillisecondsSince1970(double milliseconds) { return {milliseconds / 1000.0}; }
    double millisecondsSince1970() const { return secondsSince1970 * 1000.0; }
    auto operator<=>(const Date&) const = default;
};

// A dictionary with text keys that remembers the order in which keys were first
// set. Setting an existing key replaces its value in place. Declared before
// Value so that a value holds its dictionary in place; the members that need
// a complete Value are defined after it.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;
    using iterator = std::vector<Entry>::iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    // The entries in their order; a key given again keeps its first position
    // and takes the later value, as setting them one by one would.
    explicit Dictionary(std::vector<Entry> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&&) noexcept = default;
    ~Dictionary() = default;

    std::size_t size() const;
    bool empty() const;
    bool contains(std::string_view key) const { return indexOf(key).has_value(); }

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The value for key, or null when absent.
    const Value& get(std::string_view key) const;
    void set(std::string key, Value value);
    // The value for key, inserting null at the end when absent.
    Value& operator[](std::string_view key);
    bool remove(std::string_view key);
    void clear();
    // Room for count entries in all, so that setting that many allocates once.
    void reserve(std::size_t count);

    std::vector<std::string> keys() const;

    const_iterator begin() const;
    const_iterator end() const;
    iterator begin();
    iterator end();

    // Same keys with equal values, in any order.
    friend bool operator==(const Dictionary&, const Dictionary&);

private:
    std::optional<std::size_t> indexOf(std::string_view key) const;
    void rebuildIndex();
    bool hasRepeatedKeys();

    std::vector<Entry> entries_;
    // Key positions, made only once the dictionary is large enough for a linear
    // search to hurt (a JSON object with thousands of members); small
    // dictionaries, by far the most, carry just the null pointer.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view> {}(key); }
    };
    using Index = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;
    std::unique_ptr<Index> index_;
};

class Value {
public:
    enum class Kind { Null, Boolean, Integer, Double, Text, Bytes, Date, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool boolean) : storage_(boolean) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T integer) : Value(static_cast<std::int64_t>(integer), IntegerTag {}) {}
    template <std::floating_point T>
    Value(T number) : Value(static_cast<double>(number), DoubleTag {}) {}
    Value(const char* text);
    Value(std::string_view text) : storage_(std::in_place_type<std::string>, text) {}
    Value(std::string text) : storage_(std::move(text)) {}
    Value(platform::Bytes bytes);
    Value(platform::Date date);
    Value(platform::Array array);
    Value(platform::Dictionary dictionary);

    // Copying and moving are out of line: GCC 12 misreads the inlined variant
    // moves as reads of uninitialised members (-Wmaybe-uninitialized).
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value() = default;

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isDouble() const { return kind() == Kind::Double; }
    // Booleans, integers and doubles are all numbers, as on the platform.
    bool isNumber() const { return isBoolean() || isInteger() || isDouble(); }
    bool isText() const { return kind() == Kind::Text; }
    bool isBytes() const { return kind() == Kind::Bytes; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }

    // Typed access: nullptr (or none) when the value is of another kind.
    const std::string* text() const;
    std::string* text();
    const platform::Bytes* bytes() const;
    const platform::Array* array() const;
    platform::Array* array();
    const platform::Dictionary* dictionary() const;
    platform::Dictionary* dictionary();
    std::optional<platform::Date> date() const;
    std::optional<bool> boolean() const;
    std::optional<std::int64_t> integer() const;
    // The number as a double, for booleans, integers and doubles; none otherwise.
    std::optional<double> number() const;

    // Platform conversions used by the system's readers of loosely typed input:
    // numbers convert (doubles truncate toward zero, saturating); texts give their
    // leading number after optional spaces and sign ("42abc" gives 42, "abc" 0);
    // every other kind gives 0 / false.
    std::int64_t integerValue() const;
    std::int32_t intValue() const;
    double doubleValue() const;
    // Non-zero numbers are true; a text is true when it starts (after spaces,
    // sign and zeros) with Y, y, T, t or a digit 1-9.
    bool boolValue() const;

    // The text that "%@" prints: texts as they are, numbers as numbers
    // (booleans 1 and 0), null as "<null>", containers in the platform's
    // old-style property-list notation.
    std::string description() const;

    friend bool operator==(const Value&, const Value&);

private:
    struct IntegerTag {};
    struct DoubleTag {};
    Value(std::int64_t integer, IntegerTag) : storage_(integer) {}
    Value(double number, DoubleTag) : storage_(number) {}

    // Alternatives in the order of Kind.
    // Containers are held in place, not boxed: a value with an array or a
    // dictionary is one allocation (the elements) and moves without any.
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, platform::Bytes,
        platform::Date, platform::Array, platform::Dictionary>;
    Storage storage_;
};

inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline void Dictionary::clear() {
    entries_.clear();
    index_.reset();
}
inline void Dictionary::reserve(std::size_t count) { entries_.reserve(count); }
inline Dictionary::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline Dictionary::const_iterator Dictionary::end() const { return entries_.end(); }
inline Dictionary::iterator Dictionary::begin() { return entries_.begin(); }
inline Dictionary::iterator Dictionary::end() { return entries_.end(); }

} // namespace platform
