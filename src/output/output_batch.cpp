/*
 * Small pieces gather in `bytes` and reach `sink` in order; one larger than `bytes` goes straight
 * through.
 */
#include "output/output_batch.h"

#include <cstring>

void OutputBatch::flush() {
    if (used != 0) sink(bytes, used);
    used = 0;
}

void OutputBatch::put(const char* p, std::size_t n) {
    if (used + n > sizeof bytes) flush();
    if (n > sizeof bytes) {
        sink(p, n);
        return;
    }
    std::memcpy(bytes + used, p, n);
    used += n;
}
