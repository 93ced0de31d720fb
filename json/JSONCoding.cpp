/*
 * Forwards reading and writing to the platform JSON reader and writer; both reading functions call
 * readJSON identically and keep only its value, dropping failure details.
 */
#include "json/JSONCoding.h"

#include "platform/foundation/JSONReader.h"
#include "platform/foundation/JSONWriter.h"

namespace json {

using platform::Value;

std::optional<Value> objectFromJSONString(std::string_view text) { return platform::readJSON(text).value; }

std::optional<Value> mutableObjectFromJSONString(std::string_view text) { return platform::readJSON(text).value; }

std::string JSONString(const Value& value) { return platform::writeJSON(value); }

} // namespace json
