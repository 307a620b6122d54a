// Archive file names as constant data: the tables keep archive file ids in
// their data files and hand out the pseudo names (Base/files/File.h) that the
// file interface opens, built at compile time.
#pragma once

#include <cstdint>

#include "Base/files/File.h"

namespace IConstFileNames {

// The pseudo name of stream 0 of an archive file; all zero for id 0.
struct PseudoName {
    char16_t units[3];
};

constexpr PseudoName NameOf(uint32_t id) {
    if (id == 0)
        return {};
    return {{char16_t(0x100 + (id - 1) % 0xFF00), char16_t(0x100 + (id - 1) / 0xFF00), 0}};
}

// The name to hand out: null where no file is supplied.
constexpr FileName Handed(const PseudoName &name) {
    return name.units[0] ? name.units : nullptr;
}

}  // namespace IConstFileNames
