// Growable arrays and bit arrays, checked against std::vector and
// std::vector<bool> as model oracles and against the growth-rule table.
#include <cstring>
#include <random>
#include <vector>

#include "Base/rtl/Array.h"
#include "TestSupport/TestSupport.h"

namespace {

// Each row gives a request, the current capacity and the step, then the capacity and step that
// must come out. Doubling applies while the capacity is still below the step, as 10 is below 64.
// Later rows add one step (100 + 64 = 164), and if that is still too small they round the request
// up to a multiple of the step: 180 becomes 3 * 64 = 192. For 1101 the step doubles first, so the
// result is 1100 + 128 = 1228.
TEST(Array, GrowthRuleGivesTheTabledCapacities) {
    const struct {
        uint32_t wanted, capacity, step, result, stepAfter;
    } cases[] = {
        {5, 0, 64, 5, 64},          // empty: exactly what is asked
        {11, 10, 64, 20, 64},       // small: doubles
        {101, 100, 64, 164, 64},    // one step
        {180, 100, 64, 192, 64},    // a jump goes to the next whole step
        {250, 100, 64, 250, 64},    // beyond twice: exactly what is asked
        {1001, 1000, 64, 1064, 64},
        {1101, 1100, 64, 1228, 128},  // sixteen steps reached: the step doubles
        {17, 16, 16, 32, 16},
        {300, 256, 16, 304, 16},
    };
    for (const auto &c : cases) {
        // The rule takes the step by pointer and may raise it, so each row works on its own copy
        // and the updated value is compared afterwards.
        uint32_t step = c.step;
        EXPECT_EQ(ArrayGrowCapacity(c.wanted, c.capacity, &step), c.result) << c.wanted << " " << c.capacity;
        EXPECT_EQ(step, c.stepAfter) << c.wanted << " " << c.capacity;
    }
}

TEST(Array, GrowthNearTheTopOfTheRangeDoesNotWrap) {
    // Twice the capacity exceeds 32 bits: it must not wrap to a small value.
    uint32_t step = 64;
    // The capacity is already far past sixteen steps of 64, so the step becomes 128 and is added
    // once: 0x80000000 + 0x80 = 0x80000080. Doubling the capacity in 32 bits would give 0.
    EXPECT_EQ(ArrayGrowCapacity(0x80000001u, 0x80000000u, &step), 0x80000080u);
    EXPECT_EQ(step, 128u);
    // The step still holds 128 from the call above, and 0xFFFFFFF0 + 128 does not fit in 32 bits.
    // With no representable capacity to return, the rule has to assert.
    EXPECT_ASSERTS(ArrayGrowCapacity(0xFFFFFFFFu, 0xFFFFFFF0u, &step));
}

// Fills a value of any element type byte by byte, so one generator serves both integers and
// structs. Byte i is seed * 131 + i * 7 modulo 256; seed 1 gives 131, 138, 145 and so on. Only the
// low eight bits of the seed matter, and as 131 is odd, the 256 possible low bytes give 256
// different patterns.
template <typename T>
T Make(uint32_t seed) {
    T value;
    for (size_t i = 0; i < sizeof(T); ++i)
        reinterpret_cast<uint8_t *>(&value)[i] = static_cast<uint8_t>(seed * 131 + i * 7);
    return value;
}

// Compares as raw bytes, because the struct element types define no equality operator. The ASSERT
// macros return from this helper only, so a caller that must stop has to check for a fatal failure
// itself.
template <typename T>
void ExpectSame(const CArray<T> &array, const std::vector<T> &model) {
    // The counts must agree before the memcmp below, which reads model.size() elements from both
    // sides.
    ASSERT_EQ(array.count, model.size());
    ASSERT_LE(array.count, array.capacity);
    // An empty array may have a null data pointer, which memcmp must not be given even for zero
    // bytes.
    if (!model.empty()) {
        ASSERT_EQ(memcmp(array.data, model.data(), model.size() * sizeof(T)), 0);
    }
}

// Twelve bytes with an alignment of one: an element size that is not a power of two, so index
// arithmetic that assumes shifts would show up.
struct Bytes12 {
    uint8_t b[12];
};
struct Bytes24 {
    uint64_t w[3];
};

template <typename T>
struct ArrayModel : testing::Test {};
using ElementTypes = testing::Types<uint8_t, uint16_t, uint32_t, Bytes12, Bytes24>;
TYPED_TEST_SUITE(ArrayModel, ElementTypes);

TYPED_TEST(ArrayModel, RandomOperationsMatchVector) {
    using T = TypeParam;
    // The seed is fixed, so a failure repeats on each run. The generator is not reset between
    // steps, so each of the three steps sees a different run of operations.
    std::mt19937 random(12345);
    for (uint32_t step : {1u, 16u, 64u}) {
        CArray<T> array(step);
        std::vector<T> model;
        for (int op = 0; op < 6000; ++op) {
            // The count before the operation. Expected return values and valid index ranges below
            // are all worked out from it.
            const uint32_t n = static_cast<uint32_t>(model.size());
            switch (random() % 10) {
            case 0: case 1: case 2: case 3: {
                T v = Make<T>(random());
                // A push returns the new count, not the index of the new element.
                EXPECT_EQ(ArrayPush(&array, v), n + 1);
                model.push_back(v);
                break;
            }
            case 4:
                if (n) {
                    T v = ArrayPop(&array);
                    EXPECT_EQ(memcmp(&v, &model.back(), sizeof(T)), 0);
                    model.pop_back();
                }
                break;
            case 5: {
                const uint32_t to = n + random() % 40;
                // The return value tells whether the array grew. An offset of 0 makes the target
                // equal to n, which counts as no growth and must give 0.
                EXPECT_EQ(ArraySetCount(&array, to, 1), to > n ? 1u : 0u);
                model.resize(to, T{});  // value-initialised: zero bytes
                break;
            }
            case 6:
                // The test on n also keeps the modulo below from dividing by zero. The new count
                // is strictly below n, so this always drops at least one element.
                if (n && random() % 4 == 0) {
                    const uint32_t to = random() % n;
                    ArrayTruncate(&array, to);
                    model.resize(to);
                }
                break;
            case 7:
                if (n) {
                    const uint32_t len = random() % n;
                    // The + 1 lets a run end exactly at the last element. With n = 10 and len = 4,
                    // both starts lie in 0..6, so neither run leaves the array. The two runs may
                    // overlap.
                    const uint32_t src = random() % (n - len + 1), dst = random() % (n - len + 1);
                    ArrayMoveElements(&array, dst, src, len);
                    // The model goes through a temporary, because std::copy must not be used when
                    // the destination starts inside the source range. ArrayMoveElements has to
                    // give the same result in place.
                    std::vector<T> run(model.begin() + src, model.begin() + src + len);
                    std::copy(run.begin(), run.end(), model.begin() + dst);
                }
                break;
            case 8:
                if (n) {
                    const uint32_t i = random() % n;
                    T v = Make<T>(random());
                    *ArrayAt(&array, i) = v;
                    // The model is updated before the element is pushed again, so both sides
                    // append the new value and not the one it replaced.
                    model[i] = v;
                    // Pushing an element of the array itself while it grows.
                    ArrayPush(&array, array[i]);
                    model.push_back(model[i]);
                }
                break;
            case 9: {
                // The capacity is never set below the current count, but the count may go either
                // way: with n = 5 and cap = 8, any value from 0 to 8 can come up, including a
                // completely full array.
                const uint32_t cap = n + random() % 8;
                const uint32_t to = cap ? random() % (cap + 1) : 0;
                ArrayResize(&array, cap, to);
                // ArrayResize sets exactly the capacity it is given; the growth rule plays no part
                // here.
                EXPECT_EQ(array.capacity, cap);
                if (to <= n) {
                    model.resize(to);
                } else {
                    // New elements are uninitialised: give them known values.
                    for (uint32_t i = n; i < to; ++i)
                        array[i] = Make<T>(i);
                    for (uint32_t i = n; i < to; ++i)
                        model.push_back(Make<T>(i));
                }
                break;
            }
            }
            ExpectSame(array, model);
            // A fatal failure inside ExpectSame ends only that helper. Without this check the loop
            // would go on with an array and a model that no longer agree.
            if (testing::Test::HasFatalFailure())
                return;
        }
        // Copies are exact and independent.
        CArray<T> copy(array);
        ExpectSame(copy, model);
        // A copy is allocated to fit the elements, so spare capacity in the source is not carried
        // over, while the step is.
        EXPECT_EQ(copy.capacity, array.count);
        EXPECT_EQ(copy.step, array.step);
        // The step of 7 differs from the three steps under test, so the check below proves that
        // assignment replaces it.
        CArray<T> assigned(7);
        assigned = array;
        ExpectSame(assigned, model);
        EXPECT_EQ(assigned.step, array.step);
    }
}

// ArraySetCount only ever raises the count. Both a smaller and an equal target return 0, and the
// unchanged data pointer shows that the storage was not moved either.
TEST(Array, SetCountToASmallerCountChangesNothing) {
    CArray<uint32_t> array;
    ArrayPush(&array, 1u);
    ArrayPush(&array, 2u);
    ArrayPush(&array, 3u);
    const uint32_t *data = array.data;
    EXPECT_EQ(ArraySetCount(&array, 2, 1), 0u);
    EXPECT_EQ(ArraySetCount(&array, 3, 1), 0u);
    EXPECT_EQ(array.count, 3u);
    EXPECT_EQ(array.data, data);
}

// A capacity of 0 must leave a null pointer behind, so that the array is again in an empty state
// without storage.
TEST(Array, ResizeToNothingFreesTheStorage) {
    CArray<uint16_t> array;
    ArrayResize(&array, 10, 4);
    ASSERT_NE(array.data, nullptr);
    ArrayResize(&array, 0, 0);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.capacity, 0u);
    EXPECT_EQ(array.count, 0u);
}

