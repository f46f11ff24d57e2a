/*
 * Checks that OpenHostLibrary tries library names in order and fills the whole symbol table from
 * the first one that loads. When no name loads or a symbol is missing, every pointer stays null
 * and the error string gets a fresh message. The maths library supplies real functions whose
 * results can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host_library.h"

namespace {

using CosFunction = double(double);
using FloorFunction = double(double);

// The maths library stands in for the host libraries: it is always there.
TEST(HostLibrary, FillsTheTableFromTheFirstNameThatLoadsOrLeavesItAlone) {
    struct Case {
        const char* what;
        std::vector<const char*> names;
        const char* secondSymbol;
        bool loads;
    } cases[] = {
        {"first name", {"libm.so.6"}, "floor", true},
        {"second name", {"libvexo-no-such-library.so.1", "libm.so.6"}, "floor", true},
        {"no name loads", {"libvexo-no-such-library.so.1"}, "floor", false},
        {"a symbol is missing", {"libm.so.6"}, "vexo_no_such_function", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CosFunction* cosine = nullptr;
        FloorFunction* second = nullptr;
        // Symbol ties each name to the caller's pointer variable, so a successful open fills
        // cosine and second in place.
        const platform::HostSymbol symbols[] = {platform::Symbol("cos", cosine),
                                                platform::Symbol(c.secondSymbol, second)};
        // Starting from "stale" shows the error being cleared on success and overwritten on
        // failure.
        std::string error = "stale";
        const bool loaded =
            platform::OpenHostLibrary(c.names.data(), c.names.size(), symbols, std::size(symbols), error);
        EXPECT_EQ(loaded, c.loads);
        if (c.loads) {
            ASSERT_NE(cosine, nullptr);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(cosine(0.0), 1.0);
            EXPECT_EQ(second(2.5), 2.0);
            EXPECT_TRUE(error.empty());
        } else {
            // A missing second symbol must not leave cos filled in either: the table is filled all
            // or nothing.
            EXPECT_EQ(cosine, nullptr);  // nothing filled from a library refused
            EXPECT_EQ(second, nullptr);
            EXPECT_FALSE(error.empty());
            EXPECT_NE(error, "stale");
        }
    }
}

}  // namespace
