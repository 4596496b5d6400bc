// A score report's `ago`: whole seconds, decimal, at most a week; anything else is malformed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/FieldRules.h"

namespace gira {
namespace {

// An empty optional means the text is refused, which keeps it distinct from a valid 0.
struct AgoCase {
    std::string sent;
    std::optional<int64_t> taken;
};

class AgoField : public ::testing::TestWithParam<AgoCase> {};

TEST_P(AgoField, IsTakenOnlyAsWholeSecondsUpToAWeek) {
    EXPECT_EQ(parseAgo(GetParam().sent), GetParam().taken) << "ago=" << GetParam().sent;
}

// The limit is inclusive: 7 * 24 * 3600 = 604800 passes and 604801 does not. Leading zeros do not
// make a number octal, and the twenty-digit text, too large for int64_t, is refused rather than
// wrapped.
INSTANTIATE_TEST_SUITE_P(
    Texts, AgoField,
    ::testing::Values(AgoCase{"0", 0}, AgoCase{"95", 95}, AgoCase{"604800", 604800},
                      AgoCase{"007", 7}, AgoCase{"604801", std::nullopt}, AgoCase{"", std::nullopt},
                      AgoCase{"-5", std::nullopt}, AgoCase{"+5", std::nullopt},
                      AgoCase{"1.5", std::nullopt}, AgoCase{" 5", std::nullopt},
                      AgoCase{"5s", std::nullopt}, AgoCase{"99999999999999999999", std::nullopt}));

}  // namespace
}  // namespace gira
