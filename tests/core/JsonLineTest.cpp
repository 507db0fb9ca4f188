/*
 * Tests the one-line JSON writer. Members are added to a tJsonLine with String, Number and Int, or
 * nested between BeginObject and EndObject. Finish then returns the whole object with a trailing
 * newline, or an empty string when it would not fit kCapacity. Clear makes the same line start a
 * new object.
 */
#include "core/JsonLine.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(JsonLine, StringsAreEscapedSoThatAnyNameReadsBack) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"Autopilot", R"("Autopilot")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\Games", R"("C:\\Games")"},
        {"tab\there", R"("tab\u0009here")"},
        {"line\nbreak", R"("line\u000abreak")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x1f", R"("\u001f")"},
        {"P\xc3\xa9lot", "\"P\xc3\xa9lot\""}, // UTF-8 passes as it is
    };
    // A fresh line per case, so each Finish holds exactly the one member and the expected text is
    // just the value wrapped in {"s":...}.
    for (const auto& c : cases) {
        tJsonLine line;
        line.String("s", c.in);
        EXPECT_EQ(line.Finish(), std::string("{\"s\":") + c.out + "}\n") << c.out;
    }
}

// The decimals argument is a maximum: trailing zeros and a bare point are dropped (16.0 gives
// "16"). A value that rounds to zero loses its minus sign, and more than nine decimals are never
// written. NaN and both infinities become null, and a huge value switches to exponent form.
TEST(JsonLine, NumbersAreValidJsonWithoutNeedlessDigits) {
    const struct {
        double value;
        int decimals;
        const char* out;
    } cases[] = {
        {16.0, 2, "16"},
        {21.133333, 2, "21.13"},
        {0.4, 2, "0.4"},
        {0.0, 3, "0"},
        {-0.001, 2, "0"}, // rounds to zero without a sign
        {-2.5, 2, "-2.5"},
        {100.0, 0, "100"},
        {1.23456789012, 20, "1.23456789"}, // at most nine decimals
        {std::numeric_limits<double>::quiet_NaN(), 2, "null"},
        {std::numeric_limits<double>::infinity(), 2, "null"},
        {-std::numeric_limits<double>::infinity(), 2, "null"},
        {1e300, 2, "1.00e+300"},
    };
    for (const auto& c : cases) {
        tJsonLine line;
        line.Number("n", c.value, c.decimals);
        EXPECT_EQ(line.Finish(), std::string("{\"n\":") + c.out + "}\n") << c.value;
    }
}

// Commas go between members at each level only: none after an opening brace, so an empty nested
// object reads "{}". The 64-bit Int keeps values beyond the 32-bit range.
TEST(JsonLine, MembersAndNestedObjectsAreSeparatedByCommas) {
    tJsonLine line;
    line.Int("a", -9000000000LL);
    line.BeginObject("parts");
    line.Int("x", 1);
    line.Int("y", 2);
    line.EndObject();
    line.BeginObject("empty");
    line.EndObject();
    line.String("end", "run end");
    EXPECT_EQ(line.Finish(),
              "{\"a\":-9000000000,\"parts\":{\"x\":1,\"y\":2},\"empty\":{},\"end\":\"run end\"}\n");

    // Clear must drop the earlier members and the open/close state; otherwise the next Finish
    // would carry "a" and "parts" again.
    line.Clear();
    line.Int("b", 1);
    EXPECT_EQ(line.Finish(), "{\"b\":1}\n") << "a cleared line starts a new object";
}

// kCapacity characters of payload alone cannot fit once the key, quotes and braces are added, so
// Finish gives nothing rather than a cut-off line. Twenty characters short leaves room for that
// framing.
TEST(JsonLine, ALineThatDoesNotFitIsRefusedWhole) {
    tJsonLine line;
    line.String("long", std::string(tJsonLine::kCapacity, 'x'));
    EXPECT_TRUE(line.Finish().empty());

    tJsonLine fits;
    fits.String("long", std::string(tJsonLine::kCapacity - 20, 'x'));
    EXPECT_FALSE(fits.Finish().empty());
}

} // namespace
