// What the server keeps of a guest's name with the guest's play.
#include <gtest/gtest.h>

#include <string>

#include "protocol/FieldRules.h"

namespace gira {
namespace {

struct LabelCase {
    const char* name;
    std::string sent;
    std::string kept;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short case name
// instead of the raw struct, whose text can run to 7900 characters.
void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

class GuestLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(GuestLabel, KeepsAtMostThirtyTwoPrintableCharacters) {
    EXPECT_EQ(guestLabel(GetParam().sent), GetParam().kept);
}

// The explicit length 14 keeps the embedded NUL and counts U+0085 as two bytes. Only the escape
// byte of the colour sequence is dropped, so "[31m" stays. In the malformed case a broken lead
// byte does not swallow the "y" after it.
INSTANTIATE_TEST_SUITE_P(
    Names, GuestLabel,
    ::testing::Values(LabelCase{"plain", "Ana Mar\u00eda", "Ana Mar\u00eda"},
                      LabelCase{"empty", "", ""},
                      LabelCase{"long", std::string(7900, 'W'), std::string(32, 'W')},
                      // Characters, not bytes: 40 two-byte letters keep 32 of them.
                      LabelCase{"long_utf8",
                                [] {
                                    // The string constructor that repeats a char cannot repeat a
                                    // two-byte letter, hence the loop: 80 bytes go in and 64 are
                                    // kept, so a limit of 32 bytes would fail here.
                                    std::string s;
                                    for (int i = 0; i < 40; ++i) s += "\u00f1";
                                    return s;
                                }(),
                                [] {
                                    std::string s;
                                    for (int i = 0; i < 32; ++i) s += "\u00f1";
                                    return s;
                                }()},
                      LabelCase{"controls", std::string("a\0b\n\x1b[31mc\x7f\u0085d", 14),
                                "ab[31mcd"},
                      LabelCase{"not_utf8", "x\xff\xc3y\xe2\x82", "xy"},
                      LabelCase{"emoji", "\U0001F3B8 rock", "\U0001F3B8 rock"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gira
