/*
 * Two scans bracket the word, so text that is blank or opens with ";" gives an empty Line.
 */
#include "config/config.h"

Line first_word(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != ';') ++j;
    return Line(text.substr(i, j - i));
}
