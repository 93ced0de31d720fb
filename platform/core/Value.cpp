/*
 * Implements Value, a variant over null, boolean, integer, double, text, bytes, date, array and
 * dictionary. Its typed accessors return null or nullopt when the kind differs. Its lenient
 * conversions coerce between kinds, reading text through the NumberText functions. description
 * renders any value as text, recursing through containers with four spaces per level. Dictionary
 * keeps unique keys in insertion order. It searches linearly while small and keeps an index from
 * key to position from 16 entries on. set, remove and the constructors keep that index in step
 * with the positions.
 */
#include "platform/core/Value.h"

#include "platform/core/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace platform {

// A null pointer is stored as empty text, so the value is text either way.
Value::Value(const char* text) : storage_(std::string(text ? text : "")) {}
Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::Value(platform::Bytes bytes) : storage_(std::move(bytes)) {}
Value::Value(platform::Date date) : storage_(date) {}
Value::Value(platform::Array array) : storage_(std::in_place_type<platform::Array>, std::move(array)) {}
Value::Value(platform::Dictionary dictionary) :
    storage_(std::in_place_type<platform::Dictionary>, std::move(dictionary)) {}

const std::string* Value::text() const { return std::get_if<std::string>(&storage_); }
std::string* Value::text() { return std::get_if<std::string>(&storage_); }
const platform::Bytes* Value::bytes() const { return std::get_if<platform::Bytes>(&storage_); }

const platform::Array* Value::array() const { return std::get_if<platform::Array>(&storage_); }
platform::Array* Value::array() { return std::get_if<platform::Array>(&storage_); }
const platform::Dictionary* Value::dictionary() const { return std::get_if<platform::Dictionary>(&storage_); }
platform::Dictionary* Value::dictionary() { return std::get_if<platform::Dictionary>(&storage_); }

std::optional<platform::Date> Value::date() const {
    if (auto* date = std::get_if<platform::Date>(&storage_))
        return *date;
    return std::nullopt;
}

std::optional<bool> Value::boolean() const {
    if (auto* boolean = std::get_if<bool>(&storage_))
        return *boolean;
    return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const {
    if (auto* integer = std::get_if<std::int64_t>(&storage_))
        return *integer;
    return std::nullopt;
}

// Only numeric kinds answer: a boolean counts as 1 or 0, and an integer widens to double, rounding
// beyond 2^53. Text and all other kinds give nullopt instead of being parsed.
std::optional<double> Value::number() const {
    switch (kind()) {
    case Kind::Boolean:
        return std::get<bool>(storage_) ? 1.0 : 0.0;
    case Kind::Integer:
        return static_cast<double>(std::get<std::int64_t>(storage_));
    case Kind::Double:
        return std::get<double>(storage_);
    default:
        return std::nullopt;
    }
}

// Coerces every kind to int64. A double truncates and saturates: 3.9 gives 3, 1e30 gives
// INT64_MAX, NaN gives 0. Text reads its leading integer: " 42px" gives 42. Null, bytes, dates and
// containers give 0.
std::int64_t Value::integerValue() const {
    switch (kind()) {
    case Kind::Boolean:
        return std::get<bool>(storage_) ? 1 : 0;
    case Kind::Integer:
        return std::get<std::int64_t>(storage_);
    case Kind::Double:
        return saturatingInt64(std::get<double>(storage_));
    case Kind::Text:
        return leadingInteger(std::get<std::string>(storage_));
    default:
        return 0;
    }
}

std::int32_t Value::intValue() const {
    if (kind() == Kind::Text) {
        auto integer = leadingInteger(std::get<std::string>(storage_));
        // Text clamps to the int32 range, so "4294967297" gives 2147483647. The integer
        // 4294967297, by contrast, keeps its low 32 bits below and gives 1.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(integer, INT32_MIN, INT32_MAX));
    }
    // Numbers narrow the way the platform's number objects do: the low 32 bits.
    return static_cast<std::int32_t>(integerValue());
}

// Numbers convert through number(), and text is parsed by leadingDouble ("2.5e1x" gives 25). Every
// other kind gives 0.
double Value::doubleValue() const {
    if (auto number = this->number())
        return *number;
    if (auto* text = this->text())
        return leadingDouble(*text);
    return 0;
}

// Any nonzero number is true, NaN included, since NaN != 0. Text follows leadingBoolean, so "yes"
// and "007" are true, and "-0" and "no" are false.
bool Value::boolValue() const {
    if (auto number = this->number())
        return *number != 0;
    if (auto* text = this->text())
        return leadingBoolean(*text);
    return false;
}

namespace {

// Plain text is non-empty and uses only letters, digits and _ $ + / : . -, so it can be printed
// without quotes. Empty text therefore always prints as a pair of quotes.
bool isPlainDescriptionText(std::string_view text) {
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    });
}

