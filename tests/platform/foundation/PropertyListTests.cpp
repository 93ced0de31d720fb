/*
 * Tests PropertyList reading and writing, using the libplist library to build binary inputs and to
 * convert XML. Helpers in the anonymous namespace hand-build binary lists of chosen shapes (deep
 * chains, exponential fan-out, cycles), plant a NUL byte into library output, and build nested
 * arrays as XML or as Value for the depth limit. The tests check that every value kind reads from
 * XML and binary and round-trips through XML, what writing refuses, and that damaged or hostile
 * input gives an error rather than a crash. They also check that a refused file write leaves the
 * previous file intact.
 */
#include "platform/foundation/PropertyList.h"

#include "tests/support/ErrorOrAssertions.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/ValuePrinter.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

using platform::Array;
using platform::Bytes;
using platform::Date;
using platform::Dictionary;
using platform::Error;
using platform::PropertyList;
using platform::Value;
using tw::test::failedWith;
using tw::test::succeeded;

namespace {

// Copies the text's bytes verbatim, with no terminator.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// 2001-01-01, where property-list dates count from.
constexpr double referenceDate = 978307200;

// Serialises root to binary with libplist and frees both the library buffer and root, so callers
// must not use root afterwards.
Bytes binaryFromLibrary(plist_t root) {
    char* raw = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &raw, &length);
    Bytes binary(raw, raw + length);
    plist_to_bin_free(raw);
    plist_free(root);
    return binary;
}

// Writes the lowest width bytes of value, most significant first; for example, 0x0102 at width 4
// gives 00 00 01 02.
void appendBigEndian(Bytes& out, std::uint64_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A binary list of count arrays in which array i holds fanOut references to
// array i + 1; the last is empty, or with cycle refers back to the first.
Bytes arrayGraph(std::uint32_t count, int fanOut, bool cycle = false) {
    // Follows the binary property-list layout: magic, objects, offset table, then a 32-byte
    // trailer.
    Bytes out = bytes("bplist00");
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t index = 0; index < count; ++index) {
        offsets.push_back(out.size());
        bool last = index + 1 == count;
        if (last && !cycle) {
            // 0xA0 marks an array whose low nibble is the element count, so an empty array is the
            // single byte 0xA0.
            out.push_back(0xA0);
            continue;
        }
        // fanOut goes in the low nibble, so it must stay below 15. Each reference is a 4-byte
        // object index.
        out.push_back(static_cast<std::uint8_t>(0xA0 | fanOut));
        for (int reference = 0; reference < fanOut; ++reference)
            appendBigEndian(out, last ? 0 : index + 1, 4);
    }
    // The offset of the offset table, recorded for the trailer.
    std::uint64_t table = out.size();
    for (auto offset : offsets)
        appendBigEndian(out, offset, 4);
    // Trailer: six unused bytes, offset size 4, reference size 4, the object count, top object 0
    // and the table offset, 32 bytes in all.
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(4);
    appendBigEndian(out, count, 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
}

// A binary dictionary {key: value} whose marker character in it is turned into NUL.
Bytes nulInBinary(std::string_view marker, const char* key, const char* value) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, key, plist_new_string(value));
    Bytes binary = binaryFromLibrary(root);
    // Keys and ASCII strings are stored as raw bytes in the binary, so a plain text search finds
    // the marker. The marker must occur in the output, and its X marks the byte to replace.
    std::string_view text(reinterpret_cast<const char*>(binary.data()), binary.size());
    auto at = text.find(marker);
    // For keyXnul, the X is at offset 3 of the match, so the key becomes key, NUL, nul.
    binary[at + marker.find('X')] = 0;
    return binary;
}

// Writes depth opening array tags, then as many closing ones, giving depth nested arrays with the
// innermost one empty.
Bytes nestedXML(int depth) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    for (int level = 0; level < depth; ++level)
        xml += "<array>";
    for (int level = 0; level < depth; ++level)
        xml += "</array>";
    return bytes(xml + "</plist>");
}

// Builds the same shape as nestedXML(depth): depth arrays in total, because the loop starts at 1
// and wraps the first empty array depth - 1 times.
Value nestedValue(int depth) {
    Value value = Array {};
    for (int level = 1; level < depth; ++level) {
        Value outer = Array {};
        outer.array()->push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// One dictionary holding each kind the writer supports, including markup characters and non-ASCII
// text, an empty string, the largest 64-bit integer and a real with a whole value.
Value everyKind() {
    return Dictionary {
        {"text", "Grüße <&> \"quoted\""},
        {"empty text", ""},
        {"integer", 42},
        {"negative", -7},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"real", 0.1},
        {"whole real", 3.0},
        {"true", true},
        {"false", false},
        {"date", Date {referenceDate + 86400}},
        {"data", Bytes {0, 1, 2, 0xFF}},
        {"array", Array {1, "two", Array {}, Dictionary {}}},
        {"nested", Dictionary {{"inner", Dictionary {{"deep", 1.5}}}}},
    };
}

} // namespace