TEST(Array, GrowNeverLowersTheCapacityAndSetsTheCount) {
    CArray<uint32_t> array(16);
    ArrayGrow(&array, 10, 10);
    EXPECT_EQ(array.capacity, 10u);  // empty: exactly the request
    // The first number is the capacity wanted and the second the new count. Capacity 10 is below
    // the step of 16, so a request for 11 doubles it to 20, while the count drops from 10 to 3.
    ArrayGrow(&array, 11, 3);
    EXPECT_EQ(array.capacity, 20u);
    EXPECT_EQ(array.count, 3u);
    // A request below the current capacity leaves it at 20, and the count may then fill it
    // completely.
    ArrayGrow(&array, 5, 20);
    EXPECT_EQ(array.capacity, 20u);
    EXPECT_EQ(array.count, 20u);
}

TEST(Array, AssignTakesTheStepAndKeepsTheLargerCapacity) {
    CArray<uint32_t> source(128), target(16);
    // Gives the target more room than the five source elements need, so the assignment has a
    // larger capacity to keep.
    ArrayResize(&target, 50, 0);
    for (uint32_t i = 0; i < 5; ++i)
        ArrayPush(&source, i);
    ArrayAssign(&target, &source);
    EXPECT_EQ(target.capacity, 50u);
    EXPECT_EQ(target.step, 128u);
    ExpectSame(target, std::vector<uint32_t>{0, 1, 2, 3, 4});
    // Assigning an array to itself must leave its elements in place.
    ArrayAssign(&target, &target);
    ExpectSame(target, std::vector<uint32_t>{0, 1, 2, 3, 4});
}

