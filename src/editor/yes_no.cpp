/*
 * Takes one raw key as the answer, without waiting for return.
 */
#include "editor/pages.h"
#include "platform/platform.h"

bool read_yes_no() {
    unsigned char key = platform::read_raw_key();
    return key == 'Y' || key == 'y' || key == ' ';
}
