#pragma once
#include <cstddef>

/// Raw byte blocks allocated with array new; release them with freeBlock.
class LxMemory
{
public:
    static unsigned char* allocateBlock(size_t byteCount) { return new unsigned char[byteCount]; }
    static void freeBlock(void* block) { delete[] static_cast<unsigned char*>(block); }

private:
    LxMemory() = default;
};
