#pragma once
// platform::AddressBookPerson — one person record of the address book (the
// platform's ABRecord of kind person), as a value: the record identifier
// (-1 until the book stores it), the single-value texts, the birthday, the
// image's bytes and five multi-values whose entries carry their own
// identifier (-1 until stored) and a label. Phone numbers, e-mails and URLs
// hold texts; addresses and instant-message accounts hold dictionaries of
// texts under the keys below.
//
// The composite name is the name parts that are set, in the order prefix,
// first, middle, last, suffix, joined by single spaces; none when no part is
// set (docs/platform.md).
//
// Seed records in a device profile use the JSON form that fromSeed reads.
// Any thread; a plain value.

#include "platform/core/ErrorOr.h"
#include "platform/core/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AddressBookPerson {
public:
    enum Property : int {
        FirstName,
        LastName,
        MiddleName,
        Prefix,
        Suffix,
        Nickname,
        Organization,
        JobTitle,
        Department,
        Note,
        PropertyCount
    };
    enum MultiProperty : int { Phone, Email, URL, Address, InstantMessage, MultiPropertyCount };

    // Labels, as the platform writes them.
    static constexpr std::string_view WorkLabel = "_$!<Work>!$_";
    static constexpr std::string_view HomeLabel = "_$!<Home>!$_";
    static constexpr std::string_view OtherLabel = "_$!<Other>!$_";
    static constexpr std::string_view MobileLabel = "_$!<Mobile>!$_";
    static constexpr std::string_view PagerLabel = "_$!<Pager>!$_";
    static constexpr std::string_view HomeFAXLabel = "_$!<HomeFAX>!$_";
    static constexpr std::string_view WorkFAXLabel = "_$!<WorkFAX>!$_";
    static constexpr std::string_view HomePageLabel = "_$!<HomePage>!$_";
    // Address keys.
    static constexpr std::string_view StreetKey = "Street";
    static constexpr std::string_view CityKey = "City";
    static constexpr std::string_view StateKey = "State";
    static constexpr std::string_view ZIPKey = "ZIP";
    static constexpr std::string_view CountryKey = "Country";
    // Instant-message keys and services.
    static constexpr std::string_view UsernameKey = "username";
    static constexpr std::string_view ServiceKey = "service";
    static constexpr std::string_view AIMService = "AIM";
    static constexpr std::string_view ICQService = "ICQ";
    static constexpr std::string_view MSNService = "MSN";
    static constexpr std::string_view YahooService = "Yahoo";
    static constexpr std::string_view JabberService = "Jabber";

    struct Entry {
        std::int64_t identifier = -1;
        std::string label;
        // A text, or a dictionary of texts (addresses, instant messages).
        Value value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::int64_t recordID = -1;
    std::array<std::optional<std::string>, PropertyCount> texts;
    std::optional<Date> birthday;
    std::optional<Bytes> imageData;
    std::array<std::vector<Entry>, MultiPropertyCount> multiValues;

    const std::optional<std::string>& text(Property property) const { return texts[property]; }
    // An empty text clears the property.
    void setText(Property property, std::optional<std::string> text);
    std::vector<Entry>& entries(MultiProperty property) { return multiValues[property]; }
    const std::vector<Entry>& entries(MultiProperty property) const { return multiValues[property]; }

    std::optional<std::string> compositeName() const;

    // A seed record: {"firstName", "lastName", "middleName", "prefix",
    // "suffix", "nickname", "organization", "jobTitle", "department", "note"
    // (texts), "birthday" (milliseconds since 1970), "phones", "emails",
    // "urls" ([{"label", "value": text}]), "addresses", "ims" ([{"label",
    // "value": {key: text}}])}, every member optional; labels "work", "home",
    // "other", "mobile", "pager", "homeFax", "workFax", "homePage" or any
    // text. An error names the member (under path).
    static ErrorOr<AddressBookPerson> fromSeed(const Value& seed, const std::string& path);
    // The seed form of this person (without record or entry identifiers or image).
    Value seedValue() const;

    friend bool operator==(const AddressBookPerson&, const AddressBookPerson&) = default;
};

} // namespace platform
