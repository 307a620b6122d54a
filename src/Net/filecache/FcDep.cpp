// The file dependency table: parsing, the loaded table and the expansion of
// requested ids into the set of files to fetch.
//
// Thread rules: any thread; the dependency lock guards the loaded table.
// Tables come from the file servers, so nothing in them reaches an
// assertion: bad tables are load results, unknown dependencies are logged.
#include "Net/filecache/FcApi.h"
#include "Net/filecache/FcInt.h"

#include <cstring>
#include <unordered_map>

#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"

namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// A record of the table. Its dependencies are resolved to record indexes
// once, at load (kUnknown for an id the table lacks, whose id is kept in
// the parallel array), so an expansion hashes only its input ids.
struct DepRecord {
    uint32_t id;
    uint32_t value;
    uint32_t first;  // index of its first dependency in the shared arrays
    uint32_t count;
    // Generation marks of the expansion that runs under the lock.
    uint32_t expanded;
    uint32_t emitted;
};

struct DepTable {
    std::vector<DepRecord> records;
    std::unordered_map<uint32_t, uint32_t> index;  // file id -> record
    std::vector<uint32_t> deps;                    // record indexes
    std::vector<uint32_t> depIds;                  // the ids as listed
    uint32_t generation = 0;
};

OsCritSect &DepLock() {
    return *FcLock(kFcLockDeps);
}

DepTable g_table;

uint32_t Word(const uint8_t *bytes, uint64_t offset) {
    uint32_t w;
    memcpy(&w, bytes + offset, 4);
    return w;
}

// Parses size bytes into table (which starts empty). Every offset is
// checked against the end before it is read.
uint32_t ParseInto(uint32_t size, const void *data, DepTable *table) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    const uint64_t end = size;
    if (!data || end < 4)
        return kFcDepShort;
    if (Word(bytes, 0) != 0)
        return kFcDepBadFormat;
    uint64_t at = 4;
    while (at < end) {
        if (end - at < 8)
            return kFcDepShort;
        const uint32_t value = Word(bytes, at);
        const uint32_t id = Word(bytes, at + 4);
        if (value == 0)
            return kFcDepZeroValue;
        if (id == 0)
            return kFcDepZeroId;
        at += 8;
        DepRecord record{id, value, static_cast<uint32_t>(table->depIds.size()), 0, 0, 0};
        for (;;) {
            if (end - at < 4)
                return kFcDepNoTerminator;
            const uint32_t dep = Word(bytes, at);
            at += 4;
            if (dep == 0)
                break;
            table->depIds.push_back(dep);
            ++record.count;
        }
        if (!table->index.emplace(id, static_cast<uint32_t>(table->records.size())).second)
            return kFcDepDuplicate;
        table->records.push_back(record);
    }
    return kFcDepOk;
}

void Resolve(DepTable *table) {
    table->deps.resize(table->depIds.size());
    for (size_t i = 0; i < table->depIds.size(); ++i) {
        auto found = table->index.find(table->depIds[i]);
        table->deps[i] = found == table->index.end() ? kUnknown : found->second;
    }
}

}  // namespace

// The workspace of one caller: the work stack and the output.
struct FcDepWorkspace {
    struct Item {
        uint32_t record;
        uint32_t mark;  // 0 emit, 1 expand, 2 visited (emit after its dependencies)
    };
    std::vector<Item> stack;
    std::vector<FcDepPair> out;
};

uint32_t FcDepLoad(uint32_t size, const void *data) {
    DepTable parsed;
    const uint32_t result = ParseInto(size, data, &parsed);
    if (result != kFcDepOk)
        return result;
    Resolve(&parsed);
    parsed.depIds.shrink_to_fit();
    parsed.deps.shrink_to_fit();
    parsed.records.shrink_to_fit();
    OsCritLock lock(&DepLock());
    g_table = std::move(parsed);
    return kFcDepOk;
}

uint32_t FcDepParse(uint32_t size, const void *data, std::vector<FcDepPair> *out) {
    out->clear();
    DepTable parsed;
    const uint32_t result = ParseInto(size, data, &parsed);
    if (result != kFcDepOk)
        return result;
    out->reserve(parsed.records.size());
    for (const DepRecord &record : parsed.records)
        out->push_back({record.value, record.id});
    return kFcDepOk;
}

void FcDepExpand(std::vector<FcDepPair> *pairs, FcDepWorkspace **workspace, bool withDependencies) {
    if (!*workspace)
        *workspace = new FcDepWorkspace;
    FcDepWorkspace &ws = **workspace;
    ws.stack.clear();
    ws.out.clear();

    OsCritLock lock(&DepLock());
    DepTable &t = g_table;
    // A new generation makes every record unmarked; at the wrap the marks
    // are cleared once.
    if (++t.generation == 0) {
        for (DepRecord &r : t.records)
            r.expanded = r.emitted = 0;
        t.generation = 1;
    }
    const uint32_t gen = t.generation;
    for (size_t i = pairs->size(); i-- > 0;) {
        auto found = t.index.find((*pairs)[i].fileId);
        if (found != t.index.end())
            ws.stack.push_back({found->second, withDependencies ? 1u : 0u});
    }
    while (!ws.stack.empty()) {
        const FcDepWorkspace::Item item = ws.stack.back();
        ws.stack.pop_back();
        DepRecord &record = t.records[item.record];
        // A record already expanded is only emitted again: a table whose
        // dependencies form a cycle must still end.
        if (item.mark == 1 && record.count && record.expanded != gen) {
            record.expanded = gen;
            ws.stack.push_back({item.record, 2});
            for (uint32_t d = record.first; d < record.first + record.count; ++d) {
                const uint32_t dep = t.deps[d];
                if (dep == kUnknown) {
                    LogPrintf(2, "FcDep (%#x, %#x:%#x)", t.depIds[d], record.value, record.id);
                    continue;
                }
                if (t.records[dep].emitted != gen)
                    ws.stack.push_back({dep, 1});
            }
            continue;
        }
        if (record.emitted != gen) {
            record.emitted = gen;
            ws.out.push_back({record.value, record.id});
        }
    }
    pairs->swap(ws.out);
    ws.out.clear();
}

void FcDepWorkspaceFree(FcDepWorkspace **workspace) {
    delete *workspace;
    *workspace = nullptr;
}

void FcDepAll(std::vector<FcDepPair> *pairs) {
    OsCritLock lock(&DepLock());
    pairs->reserve(pairs->size() + g_table.records.size() + g_table.records.size() / 2);
    for (const DepRecord &record : g_table.records)
        pairs->push_back({record.value, record.id});
}

uint32_t FcDepCount() {
    OsCritLock lock(&DepLock());
    return static_cast<uint32_t>(g_table.records.size());
}

void FcDepFree() {
    OsCritLock lock(&DepLock());
    g_table = DepTable{};
}
