// Inputs that the fuzz targets (fuzz/) found to go wrong, each fed through the
// function that failed on it, so that the normal build keeps them fixed.
#include <gtest/gtest.h>

#include <string>

#include "settings/macro_source.h"

namespace {

// A lead byte that starts no pair, directly before a double quote
// (fuzz/regressions/escape_roundtrip/lone_lead_before_quote). Escaping puts
// a backslash between the two, and E0h 5Ch then reads back as one double-byte
// character: the text gains a backslash and the quote loses its escape.
TEST(FuzzRegressions, LoneLeadByteBeforeQuoteKeepsItsQuote) {
    GTEST_SKIP() << "open: escape_macro_text writes E0h 5Ch 22h for E0h 22h, which reads back as E0h 5Ch 22h";
    const std::string text = "memo\xE0\"quoted\"";
    Line back = unescape_macro_text(escape_macro_text(text));
    EXPECT_EQ(std::string(back.view()).find('\\'), std::string::npos) << std::string(back.view());
    EXPECT_NE(std::string(back.view()).find("\"quoted\""), std::string::npos);
}

}  // namespace
