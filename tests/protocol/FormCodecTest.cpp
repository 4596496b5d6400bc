#include <gtest/gtest.h>

#include "protocol/FormCodec.h"

namespace gira::form {
namespace {

TEST(FormCodec, EncodesReservedAndUtf8Bytes) {
    EXPECT_EQ(encode({{"username", "Ana María & co"}, {"pass", "a=b+c%"}, {"empty", ""}}),
              "username=Ana+Mar%C3%ADa+%26+co&pass=a%3Db%2Bc%25&empty=");
}

TEST(FormCodec, RoundTripsThroughDecode) {
    const Fields fields = {{"u", "ñ€ x=y&z"}, {"score", "500"}};
    auto values = decode(encode(fields));
    EXPECT_EQ(values["u"], "ñ€ x=y&z");
    EXPECT_EQ(values["score"], "500");
}

struct DecodeCase {
    const char* body;
    Values expected;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, Body) {
    EXPECT_EQ(decode(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    ::testing::Values(DecodeCase{"writing=Ok", {{"writing", "Ok"}}},
                      DecodeCase{"a=1=2&b=", {{"a", "1=2"}, {"b", ""}}},
                      DecodeCase{"a=x+y%21", {{"a", "x y!"}}},
                      DecodeCase{"a=%zz&b=2", {{"b", "2"}}},  // bad escape: pair skipped
                      DecodeCase{"a=%4&b=2", {{"b", "2"}}},   // truncated escape
                      DecodeCase{"a=1&a=2", {{"a", "1"}}},    // first value kept
                      DecodeCase{"&&a=1&", {{"a", "1"}}},
                      DecodeCase{"=v&b", {{"b", ""}}},  // empty name skipped
                      DecodeCase{"writing=Ok%0A", {{"writing", "Ok\n"}}},
                      DecodeCase{"a=%C3%28", {}},         // not UTF-8
                      DecodeCase{"\x01\x02garbage", {}},  // no form body holds raw controls
                      // Plain UTF-8 from a server that does not escape it.
                      DecodeCase{"username0=Mu\xc3\xb1oz&score0=10",
                                 {{"username0", "Mu\xc3\xb1oz"}, {"score0", "10"}}},
                      DecodeCase{"a=\xff\xfe&b=2", {{"b", "2"}}},  // a pair not UTF-8: skipped
                      DecodeCase{"\xff\xfe\xfd", {}}, DecodeCase{"", {}}));

}  // namespace
}  // namespace gira::form
