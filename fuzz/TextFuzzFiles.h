// The archive as the text fuzz targets give it to the text cache: every
// file name opens the same bytes, always readable, read as an exactly sized
// copy so a read past the end is caught.
#pragma once

#include <cstdint>
#include <cstring>

#include "Base/files/RtlApi.h"
#include "Text/textint.h"

namespace text_fuzz {

inline const uint8_t *g_bytes;
inline uint32_t g_size;

inline HFile Open(FileName) {
    return reinterpret_cast<HFile>(uintptr_t(8));
}
inline uint32_t IsReadable(HFile) {
    return 1;
}
inline void *ReadAll(HFile, uint32_t *size) {
    void *copy = MEM_ALLOC(g_size ? g_size : 1, 0);
    if (g_size)
        memcpy(copy, g_bytes, g_size);
    *size = g_size;
    return copy;
}
inline void FreeData(HFile, void *data) {
    MemFree(data);
}
inline void Close(HFile) {}
inline constexpr TextFileIo kIo = {Open, IsReadable, ReadAll, FreeData, Close};

// Serves bytes as every file's contents from now on.
inline void ServeBytes(const uint8_t *bytes, uint32_t size) {
    g_bytes = bytes;
    g_size = size;
    TextSetFileIoForTest(&kIo);
}

}  // namespace text_fuzz
