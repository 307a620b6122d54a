// The runtime library's containers and hashes side by side with the standard
// library (and XXH32 when its header is installed), in one run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <queue>
#include <random>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Base/files/RtlApi.h"

#ifdef VD_HAVE_XXHASH
#include <xxhash.h>
#endif

namespace {

// ---------------------------------------------------------------------------
// Appending to a growable array from empty.
// ---------------------------------------------------------------------------
void BM_ArrayPush(benchmark::State &state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        // Made anew in each iteration, so the growth from empty and the release of the storage are
        // both timed.
        CArray<uint32_t> array(64);
        for (uint32_t i = 0; i < n; ++i)
            ArrayPush(&array, i);
        benchmark::DoNotOptimize(array.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

void BM_VectorPushBack(benchmark::State &state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        // No reserve, so that the vector too pays for its reallocations.
        std::vector<uint32_t> vector;
        for (uint32_t i = 0; i < n; ++i)
            vector.push_back(i);
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// Range steps by the library's default factor of 8 and adds both ends: 1024, 4096, 32768, 262144
// and 1048576 elements.
BENCHMARK(BM_ArrayPush)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_VectorPushBack)->Range(1 << 10, 1 << 20);

// ---------------------------------------------------------------------------
// FIFO queues: filling to n and draining (growth), then a steady push/pop
// at depth n (the ring wraps without growing).
// ---------------------------------------------------------------------------
void BM_FifoFillDrain(benchmark::State &state) {
    const uintptr_t n = static_cast<uintptr_t>(state.range(0));
    for (auto _ : state) {
        CFifo<void *> fifo;
        // The counter itself is stored as the pointer and is never dereferenced.
        for (uintptr_t i = 0; i < n; ++i)
            FifoPush(&fifo, reinterpret_cast<void *>(i));
        uintptr_t sum = 0;
        // The loop must test the count and not the popped value, since the first element pushed is
        // 0, a null pointer. The sum uses every popped value; for n = 16 it is 120.
        while (fifo.count)
            sum += reinterpret_cast<uintptr_t>(FifoPop(&fifo));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_DequeFillDrain(benchmark::State &state) {
    const uintptr_t n = static_cast<uintptr_t>(state.range(0));
    for (auto _ : state) {
        std::deque<void *> deque;
        for (uintptr_t i = 0; i < n; ++i)
            deque.push_back(reinterpret_cast<void *>(i));
        uintptr_t sum = 0;
        while (!deque.empty()) {
            sum += reinterpret_cast<uintptr_t>(deque.front());
            deque.pop_front();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_FifoSteady(benchmark::State &state) {
    CFifo<void *> fifo;
    // Filled to depth n before the timed loop. Each iteration then pushes one and pops one, so the
    // depth only moves between n and n + 1.
    for (int64_t i = 0; i < state.range(0); ++i)
        FifoPush(&fifo, static_cast<void *>(nullptr));
    uintptr_t i = 0;
    for (auto _ : state) {
        FifoPush(&fifo, reinterpret_cast<void *>(++i));
        benchmark::DoNotOptimize(FifoPop(&fifo));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_DequeSteady(benchmark::State &state) {
    // This constructor makes n null pointers, the same starting content as the loop of pushes in
    // BM_FifoSteady.
    std::deque<void *> deque(static_cast<size_t>(state.range(0)));
    uintptr_t i = 0;
    for (auto _ : state) {
        deque.push_back(reinterpret_cast<void *>(++i));
        benchmark::DoNotOptimize(deque.front());
        deque.pop_front();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_FifoFillDrain)->Range(16, 1 << 16);
BENCHMARK(BM_DequeFillDrain)->Range(16, 1 << 16);
BENCHMARK(BM_FifoSteady)->Range(16, 1 << 16);
BENCHMARK(BM_DequeSteady)->Range(16, 1 << 16);

// ---------------------------------------------------------------------------
// Priority queues of timers: push n random due times, pop them all. The
// reference holds the same element pointers ordered by the same priority.
// ---------------------------------------------------------------------------
struct Timer {
    uint32_t id;
    // The link lies inside the element and carries its priority; the queue is told where it is
    // through offsetof.
    CPriQLinkTime link;
};

std::vector<uint32_t> DueTimes(size_t n) {
    // The fixed seed gives both queues the same due times for the same n.
    std::mt19937 random(1);
    std::vector<uint32_t> due(n);
    // Offsets up to 0xFFFF stay below the wrap and larger ones pass it: 0xFFFF gives 0xFFFFFFFF
    // and 0x10000 gives 0. The whole spread is under 2^31, which a comparison by signed difference
    // needs.
    for (uint32_t &d : due)
        d = 0xFFFF0000u + random() % 0x100000u;  // across the wrap
    return due;
}

void BM_PriQPushPop(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<uint32_t> due = DueTimes(n);
    // Sized once, because the queue holds pointers to the elements and a resize would move them.
    // Being declared before the queue, the timers are also destroyed after it.
    std::vector<Timer> timers(n);
    CPriQueue<Timer, PriQTimeOrder> queue(offsetof(Timer, link));
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            // The priority is set before the push, while the timer is in no queue. The drain below
            // empties the queue, so every timer is free again when the next iteration starts.
            timers[i].link.priority = due[i];
            PriQPush(&queue, &timers[i]);
        }
        while (queue.Count())
            benchmark::DoNotOptimize(PriQPop(&queue));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_StdPriorityQueuePushPop(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<uint32_t> due = DueTimes(n);
    std::vector<Timer> timers(n);
    // std::priority_queue keeps the greatest element on top, so ordering by "later" puts the
    // earliest due time there. The signed difference works across the wrap: 0x10 - 0xFFFFFFF0 is
    // 0x20, above 0, so 0x10 counts as later although it is the smaller number.
    auto later = [](const Timer *a, const Timer *b) {
        return static_cast<int32_t>(a->link.priority - b->link.priority) > 0;
    };
    std::priority_queue<Timer *, std::vector<Timer *>, decltype(later)> queue(later);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            timers[i].link.priority = due[i];
            queue.push(&timers[i]);
        }
        while (!queue.empty()) {
            benchmark::DoNotOptimize(queue.top());
            queue.pop();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

BENCHMARK(BM_PriQPushPop)->Range(64, 1 << 16);
BENCHMARK(BM_StdPriorityQueuePushPop)->Range(64, 1 << 16);

// ---------------------------------------------------------------------------
// Hash table look-ups of present keys at 1k, 10k and 100k entries: beyond
// 4,096 entries the 1,024-bucket cap lengthens the chains.
// ---------------------------------------------------------------------------
struct Record {
    uint32_t key;
    CHashLink link;
};

// The seed is fixed, so both tables get the same keys, and a smaller set is the start of a larger
// one. Values are not checked for repeats.
std::vector<uint32_t> Keys(size_t n) {
    std::mt19937 random(2);
    std::vector<uint32_t> keys(n);
    for (uint32_t &k : keys)
        k = static_cast<uint32_t>(random());
    return keys;
}

void BM_HashTableFind(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<uint32_t> keys = Keys(n);
    std::vector<Record> records(n);
    CHashTable<Record> table(offsetof(Record, link), 8);
    for (size_t i = 0; i < n; ++i) {
        records[i].key = keys[i];
        // The caller supplies the hash, so it has to be the one the look-up by key uses, or the
        // record would not be found.
        HashInsert(&table, &records[i], HashDword(keys[i]));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HashFindDword(&table, &Record::key, keys[i]));
        // Steps through the keys in insertion order and returns to 0 after n - 1, without a
        // division in the timed body. An iteration is one look-up, so the time per iteration is
        // the time per look-up.
        i = i + 1 == n ? 0 : i + 1;
    }
    // At the cap of 1,024 buckets, 100,000 entries average about 98 to a bucket.
    state.counters["buckets"] = HashBucketCount(&table);
}

void BM_UnorderedMapFind(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<uint32_t> keys = Keys(n);
    std::vector<Record> records(n);
    std::unordered_map<uint32_t, Record *> map;
    // The map grows and rehashes here, outside the timed loop, so only the finds are measured.
    for (size_t i = 0; i < n; ++i) {
        records[i].key = keys[i];
        map.emplace(keys[i], &records[i]);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        i = i + 1 == n ? 0 : i + 1;
    }
    state.counters["buckets"] = static_cast<double>(map.bucket_count());
}

BENCHMARK(BM_HashTableFind)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMapFind)->Arg(1000)->Arg(10000)->Arg(100000);

// ---------------------------------------------------------------------------
// Hash throughput over 64 B, 1 KiB and 64 KiB.
// ---------------------------------------------------------------------------
std::vector<char16_t> Text(size_t bytes) {
    // One element more than the text needs, for the terminator: 64 bytes give 33 elements, 32
    // letters and a 0. The sizes passed in are even, so no byte is lost in the halving.
    std::vector<char16_t> text(bytes / 2 + 1);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(u'A' + i % 26);
    text.back() = 0;
    return text;
}

void BM_HashBytes(benchmark::State &state) {
    const std::vector<char16_t> text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashBytes(text.data(), static_cast<size_t>(state.range(0))));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_StrHashW(benchmark::State &state) {
    const std::vector<char16_t> text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrHashW(text.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_StdHashU16(benchmark::State &state) {
    const std::vector<char16_t> text = Text(static_cast<size_t>(state.range(0)));
    // Minus 1 drops the terminator; with it the view would cover 66 bytes at size 64, while the
    // rate below counts 64.
    const std::u16string_view view(text.data(), text.size() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::u16string_view>{}(view));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_HashBytes)->Arg(64)->Arg(1024)->Arg(64 << 10);
BENCHMARK(BM_StrHashW)->Arg(64)->Arg(1024)->Arg(64 << 10);
BENCHMARK(BM_StdHashU16)->Arg(64)->Arg(1024)->Arg(64 << 10);

#ifdef VD_HAVE_XXHASH
// Built only under the same macro as the include above; without it the other benchmarks still run.
void BM_Xxh32(benchmark::State &state) {
    const std::vector<char16_t> text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH32(text.data(), static_cast<size_t>(state.range(0)), 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Xxh32)->Arg(64)->Arg(1024)->Arg(64 << 10);
#endif

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
