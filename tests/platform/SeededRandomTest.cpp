/*
 * Draws 1000 numbers from three SeededRandom sources to check that equal seeds repeat the
 * sequence, another seed departs from it, and values stay in [0, 1).
 */
#include <gtest/gtest.h>

#include "platform/headless/SeededRandom.h"

namespace gira {
namespace {

TEST(SeededRandomTest, SameSeedSameSequenceInRange) {
    SeededRandom a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.uniform();
        EXPECT_EQ(x, b.uniform());
        EXPECT_GE(x, 0.0);
        EXPECT_LT(x, 1.0);
        differs |= x != c.uniform();
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace gira