// Each refused call breaks one rule. The first three need an empty array, so they come before the
// pushes; the later ones are chosen against a count of two.
TEST(Array, BrokenPreconditionsAreAssertions) {
    CArray<uint32_t> array;
    EXPECT_ASSERTS(ArrayPop(&array));
    EXPECT_ASSERTS(ArrayBack(&array));
    EXPECT_ASSERTS(ArrayAt(&array, 0));
    ArrayPush(&array, 7u);
    ArrayPush(&array, 8u);
    const CArray<uint32_t> &constant = array;
    // Indices run from 0 to count - 1, so 2 is the first bad one. The pointer to const checks
    // read-only access too.
    EXPECT_ASSERTS(ArrayAt(&constant, 2));
    EXPECT_ASSERTS(array[2]);
    EXPECT_ASSERTS(ArrayTruncate(&array, 3));
    // The arguments are destination, source and length. Here the destination run ends at 1 + 2 =
    // 3, past the count of 2; in the next line the source run does.
    EXPECT_ASSERTS(ArrayMoveElements(&array, 1, 0, 2));
    EXPECT_ASSERTS(ArrayMoveElements(&array, 0, 1, 2));
    // In 32 bits 0xFFFFFFFF + 2 is 1, which would pass a plain comparison with the count.
    EXPECT_ASSERTS(ArrayMoveElements(&array, 0xFFFFFFFFu, 0, 2));  // no wrap of index + n
    EXPECT_ASSERTS(ArrayResize(&array, 1, 2));
    // The count is judged against the capacity the array ends up with, not the one requested, and
    // two pushes have not made room for three elements.
    EXPECT_ASSERTS(ArrayGrow(&array, 0, 3));
    uint32_t buffer[4] = {};
    // Elements 1 and 2 are written while 0 and 1 are read, so the runs share element 1. Unlike
    // ArrayMoveElements, ArrayCopy accepts no overlap in either direction.
    EXPECT_ASSERTS(ArrayCopy(buffer + 1, buffer, 2));
    EXPECT_ASSERTS(ArrayCopy(buffer, buffer + 1, 2));
    ArrayCopy(buffer + 2, buffer, 2);  // adjacent runs do not overlap
    EXPECT_EQ(array.count, 2u);
}

