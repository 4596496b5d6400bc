// Typed values as JSON text: numbers as JSON numbers, texts as JSON strings, lists as arrays.
// The one serialisation of Value (the record file, the headless dump).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace gira {

std::string toJson(const Value& value);
// Nothing when the text is not JSON of that shape (objects, booleans and null are refused).
std::optional<Value> fromJson(std::string_view json);
// A JSON string literal for a UTF-8 text (quotes included).
std::string jsonString(std::string_view text);

}  // namespace gira
