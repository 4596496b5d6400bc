// Quoting outside text: control bytes spelled out, backslashes doubled, everything else kept.
#include <gtest/gtest.h>

#include <string>

#include "platform/Printable.h"

namespace gira {
namespace {

// The texts are std::string so that a case can hold a NUL: NulAndDel passes its length, 4, or the
// text would end after "a". The name becomes part of the test's name, so it must be unique and
// free of spaces.
struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

class PrintableText : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, SpellsOutWhatCouldSplitTheLineOrDriveATerminal) {
    // An escape is \x and two lower-case hex digits, so a carriage return shows as \x0d. Doubling
    // backslashes keeps a literal "\x1b" in the text distinct from a real escape byte.
    EXPECT_EQ(printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableText,
    ::testing::Values(PrintableCase{"Empty", "", ""},
                      PrintableCase{"Plain", "server.base = x", "server.base = x"},
                      PrintableCase{"TerminalTitle", "\x1b]0;x\x07", "\\x1b]0;x\\x07"},
                      PrintableCase{"LineBreaksAndTab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
                      PrintableCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                      // A backslash of the text never reads as an escape.
                      PrintableCase{"Backslashes", "\\x1b \\", "\\\\x1b \\\\"},
                      PrintableCase{"Utf8Kept", "sin saldo \xc3\xb1 \xc2\x85",
                                    "sin saldo \xc3\xb1 \xc2\x85"},
                      PrintableCase{"SpaceAndTildeKept", " ~", " ~"}),
    [](const ::testing::TestParamInfo<PrintableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace gira
