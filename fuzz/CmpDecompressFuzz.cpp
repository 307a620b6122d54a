// libFuzzer target: CmpDecompress in both modes, with random or no
// references, checked against the model decoder. Seeds:
// fuzz/corpus/Cmp (written by make_cmp_seeds.sh, replayed by the test
// CmpCorrupt.SeedCorpusReplays).
#include <cstdlib>
#include <cstdio>

#include "CmpFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string problem = CmpFuzzOne(data, size);
    if (!problem.empty()) {
        fprintf(stderr, "CmpDecompress: %s\n", problem.c_str());
        abort();
    }
    return 0;
}