// Only a double quote, a backslash and a line feed are escaped. Every other character is copied as
// it is, carriage returns included.
std::string quotedDescriptionText(std::string_view text) {
    if (isPlainDescriptionText(text))
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string dateDescription(Date date) {
    // Floors rather than truncates, so a time before 1970 with a fraction falls in the earlier
    // second. -0.5 becomes -1 and prints as 1969-12-31 23:59:59 +0000, since gmtime_r works in
    // UTC.
    auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

std::string bytesDescription(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Two lowercase hex digits per byte, with a space before every fourth byte after the
        // first. The bytes 01 02 03 04 05 print as <01020304 05>, and no bytes print as <>.
        if (i > 0 && i % 4 == 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text + ">";
}

// Writes value at nesting depth. Children are indented by (depth + 1) × 4 spaces and the closing
// bracket by depth × 4, so the top level closes at column 0. nested says whether text sits inside
// a container and so gets quoted. Every other kind falls back to description().
void appendDescription(std::string& out, const Value& value, int depth, bool nested) {
    const std::string indent(static_cast<std::size_t>(depth + 1) * 4, ' ');
    const std::string closingIndent(static_cast<std::size_t>(depth) * 4, ' ');
    // An array prints one element per line, with commas between elements. ["a b", "x"] becomes
    // "(", then four spaces and "a b" in quotes with a comma, then four spaces and x, then ")" on
    // its own line.
    if (auto* array = value.array()) {
        out += "(\n";
        for (std::size_t i = 0; i < array->size(); ++i) {
            out += indent;
            appendDescription(out, (*array)[i], depth + 1, true);
            out += i + 1 < array->size() ? ",\n" : "\n";
        }
        out += closingIndent + ")";
    } else if (auto* dictionary = value.dictionary()) {
        // Entries print in insertion order as "key = value;", with the last entry ending in a
        // semicolon as well. Keys are quoted by the same rule as nested text.
        out += "{\n";
        for (auto& [key, element] : *dictionary) {
            out += indent + quotedDescriptionText(key) + " = ";
            appendDescription(out, element, depth + 1, true);
            out += ";\n";
        }
        out += closingIndent + "}";
    } else if (auto* text = value.text()) {
        // Text at the top level prints raw; inside a container it may be quoted.
        out += nested ? quotedDescriptionText(*text) : *text;
    } else {
        out += value.description();
    }
}

} // namespace

std::string Value::description() const {
    switch (kind()) {
    case Kind::Null:
        return "<null>";
    case Kind::Boolean:
        // Booleans print as 1 and 0, the same as the integers they coerce to.
        return std::get<bool>(storage_) ? "1" : "0";
    case Kind::Integer:
        return std::to_string(std::get<std::int64_t>(storage_));
    case Kind::Double:
        return shortestDoubleText(std::get<double>(storage_));
    case Kind::Text:
        return std::get<std::string>(storage_);
    case Kind::Bytes:
        return bytesDescription(std::get<platform::Bytes>(storage_));
    case Kind::Date:
        return dateDescription(std::get<platform::Date>(storage_));
    case Kind::Array:
    // Containers start at depth 0 with nested false, so a bare text would not be quoted, but their
    // elements are.
    case Kind::Dictionary: {
        std::string out;
        appendDescription(out, *this, 0, false);
        return out;
    }
    }
    // Reached only if kind() returns a value outside the listed cases; it then gives empty text.
    return {};
}

// Kinds must match first, so the integer 1 and the double 1.0 are unequal. Doubles then compare
// with ==, so a NaN value never equals itself.
bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind())
        return false;
    // The same alternative on both sides: arrays compare element by element,
    // dictionaries key by key, null equals null.
    return std::visit(
        [&](const auto& left) { return left == std::get<std::decay_t<decltype(left)>>(b.storage_); }, a.storage_);
}

// ---- Dictionary ----