// The buffer is passed by address because a reallocation may move it. The first call starts from
// null and so acts as an allocation; the four bytes copied include the terminator that the string
// comparison relies on.
TEST(Array, BufReallocKeepsContentsAndFreesAtZero) {
    char *buffer = nullptr;
    ArrayBufRealloc(&buffer, 4);
    memcpy(buffer, "abc", 4);
    ArrayBufRealloc(&buffer, 4096);
    EXPECT_STREQ(buffer, "abc");
    ArrayBufRealloc(&buffer, 0);
    EXPECT_EQ(buffer, nullptr);
}

struct Linked {
    CListLink link;
};

TEST(ListHeadArray, ResizingUnlinksEveryElementAndMakesFreshHeads) {
    CListHeadArray<Linked> heads;
    ArrayResizeListHeads(&heads, 2, 2);
    Linked a{}, b{};
    for (uint32_t i = 0; i < 2; ++i) {
        // A new head does not know where the link sits inside its element. The offset has to be
        // set before anything is pushed.
        EXPECT_EQ(heads.data[i].offset, kListOffsetUnset);
        ListInitOffset(&heads.data[i], offsetof(Linked, link));
    }
    ListPushBack(&heads.data[0], &a);
    ListPushBack(&heads.data[1], &b);
    // Dropping a head releases its element; moving the storage releases all.
    ArrayResizeListHeads(&heads, 2, 1);
    EXPECT_FALSE(ListLinkIsLinked(&b.link));
    EXPECT_TRUE(ListLinkIsLinked(&a.link));
    // The capacity changes from 2 to 8, so the heads are made anew. Even head 0, which kept its
    // element through the previous call, loses both the element and its offset.
    ArrayResizeListHeads(&heads, 8, 5);
    EXPECT_FALSE(ListLinkIsLinked(&a.link));
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(ListIsEmpty(&heads.data[i]));
        EXPECT_EQ(heads.data[i].offset, kListOffsetUnset);
    }
    // The offset must be set again, since the resize above reset it.
    ListInitOffset(&heads.data[4], offsetof(Linked, link));
    ListPushBack(&heads.data[4], &a);
    ArrayDestroyListHeads(&heads);
    EXPECT_FALSE(ListLinkIsLinked(&a.link));
    EXPECT_EQ(heads.data, nullptr);
}

