#pragma once
// Collects what goes to the console and hands it to the host in few pieces.
#include <cstddef>

struct OutputBatch {
    // The host's write of bytes as they are.
    void (*sink)(const char* bytes, std::size_t n) = nullptr;
    char bytes[1024];
    std::size_t used = 0;

    void flush();
    // A piece larger than the batch goes on its own, after what was held.
    void put(const char* p, std::size_t n);
};