namespace {
// From this many entries on, a dictionary keeps a key index. Below it, every lookup scans
// entries_.
constexpr std::size_t IndexThreshold = 16;
}

// Goes through set, so a repeated key keeps its first position and its last value: {a:1, b:2, a:3}
// gives a=3, then b=2.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (auto& [key, value] : entries)
        set(key, value);
}

// The vector is taken whole and rebuilt only when keys repeat. The rebuild goes through set and so
// follows the same first-position, last-value rule.
Dictionary::Dictionary(std::vector<Entry> entries) : entries_(std::move(entries)) {
    if (!hasRepeatedKeys())
        return;
    auto given = std::move(entries_);
    clear();
    for (auto& [key, value] : given)
        set(std::move(key), std::move(value));
}

// Also builds the index of a large dictionary, which is right when the answer is no.
bool Dictionary::hasRepeatedKeys() {
    // Below the threshold a pairwise check is cheap. At or above it the index is built, and a
    // failed insertion means a repeated key. When there is no repeat, the index built here is the
    // one lookups need.
    if (entries_.size() < IndexThreshold) {
        for (std::size_t i = 1; i < entries_.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (entries_[j].first == entries_[i].first)
                    return true;
        return false;
    }
    index_ = std::make_unique<Index>();
    index_->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!index_->try_emplace(entries_[i].first, i).second)
            return true;
    return false;
}

Dictionary::Dictionary(const Dictionary& other) :
    entries_(other.entries_), index_(other.index_ ? std::make_unique<Index>(*other.index_) : nullptr) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other) {
        // The whole copy is built before *this is touched, so a throw while copying leaves this
        // dictionary unchanged.
        Dictionary copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Returns a position in entries_: from the index when one exists, otherwise from a linear scan.
std::optional<std::size_t> Dictionary::indexOf(std::string_view key) const {
    if (index_) {
        auto found = index_->find(key);
        if (found == index_->end())
            return std::nullopt;
        return found->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key)
            return i;
    return std::nullopt;
}

// Drops the index and builds it again from entries_, so that the stored positions match. A
// dictionary under 16 entries is left with no index.
void Dictionary::rebuildIndex() {
    index_.reset();
    if (entries_.size() < IndexThreshold)
        return;
    index_ = std::make_unique<Index>();
    index_->reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_->emplace(entries_[i].first, i);
}

const Value* Dictionary::find(std::string_view key) const {
    auto index = indexOf(key);
    return index ? &entries_[*index].second : nullptr;
}

Value* Dictionary::find(std::string_view key) {
    auto index = indexOf(key);
    return index ? &entries_[*index].second : nullptr;
}

const Value& Dictionary::get(std::string_view key) const {
    // A missing key returns one shared static null Value and inserts nothing, so get never changes
    // the dictionary.
    static const Value null;
    auto* value = find(key);
    return value ? *value : null;
}

void Dictionary::set(std::string key, Value value) {
    // An existing key keeps its position, and only its value is replaced.
    if (auto* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    // A new key is appended. It is then added to an existing index, or its arrival at 16 entries
    // triggers the first build of the index.
    if (index_)
        index_->emplace(entries_.back().first, entries_.size() - 1);
    else if (entries_.size() >= IndexThreshold)
        rebuildIndex();
}

// A missing key is inserted with a null value. The returned reference lives in entries_, so a
// later insertion that grows the vector can invalidate it.
Value& Dictionary::operator[](std::string_view key) {
    if (auto* existing = find(key))
        return *existing;
    set(std::string(key), Value());
    // set appends new keys, so the entry just made is the last one.
    return entries_.back().second;
}

bool Dictionary::remove(std::string_view key) {
    auto index = indexOf(key);
    if (!index)
        return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
    // Erasing shifts every later entry down one position, so the index is rebuilt. This also drops
    // the index once the dictionary falls below 16 entries.
    rebuildIndex();
    return true;
}

// Keys come back in insertion order.
std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (auto& entry : entries_)
        keys.push_back(entry.first);
    return keys;
}

// Equality ignores order. The sizes must match, and each key of a must be found in b with an equal
// value. Because keys are unique, this also accounts for every key of b.
bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size())
        return false;
    for (auto& [key, value] : a) {
        auto* other = b.find(key);
        if (!other || !(*other == value))
            return false;
    }
    return true;
}

} // namespace platform
