// Inputs that the fuzz targets (fuzz/) found to go wrong, each fed through the
// function that failed on it, so that the normal build keeps them fixed.
#include <gtest/gtest.h>

#include <string>

#include "settings/macro_source.h"
#include "text/text.h"

namespace {

// A lead byte that starts no pair, directly before a double quote
// (fuzz/regressions/escape_roundtrip/lone_lead_before_quote). A backslash
// between the two would make E0h 5Ch one double-byte character and leave the
// quote unescaped; the stray lead byte is dropped instead.
TEST(FuzzRegressions, LoneLeadByteBeforeQuoteKeepsItsQuote) {
    const std::string text = "memo\xE0\"quoted\"";
    Line back = unescape_macro_text(escape_macro_text(text));
    EXPECT_EQ(std::string(back.view()).find('\\'), std::string::npos) << std::string(back.view());
    EXPECT_NE(std::string(back.view()).find("\"quoted\""), std::string::npos);
    EXPECT_EQ(std::string(escape_macro_text(text).view()), "memo\\\"quoted\\\"");
}

// An erase sequence after a "\e[" that no "m" follows
// (fuzz/regressions/strip_ansi/erase_after_open_sequence): the colour
// sequence stays, the erase sequence still goes, and what closes up is
// removed in the next pass.
TEST(FuzzRegressions, EraseSequenceAfterAnOpenColourSequence) {
    EXPECT_EQ(std::string(strip_ansi("\x1b[0\x1b[0JJ").view()), "");
    EXPECT_EQ(std::string(strip_ansi("ab\x1b[1;\x1b[2Jx").view()), "ab\x1b[1;x");
}

// An erase sequence inside a stretch that a colour sequence would take out
// (fuzz/regressions/strip_ansi/erase_inside_colour_sequence): taken out
// first, it joins with the opening "\e[" into "\e[*", which goes instead,
// and the "[" after it stays.
TEST(FuzzRegressions, EraseSequenceInsideAColourSequence) {
    const std::string line = "7\x1b[m\x1b[bm\x1b[m\x1b[\x1b[1J*[\x1b[m\x1b[[m\x1b[m";
    EXPECT_EQ(std::string(strip_ansi(line).view()), "7[");
}

// A removal that closes up an erase sequence, in a line that holds another
// one further on (fuzz/regressions/strip_ansi/erase_closing_up_and_later):
// the later one goes first, in the first pass, so the passes run over the
// whole line and leave the "m".
TEST(FuzzRegressions, ErasedSequenceClosingUpWithAnotherLater) {
    EXPECT_EQ(std::string(strip_ansi("\x1b\x1b[m[*\x1b[*m").view()), "m");
}

}  // namespace