// ---------------------------------------------------------------------------
// Bit arrays
// ---------------------------------------------------------------------------

std::vector<uint32_t> Words(const CBitArray &bits) {
    return std::vector<uint32_t>(bits.begin(), bits.end());
}

TEST(BitArray, SetBitsStraddlesTwoWords) {
    CBitArray bits;
    // The arguments are first bit, width and value. Bits 30 and 31 fill the top of word 0, giving
    // 0xC0000000, and the remaining two land at the bottom of word 1, giving 3.
    BitArraySetBits(&bits, 30, 4, 0xF);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0xC0000000u, 0x00000003u}));
    BitArraySetBits(&bits, 32, 2, 0);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0xC0000000u}));  // the last word emptied
    BitArraySetBits(&bits, 0, 32, 0xFFFFFFFFu);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0xFFFFFFFFu}));
    BitArraySetBits(&bits, 64, 1, 0);  // clearing beyond the end adds no word
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0xFFFFFFFFu}));
    // 0x10 needs five bits and the width is four. Widths outside 1..32 are refused as well.
    EXPECT_ASSERTS(BitArraySetBits(&bits, 0, 4, 0x10));
    EXPECT_ASSERTS(BitArraySetBits(&bits, 0, 0, 0));
    EXPECT_ASSERTS(BitArraySetBits(&bits, 0, 33, 0));
}

// The length is in bytes, and trailing zero words are dropped, so an all-zero source leaves a
// count of 0 even when the array held words before.
TEST(BitArray, AssignKeepsOnlySignificantWords) {
    CBitArray bits;
    const uint8_t zeros[4] = {};
    BitArrayAssign(&bits, zeros, 4);
    EXPECT_EQ(bits.count, 0u);
    const uint32_t three[3] = {1, 2, 3};
    BitArrayAssign(&bits, three, 12);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{1, 2, 3}));
    BitArrayAssign(&bits, zeros, 4);
    EXPECT_EQ(bits.count, 0u);
    // A partial last word holds only the given bytes.
    const uint32_t ones[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Fills both words with ones first, so any old bits left in the three upper bytes of word 1
    // would be seen after the five-byte assignment.
    BitArrayAssign(&bits, ones, 8);
    const uint8_t five[5] = {1, 0, 0, 0, 0x80};
    BitArrayAssign(&bits, five, 5);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{1, 0x80}));
}

// The mask applies to the starting word only, and results are bit numbers counted from the start
// of the array. The value 0x11 has bits 0 and 4 set: masking off the low four bits finds 4, and
// masking off five finds nothing.
TEST(BitArray, FindHonoursTheFirstWordMask) {
    CBitArray bits;
    EXPECT_EQ(BitArrayFindSet(&bits, 0, 0xFFFFFFFFu), kBitArrayNone);
    const uint32_t one = 0x00000011;
    BitArrayAssign(&bits, &one, 4);
    EXPECT_EQ(BitArrayFindSet(&bits, 0, 0xFFFFFFF0u), 4u);
    EXPECT_EQ(BitArrayFindSet(&bits, 0, 0xFFFFFFE0u), kBitArrayNone);
    EXPECT_EQ(BitArrayFindSet(&bits, 1, 0xFFFFFFFFu), kBitArrayNone);
    EXPECT_EQ(BitArrayFindClear(&bits, 0, 0xFFFFFFFFu), 1u);
    EXPECT_EQ(BitArrayFindClear(&bits, 0, 0xFFFFFFE0u), 5u);
    const uint32_t full[2] = {0xFFFFFFFFu, 0x7FFFFFFFu};
    BitArrayAssign(&bits, full, 8);
    EXPECT_EQ(BitArrayFindClear(&bits, 0, 0xFFFFFFFFu), 63u);
    // Bit 16 is the lowest bit the mask allows in word 1, hence 32 + 16 = 48.
    EXPECT_EQ(BitArrayFindSet(&bits, 1, 0xFFFF0000u), 48u);
}

