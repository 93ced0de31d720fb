/*
 * Holds the targeting fields as a plain value. Unset optional fields stay empty and are left out
 * of the ad query, while gender always has a value, 0 (unknown) by default.
 */
#pragma once
// GADRequest — what a banner asks the ad network for: publisher parameters,
// the user's location, gender, birthday and keywords. A plain value the
// banner view reads when it loads; main thread.

#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum GADGender : int { kGADGenderUnknown = 0, kGADGenderMale = 1, kGADGenderFemale = 2 };

class GADRequest {
public:
    // The three values are not range-checked and reach the query as given, with six decimals.
    struct Location {
        double latitude = 0;
        double longitude = 0;
        double accuracy = 0;
        // Two locations are equal only when all three values match.
        friend bool operator==(const Location&, const Location&) = default;
    };

    // A new, empty request.
    static std::shared_ptr<GADRequest> request() { return std::make_shared<GADRequest>(); }

    const std::map<std::string, std::string>& additionalParameters() const { return additionalParameters_; }
    void setAdditionalParameters(std::map<std::string, std::string> parameters) {
        additionalParameters_ = std::move(parameters);
    }
    const std::optional<Location>& location() const { return location_; }
    // Sets all three values at once, replacing any earlier location.
    void setLocationWithLatitude_longitude_accuracy(double latitude, double longitude, double accuracy) {
        location_ = Location {latitude, longitude, accuracy};
    }
    GADGender gender() const { return gender_; }
    void setGender(GADGender gender) { gender_ = gender; }
    const std::optional<platform::Date>& birthday() const { return birthday_; }
    void setBirthday(platform::Date birthday) { birthday_ = birthday; }
    // Unset and an empty list both add no kw items to the query.
    const std::optional<std::vector<std::string>>& keywords() const { return keywords_; }
    void setKeywords(std::vector<std::string> keywords) { keywords_ = std::move(keywords); }

private:
    // A std::map, so each name appears once and the query lists the parameters sorted by name.
    std::map<std::string, std::string> additionalParameters_;
    std::optional<Location> location_;
    GADGender gender_ = kGADGenderUnknown;
    // Only its UTC day is sent, as YYYY-MM-DD.
    std::optional<platform::Date> birthday_;
    std::optional<std::vector<std::string>> keywords_;
};
