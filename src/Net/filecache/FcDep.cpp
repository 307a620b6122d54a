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
#include <unordered_set>

#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"

namespace {

struct DepRecord {
    uint32_t value;
    uint32_t first;  // index of its first dependency in the shared array
    uint32_t count;
};

struct DepTable {
    std::unordered_map<uint32_t, DepRecord> records;
    std::vector<uint32_t> deps;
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
        DepRecord record{value, static_cast<uint32_t>(table->deps.size()), 0};
        for (;;) {
            if (end - at < 4)
                return kFcDepNoTerminator;
            const uint32_t dep = Word(bytes, at);
            at += 4;
            if (dep == 0)
                break;
            table->deps.push_back(dep);
            ++record.count;
        }
        if (!table->records.emplace(id, record).second)
            return kFcDepDuplicate;
    }
    return kFcDepOk;
}

}  // namespace

// The workspace of one caller: the work stack, the expanded and emitted
// sets and the output in emission order.
struct FcDepWorkspace {
    struct Item {
        uint32_t id;
        const DepRecord *record;
        uint8_t mark;  // 0 emit, 1 expand, 2 visited (emit after its dependencies)
    };
    std::vector<Item> stack;
    std::unordered_set<uint32_t> expanded;
    std::unordered_set<uint32_t> emitted;
    std::vector<FcDepPair> out;
};

uint32_t FcDepLoad(uint32_t size, const void *data) {
    DepTable parsed;
    const uint32_t result = ParseInto(size, data, &parsed);
    if (result != kFcDepOk)
        return result;
    parsed.deps.shrink_to_fit();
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
    for (const auto &[id, record] : parsed.records)
        out->push_back({record.value, id});
    return kFcDepOk;
}

void FcDepExpand(std::vector<FcDepPair> *pairs, FcDepWorkspace **workspace, bool withDependencies) {
    if (!*workspace)
        *workspace = new FcDepWorkspace;
    FcDepWorkspace &ws = **workspace;
    ws.stack.clear();
    ws.expanded.clear();
    ws.emitted.clear();
    ws.out.clear();

    OsCritLock lock(&DepLock());
    const auto &records = g_table.records;
    for (size_t i = pairs->size(); i-- > 0;) {
        const uint32_t id = (*pairs)[i].fileId;
        auto found = records.find(id);
        if (found != records.end())
            ws.stack.push_back({id, &found->second, static_cast<uint8_t>(withDependencies ? 1 : 0)});
    }
    while (!ws.stack.empty()) {
        const FcDepWorkspace::Item item = ws.stack.back();
        ws.stack.pop_back();
        // A record already expanded is only emitted again: a table whose
        // dependencies form a cycle must still end.
        if (item.mark == 1 && item.record->count && ws.expanded.insert(item.id).second) {
            ws.stack.push_back({item.id, item.record, 2});
            for (uint32_t d = 0; d < item.record->count; ++d) {
                const uint32_t dep = g_table.deps[item.record->first + d];
                auto found = records.find(dep);
                if (found == records.end()) {
                    LogPrintf(2, "FcDep (%#x, %#x:%#x)", dep, item.record->value, item.id);
                    continue;
                }
                ws.stack.push_back({dep, &found->second, 1});
            }
            continue;
        }
        if (ws.emitted.insert(item.id).second)
            ws.out.push_back({item.record->value, item.id});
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
    for (const auto &[id, record] : g_table.records)
        pairs->push_back({record.value, id});
}

uint32_t FcDepCount() {
    OsCritLock lock(&DepLock());
    return static_cast<uint32_t>(g_table.records.size());
}

void FcDepFree() {
    OsCritLock lock(&DepLock());
    g_table = DepTable{};
}
