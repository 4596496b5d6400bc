// A typed value as the game keeps it: a number, a text, or a list of values. Typing matters: the
// text "1" and the number 1 are different values (they only compare equal as flags).
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gira {

struct Value {
    using List = std::vector<Value>;
    std::variant<double, std::string, List> data;

    Value() : data(0.0) {}
    Value(double n) : data(n) {}                    // NOLINT(google-explicit-constructor)
    Value(int n) : data(double(n)) {}               // NOLINT(google-explicit-constructor)
    Value(std::string s) : data(std::move(s)) {}    // NOLINT(google-explicit-constructor)
    Value(const char* s) : data(std::string(s)) {}  // NOLINT(google-explicit-constructor)
    Value(List l) : data(std::move(l)) {}           // NOLINT(google-explicit-constructor)

    bool isNumber() const { return std::holds_alternative<double>(data); }
    bool isText() const { return std::holds_alternative<std::string>(data); }
    bool isList() const { return std::holds_alternative<List>(data); }
    double number() const { return std::get<double>(data); }
    const std::string& text() const { return std::get<std::string>(data); }
    const List& list() const { return std::get<List>(data); }

    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }
};

}  // namespace gira
