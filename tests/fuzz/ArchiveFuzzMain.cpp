// libFuzzer entry for the archive: open and repair over the in-memory
// storage from arbitrary bytes. Build with clang:
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_COMPILER=clang++ \
//         -DCMAKE_C_COMPILER=clang -DVD_FUZZ=ON -DVD_BUILD_TESTS=OFF
//   ASAN_OPTIONS=alloc_dealloc_mismatch=0 build/fuzz/tests/fuzz/vd_fuzz_archive corpus-copy/
// (the program replaces the global new and delete; libFuzzer's own nothrow
// new is not replaced, hence the option)
#include <cstdio>
#include <cstdlib>

#include "ArchiveFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Inputs beyond a few MiB only slow the scan down.
    if (size > (4u << 20))
        return 0;
    std::string problem = ArchiveFuzzOne(data, size);
    if (!problem.empty()) {
        fprintf(stderr, "archive fuzz: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
