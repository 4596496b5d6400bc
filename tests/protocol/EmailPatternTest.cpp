#include <gtest/gtest.h>

#include "protocol/EmailPattern.h"

namespace gira {
namespace {

struct EmailCase {
    const char* text;
    bool accepted;
};

class EmailPattern : public ::testing::TestWithParam<EmailCase> {};

TEST_P(EmailPattern, MatchesTheWholeText) {
    EXPECT_EQ(matchesEmailPattern(GetParam().text), GetParam().accepted) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmailPattern,
    ::testing::Values(
        // Accepted: word runs joined by single "-" or ".", labels, a last label of 2 to 4.
        EmailCase{"ana@example.com", true}, EmailCase{"a@b.co", true},
        EmailCase{"ANA.Perez@Mail.Example.ORG", true}, EmailCase{"ana-maria.p_2@x9.es", true},
        EmailCase{"_@_.__", true}, EmailCase{"007@123.4567", true},
        EmailCase{"a.b-c.d@e.f.g.info", true},
        // The last label: one character, or five and more, is refused.
        EmailCase{"ana@example.c", false}, EmailCase{"ana@example.museum", false},
        EmailCase{"ana@example.abcde", false},
        // The domain: no "-", at least one dot, no empty label, no dot at either end.
        EmailCase{"ana@my-mail.com", false}, EmailCase{"ana@localhost", false},
        EmailCase{"ana@example..com", false}, EmailCase{"ana@.example.com", false},
        EmailCase{"ana@example.com.", false},
        // The local part: single separators between word runs.
        EmailCase{"ana..perez@example.com", false}, EmailCase{".ana@example.com", false},
        EmailCase{"ana.@example.com", false}, EmailCase{"ana-@example.com", false},
        EmailCase{"ana.-perez@example.com", false}, EmailCase{"@example.com", false},
        // "+" anywhere, letters outside A to Z, a second "@", spaces.
        EmailCase{"ana+tag@example.com", false}, EmailCase{"ana@exam+ple.com", false},
        EmailCase{"ana@example.co+", false}, EmailCase{"ñu@example.com", false},
        EmailCase{"ana@españa.es", false}, EmailCase{"ana@b@example.com", false},
        EmailCase{" ana@example.com", false}, EmailCase{"ana@example.com ", false},
        EmailCase{"ana @example.com", false}, EmailCase{"ana@example.com\n", false},
        EmailCase{"", false}, EmailCase{"ana", false}));

}  // namespace
}  // namespace gira
