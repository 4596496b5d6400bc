/*
 * Handlers are bound to a set by name and run by emit; the tests cover a name bound twice and a
 * handler that removes itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/HandlerSet.h"

namespace gira {
namespace {

TEST(HandlerSet, BindingTheSameHandlerAgainChangesNothing) {
    HandlerSet set;
    int a = 0, b = 0;
    for (int i = 0; i < 5; ++i) {
        set.bind("a", [&] { ++a; });
    }
    // The first handler stays, so emit adds 1, not 100.
    EXPECT_FALSE(set.bind("a", [&] { a += 100; }));
    set.bind("b", [&] { ++b; });
    set.emit();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(set.size(), 2u);
}

TEST(HandlerSet, AHandlerMayUnbindItselfDuringEmit) {
    HandlerSet set;
    int runs = 0, other = 0;
    set.bind("self", [&] {
        ++runs;
        set.unbind("self");
    });
    set.bind("other", [&] { ++other; });
    set.emit();
    set.emit();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(other, 2);
}

}  // namespace
}  // namespace gira