TEST(PropertyList, reads_every_kind_from_xml) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key><string>com.example.a&amp;b</string>
	<key>count</key><integer>-12</integer>
	<key>ratio</key><real>2.5</real>
	<key>on</key><true/>
	<key>off</key><false/>
	<key>when</key><date>2001-01-02T00:00:10Z</date>
	<key>blob</key><data>AAEC/w==</data>
	<key>list</key><array><string>a</string><integer>1</integer><array/></array>
</dict>
</plist>)";
    auto value = PropertyList::fromBytes(bytes(xml));
    ASSERT_TRUE(succeeded(value));
    EXPECT_EQ(value.value(),
        Value(Dictionary {
            {"CFBundleIdentifier", "com.example.a&b"},
            {"count", -12},
            {"ratio", 2.5},
            {"on", true},
            {"off", false},
            {"when", Date {referenceDate + 86410}},
            {"blob", Bytes {0, 1, 2, 0xFF}},
            {"list", Array {"a", 1, Array {}}},
        }));
    // Keys keep their file order rather than being sorted, so CFBundleIdentifier stays first.
    EXPECT_EQ(value.value().dictionary()->keys().front(), "CFBundleIdentifier");
}

TEST(PropertyList, reads_every_kind_from_binary) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "text", plist_new_string("héllo"));
    // The library stores this as an unsigned 64-bit integer, yet it reads back as -3, so integers
    // are read as signed 64-bit.
    plist_dict_set_item(root, "integer", plist_new_uint(static_cast<std::uint64_t>(-3)));
    plist_dict_set_item(root, "real", plist_new_real(-0.5));
    plist_dict_set_item(root, "bool", plist_new_bool(1));
    // Seconds and microseconds after the reference date, so 100 s and 250000 µs read back as
    // referenceDate + 100.25.
    plist_dict_set_item(root, "date", plist_new_date(100, 250000));
    plist_dict_set_item(root, "data", plist_new_data("\x00\x7f", 2));
    // A UID reads back as a plain integer.
    plist_dict_set_item(root, "uid", plist_new_uid(9));
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_string("shared"));
    plist_array_append_item(array, plist_new_string("shared"));
    plist_dict_set_item(root, "array", array);

    auto value = PropertyList::fromBytes(binaryFromLibrary(root));
    ASSERT_TRUE(succeeded(value));
    EXPECT_EQ(value.value(),
        Value(Dictionary {
            {"text", "héllo"},
            {"integer", -3},
            {"real", -0.5},
            {"bool", true},
            {"date", Date {referenceDate + 100.25}},
            {"data", Bytes {0, 0x7f}},
            {"uid", 9},
            {"array", Array {"shared", "shared"}},
        }));
}

TEST(PropertyList, every_kind_round_trips_through_xml) {
    auto xml = PropertyList::toXML(everyKind());
    ASSERT_TRUE(succeeded(xml));
    auto back = PropertyList::fromBytes(xml.value());
    ASSERT_TRUE(succeeded(back));
    EXPECT_EQ(back.value(), everyKind());
    // Equality alone does not cover key order, so key order is checked separately to survive
    // writing and reading.
    EXPECT_EQ(back.value().dictionary()->keys(), everyKind().dictionary()->keys());
}

TEST(PropertyList, writing_drops_the_fraction_of_a_date) {
    // The fraction is dropped downward: -99.5 s relative to the reference date reads back as -100
    // s, not -99 s.
    auto xml = PropertyList::toXML(Value(Date {referenceDate - 99.5}));
    ASSERT_TRUE(succeeded(xml));
    EXPECT_EQ(PropertyList::fromBytes(xml.value()).value(), Value(Date {referenceDate - 100}));
}

TEST(PropertyList, null_in_a_dictionary_is_skipped_and_elsewhere_refused) {
    // A null dictionary value is left out of the output instead of failing the write.
    auto written = PropertyList::toXML(Dictionary {{"kept", 1}, {"gone", nullptr}});
    ASSERT_TRUE(succeeded(written));
    EXPECT_EQ(PropertyList::fromBytes(written.value()).value(), Value(Dictionary {{"kept", 1}}));

    struct Case {
        const char* name;
        Value value;
    };
    // Null is allowed only as a dictionary value. NUL bytes in strings or keys, dates outside the
    // supported range, and nesting one level past maximumDepth all make writing fail.
    const Case refused[] = {
        {"null", Value()},
        {"null in array", Array {1, nullptr, 3}},
        {"null in array in dictionary", Dictionary {{"list", Array {nullptr}}}},
        {"NUL in text", std::string("a\0b", 3)},
        {"NUL in key", Dictionary {{std::string("a\0b", 3), 1}}},
        {"date before 1933", Date {-1.2e9}},
        {"date after 2069", Date {3.2e9}},
        {"too deep", nestedValue(PropertyList::maximumDepth + 1)},
    };
    for (const Case& row : refused)
        EXPECT_TRUE(failedWith(PropertyList::toXML(row.value), Error::PropertyListWriteInvalid)) << row.name;
    // Exactly maximumDepth levels still write, so the limit is inclusive.
    EXPECT_TRUE(succeeded(PropertyList::toXML(nestedValue(PropertyList::maximumDepth))));
}

