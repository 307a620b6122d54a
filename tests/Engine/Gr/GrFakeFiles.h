// A file layer over files held in memory, for the tests of the texture name
// caches and of material files: files by name with their bytes, whether
// they can be opened and whether they read yet; every whole read counted.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Gr/GrPriv.h"

struct GrFakeFile {
    std::vector<uint8_t> bytes;
    bool exists = true;
    bool readable = true;
};

struct GrFakeFiles {
    static inline std::map<std::u16string, GrFakeFile> files;
    static inline std::vector<std::u16string> opened;  // index + 1 is the handle
    static inline uint32_t reads = 0;

    static void Clear() {
        files.clear();
        opened.clear();
        reads = 0;
    }
    static HFile Open(FileName name, uint32_t, uint32_t *error) {
        auto it = files.find(name);
        if (it == files.end() || !it->second.exists) {
            *error = 2;
            return nullptr;
        }
        opened.push_back(name);
        return reinterpret_cast<HFile>(uintptr_t(opened.size()));
    }
    static const GrFakeFile &Of(HFile file) { return files[opened[uintptr_t(file) - 1]]; }
    static uint32_t Readable(HFile file) { return Of(file).readable; }
    static void *ReadAll(HFile file, uint32_t *size) {
        ++reads;
        const std::vector<uint8_t> &b = Of(file).bytes;
        *size = uint32_t(b.size());
        void *copy = malloc(b.size() + 2);
        memcpy(copy, b.data(), b.size());
        return copy;
    }
    static void Free(HFile, void *data) { free(data); }
    static void Close(HFile) {}
    static constexpr GrTexFileOps kOps = {Open, Readable, ReadAll, Free, Close};
};
