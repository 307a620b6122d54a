// The two-dimensional bit array: growth in both directions, row access and
// the row cursor, and random growth and writes against a numpy model.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <algorithm>
#include <string>

#include "Base/rtl/BitArray2d.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

namespace {

// Counts rows by walking the cursor, which must start as null. The walk ends when
// BitArray2dNextRow returns null.
uint32_t RowCount(BitArray2d *a) {
    uint32_t n = 0;
    BitArray2d *cursor = nullptr;
    while (BitArray2dNextRow(a, &cursor))
        ++n;
    return n;
}

// Both calls take the highest index needed, not a size: 3 gives four words per row and 2 gives
// three rows. Rows added after the widening must come with the full width.
TEST(BitArray2d, FreshArrayGrownToWidthThenRowsIsAllZero) {
    BitArray2d a;
    BitArray2dEnsureWidth(&a, 3);
    BitArray2dEnsureRows(&a, 2);
    ASSERT_EQ(RowCount(&a), 3u);
    for (uint32_t r = 0; r < 3; ++r) {
        const uint32_t *row = BitArray2dRow(&a, r);
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(row[c], 0u) << r << "," << c;
    }
    // Growing to fewer rows or a narrower width changes nothing.
    BitArray2dEnsureRows(&a, 1);
    BitArray2dEnsureWidth(&a, 1);
    EXPECT_EQ(RowCount(&a), 3u);
    // The array object itself holds the words of row 0, so its own count is the width of that row.
    EXPECT_EQ(a.words.count, 4u);
}

// Each word carries its own position, so a misplaced one can be recognised: row 2, word 1 holds
// 0xA0000201.
TEST(BitArray2d, WideningKeepsWrittenWordsInEveryRow) {
    BitArray2d a;
    BitArray2dEnsureWidth(&a, 1);
    BitArray2dEnsureRows(&a, 2);
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 2; ++c)
            BitArray2dRow(&a, r)[c] = 0xA0000000u | r << 8 | c;
    BitArray2dEnsureWidth(&a, 200);
    for (uint32_t r = 0; r < 3; ++r) {
        // Row pointers are fetched again after the widening, as growth may have moved the words.
        const uint32_t *row = BitArray2dRow(&a, r);
        EXPECT_EQ(row[0], 0xA0000000u | r << 8);
        EXPECT_EQ(row[1], 0xA0000001u | r << 8);
        // The limit is inclusive because 200 is the highest valid index, not the width.
        for (uint32_t c = 2; c <= 200; ++c)
            ASSERT_EQ(row[c], 0u);
    }
}

TEST(BitArray2d, CursorWalksRowZeroFirstAndEndsWithNull) {
    BitArray2d a;
    // Width index 0 gives each row one word, so there is storage for the row pointers compared
    // below to point to.
    BitArray2dEnsureWidth(&a, 0);
    BitArray2dEnsureRows(&a, 1);
    BitArray2d *cursor = nullptr;
    EXPECT_EQ(BitArray2dNextRow(&a, &cursor), BitArray2dRow(&a, 0));
    // The cursor points to the row just returned, and for row 0 that is the array object itself.
    EXPECT_EQ(cursor, &a);
    EXPECT_EQ(BitArray2dNextRow(&a, &cursor), BitArray2dRow(&a, 1));
    EXPECT_EQ(BitArray2dNextRow(&a, &cursor), nullptr);
    // Reaching the end also sets the cursor back to null, its starting value.
    EXPECT_EQ(cursor, nullptr);
}

TEST(BitArray2d, RowBeyondTheChainIsAFailedAssertion) {
    BitArray2d a;
    BitArray2dEnsureRows(&a, 1);
    EXPECT_ASSERTS(BitArray2dRow(&a, 2));
}

// Random growth and writes, replayed by a numpy model that grows a 2-D
// array the same way; the final contents must be equal.
TEST(BitArray2d, RandomGrowthAndWritesMatchANumpyModel) {
    std::mt19937 rng(84136);
    TempDir dir;
    const std::string ops = dir.Path() + "/ops.txt";
    std::ofstream file(ops);
    BitArray2d a;
    // A fresh array has one row without words, and these two mirror its shape so that the writes
    // below stay in range.
    uint32_t width = 0, rows = 1;
    for (int i = 0; i < 4000; ++i) {
        const uint32_t what = rng() % 10;
        if (what == 0) {
            const uint32_t c = rng() % 90;
            BitArray2dEnsureWidth(&a, c);
            // The argument is an index, so the width is at least c + 1. The maximum is taken
            // because a smaller request must not shrink anything.
            width = std::max(width, c + 1);
            file << "w " << c << '\n';
        } else if (what == 1) {
            const uint32_t r = rng() % 12;
            BitArray2dEnsureRows(&a, r);
            rows = std::max(rows, r + 1);
            file << "r " << r << '\n';
        } else if (width) {
            // This branch is entered only once there is a word to write, which also keeps the
            // modulo by width from dividing by zero.
            const uint32_t r = rng() % rows, c = rng() % width, v = rng();
            BitArray2dRow(&a, r)[c] = v;
            file << "s " << r << ' ' << c << ' ' << v << '\n';
        }
    }
    // Closing writes out the buffered lines, which must be on disk before the script reads them.
    file.close();
    // The model starts with one row and no columns, like the fresh array, and adds zeros on the
    // right or below. It prints the shape first, then the rows in order.
    const std::string model = R"(
import sys
import numpy as np
a = np.zeros((1, 0), dtype=np.uint32)
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == 'w':
        n = int(f[1]) + 1
        if n > a.shape[1]:
            a = np.hstack([a, np.zeros((a.shape[0], n - a.shape[1]), np.uint32)])
    elif f[0] == 'r':
        n = int(f[1]) + 1
        if n > a.shape[0]:
            a = np.vstack([a, np.zeros((n - a.shape[0], a.shape[1]), np.uint32)])
    else:
        a[int(f[1]), int(f[2])] = int(f[3])
print(a.shape[0], a.shape[1])
for row in a:
    print(' '.join(str(int(v)) for v in row))
)";
    const std::string script = dir.Path() + "/model.py";
    // The temporary stream is destroyed at the end of this statement, so the script is complete
    // before it is run.
    std::ofstream(script) << model;
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + script + " " + ops);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream in(run.output);
    uint32_t mr = 0, mc = 0;
    ASSERT_TRUE(in >> mr >> mc);
    ASSERT_EQ(mr, RowCount(&a));
    ASSERT_EQ(mc, a.words.count);
    BitArray2d *cursor = nullptr;
    uint32_t r = 0;
    // The values are read in the order the script printed them, so both loops must run through
    // each row and word without skipping any.
    while (const uint32_t *row = BitArray2dNextRow(&a, &cursor)) {
        // Checks the width of each row and not just the first, since widening has to reach all of
        // them.
        EXPECT_EQ(cursor->words.count, mc) << "row " << r;
        for (uint32_t c = 0; c < mc; ++c) {
            uint32_t v = 0;
            ASSERT_TRUE(in >> v);
            ASSERT_EQ(row[c], v) << r << "," << c;
        }
        ++r;
    }
}

}  // namespace