TEST(PropertyList, malformed_or_hostile_input_gives_an_error) {
    // Three one-element arrays take 19 bytes of magic and objects, so cutting to 20 keeps one byte
    // of the offset table and drops the trailer.
    Bytes truncatedBinary = arrayGraph(3, 1);
    truncatedBinary.resize(20);
    struct Case {
        const char* name;
        Bytes input;
    };
    // arrayGraph(64, 2) is only 64 shared objects but would expand to 2^63 leaves if copied out,
    // and the cycle case makes the last array refer back to the first. Every case must fail with
    // the read-corrupt error, not another code or a value.
    const Case cases[] = {
        {"empty", {}},
        {"not a list", bytes("hello, world")},
        {"unclosed dictionary", bytes("<plist><dict><key>a</key><string>b</string></plist>")},
        {"binary with NUL in a key", nulInBinary("keyXnul", "keyXnul", "value")},
        {"truncated binary", truncatedBinary},
        {"binary header only", bytes("bplist00")},
        {"xml nested too deep", nestedXML(PropertyList::maximumDepth + 1)},
        {"xml nested far too deep", nestedXML(200000)},
        {"binary nested too deep", arrayGraph(PropertyList::maximumDepth + 1, 1)},
        {"binary nested far too deep", arrayGraph(200000, 1)},
        {"binary that expands exponentially", arrayGraph(64, 2)},
        {"binary with a cycle", arrayGraph(3, 1, true)},
    };
    for (const Case& row : cases)
        EXPECT_TRUE(failedWith(PropertyList::fromBytes(row.input), Error::PropertyListReadCorrupt)) << row.name;

    // One level fewer than the refused depth reads fine, from XML and from binary.
    EXPECT_EQ(PropertyList::fromBytes(nestedXML(PropertyList::maximumDepth)).value(),
        nestedValue(PropertyList::maximumDepth));
    EXPECT_EQ(PropertyList::fromBytes(arrayGraph(PropertyList::maximumDepth, 1)).value(),
        nestedValue(PropertyList::maximumDepth));
    // A NUL inside a string value is accepted when reading; only a NUL in a key is refused.
    EXPECT_TRUE(succeeded(PropertyList::fromBytes(nulInBinary("valueXnul", "key", "valueXnul"))));
    // Four levels with fan-out 2 expand so that the bottom level holds 2^3 = 8 empty arrays, each
    // shared object repeated wherever it is referenced.
    EXPECT_EQ(PropertyList::fromBytes(arrayGraph(4, 2)).value(),
        Value(Array {Array {Array {Array {}, Array {}}, Array {Array {}, Array {}}},
            Array {Array {Array {}, Array {}}, Array {Array {}, Array {}}}}));
}

TEST(PropertyList, every_truncation_or_corrupted_byte_is_answered_without_crashing) {
    auto xml = PropertyList::toXML(everyKind()).value();
    plist_t root = nullptr;
    // Converts the same XML to binary through the library, so both formats hold the same content.
    plist_from_xml(reinterpret_cast<const char*>(xml.data()), static_cast<std::uint32_t>(xml.size()), &root);
    ASSERT_NE(root, nullptr);
    Bytes binary = binaryFromLibrary(root);

    // Results are ignored. Each truncation and each single-byte replacement only has to return
    // without crashing.
    for (const Bytes& original : {xml, binary}) {
        for (std::size_t length = 0; length < original.size(); ++length)
            (void)PropertyList::fromBytes(std::span(original.data(), length));
        for (std::size_t position = 0; position < original.size(); ++position) {
            // The replacement bytes include NUL, values with only a low or a high nibble set, and
            // values above 0x7F.
            for (std::uint8_t replacement : {0x00, 0x0F, 0x7F, 0xAF, 0xDF, 0xFF}) {
                Bytes corrupted = original;
                corrupted[position] = replacement;
                (void)PropertyList::fromBytes(corrupted);
            }
        }
    }
    // The untouched binary must still parse, which shows the inputs above started out valid.
    EXPECT_TRUE(succeeded(PropertyList::fromBytes(binary)));
}

TEST(PropertyList, files_are_written_atomically_and_read_back) {
    tw::test::TemporaryDirectory temporary;
    std::string path = temporary / "Settings.plist";

    ASSERT_TRUE(succeeded(PropertyList::writeToFile(everyKind(), path)));
    EXPECT_EQ(PropertyList::fromFile(path).value(), everyKind());

    // A refused write must leave the earlier file as it was.
    EXPECT_TRUE(failedWith(PropertyList::writeToFile(Array {nullptr}, path), Error::PropertyListWriteInvalid));
    EXPECT_EQ(PropertyList::fromFile(path).value(), everyKind());
    // A missing file gives the file error, not a property-list one.
    EXPECT_TRUE(failedWith(PropertyList::fromFile(temporary / "missing.plist"), Error::FileNoSuchFile));
}