TEST(BitArray, RandomOperationsMatchABoolVector) {
    std::mt19937 random(99);
    CBitArray bits, other;
    std::vector<bool> model(512), otherModel(512);
    // The word count the array must have: one past the word holding the highest set bit, or 0 if
    // no bit is set. A highest bit of 33 gives 2.
    auto significantWords = [](const std::vector<bool> &m) {
        uint32_t words = 0;
        for (size_t i = 0; i < m.size(); ++i)
            if (m[i])
                words = static_cast<uint32_t>(i / 32 + 1);
        return words;
    };
    // Bits past the last stored word read as zero, because the array keeps no trailing zero words.
    auto bit = [](const CBitArray &b, uint32_t n) {
        return n / 32 < b.count && ((b.data[n / 32] >> (n % 32)) & 1);
    };
    for (int op = 0; op < 4000; ++op) {
        // The highest bit written is 399 + 31 = 430, which stays inside the 512 entries of the
        // models.
        const uint32_t first = random() % 400, width = 1 + random() % 32;
        // Shifting a 32-bit value by 32 is undefined, so the full width takes the draw as it is.
        const uint32_t value = width == 32 ? static_cast<uint32_t>(random()) : random() & ((1u << width) - 1);
        const bool toOther = random() % 4 == 0;
        BitArraySetBits(toOther ? &other : &bits, first, width, value);
        for (uint32_t i = 0; i < width; ++i)
            (toOther ? otherModel : model)[first + i] = (value >> i) & 1;
        if (random() % 50 == 0) {
            // The result goes into the first array; the second must keep its bits, and its model
            // is left alone.
            BitArrayOr(&bits, &other);
            for (size_t i = 0; i < model.size(); ++i)
                model[i] = model[i] || otherModel[i];
        }
        ASSERT_EQ(bits.count, significantWords(model));
        // Starting words run from 0 to 13 and may lie past the end of a short array, where both
        // searches must find nothing.
        const uint32_t start = random() % 14, mask = static_cast<uint32_t>(random());
        uint32_t expectSet = kBitArrayNone, expectClear = kBitArrayNone;
        // A plain bit-by-bit search gives the expected answers. It stops at the stored words, so a
        // clear bit beyond them is never reported, and bits hidden by the mask are skipped in the
        // starting word only.
        for (uint32_t n = start * 32; n < bits.count * 32; ++n) {
            const bool masked = n / 32 == start && !((mask >> (n % 32)) & 1);
            if (masked)
                continue;
            if (model[n] && expectSet == kBitArrayNone)
                expectSet = n;
            if (!model[n] && expectClear == kBitArrayNone)
                expectClear = n;
        }
        ASSERT_EQ(BitArrayFindSet(&bits, start, mask), expectSet);
        ASSERT_EQ(BitArrayFindClear(&bits, start, mask), expectClear);
        // A stride of 7 shares no factor with 32, so the samples reach each bit position within a
        // word without testing all 512 bits.
        for (uint32_t n = 0; n < 512; n += 7)
            ASSERT_EQ(bit(bits, n), model[n]) << n;
    }
}

}  // namespace
