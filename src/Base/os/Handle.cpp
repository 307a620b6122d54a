// Handles: the program-wide table of records through which modules reach
// each other's objects.
#include "Base/rtl/Handle.h"

#include <new>

#include "Base/os/HandleTable.h"
#include "Base/rtl/Str.h"

namespace {

constexpr uint32_t kGenerationShift = 32;

HHandle MakeHandle(uint32_t index, uint32_t generation) {
    uint64_t value = (static_cast<uint64_t>(generation) << kGenerationShift) | (static_cast<uint64_t>(index) + 1);
    return reinterpret_cast<HHandle>(static_cast<uintptr_t>(value));
}

// Set once by the first HandleCreate; a handle can only exist after it.
std::atomic<CHandleTable *> g_table{nullptr};

CHandleTable &Table() {
    static CHandleTable *const table = [] {
        auto *t = new CHandleTable;  // never destroyed: handles outlive static destructors
        g_table.store(t, std::memory_order_release);
        return t;
    }();
    return *table;
}

}  // namespace

static_assert(sizeof(uintptr_t) == 8, "handle values carry a 32-bit generation above the index");

CHandleTable::CHandleTable() {
    OsCritInit(&m_lock);
}

CHandleTable::~CHandleTable() {
    for (uint32_t p = 0; p < m_pageCount.load(std::memory_order_relaxed); ++p) {
        HandleRec *page = m_pages[p].load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < kRecordsPerPage; ++i)
            page[i].~HandleRec();
        MemFree(page);
    }
    OsCritDestroy(&m_lock);
}

uint32_t CHandleTable::OpenCount() const {
    OsCritLock lock(&m_lock);
    return m_openCount;
}

HandleRec *CHandleTable::TakeFreeLocked() {
    uint32_t take = 1 - m_closeList;
    if (!m_free[take] && m_free[m_closeList]) {
        // The list being taken from ran dry: the other one takes its turn,
        // and records closed from now on wait on the drained one.
        take = m_closeList;
        m_closeList = 1 - m_closeList;
    }
    if (HandleRec *rec = m_free[take]) {
        m_free[take] = rec->nextFree;
        rec->nextFree = nullptr;
        return rec;
    }
    // Both lists are empty: every record is open. Add a page; slot 0 is used
    // now and slots 1..255 go on the list new handles come from, pushed in
    // address order so that slot 255 is handed out next.
    const uint32_t pages = m_pageCount.load(std::memory_order_relaxed);
    ASSERT(static_cast<uint64_t>(pages) * kRecordsPerPage == m_openCount);
    ASSERTMSG(pages < kMaxPages, "Too many open handles");
    auto *page = static_cast<HandleRec *>(MEM_ALLOC(sizeof(HandleRec) * kRecordsPerPage, 0));
    for (uint32_t i = 0; i < kRecordsPerPage; ++i) {
        HandleRec *rec = new (&page[i]) HandleRec{};
        rec->accessKey.store(kHandleKeyFree, std::memory_order_relaxed);
        rec->index = pages * kRecordsPerPage + i;
    }
    for (uint32_t i = 1; i < kRecordsPerPage; ++i) {
        page[i].nextFree = m_free[take];
        m_free[take] = &page[i];
    }
    m_pages[pages].store(page, std::memory_order_release);
    m_pageCount.store(pages + 1, std::memory_order_release);
    return &page[0];
}

HHandle CHandleTable::Create(CHandleObject *object, const char *typeName, HandleAccessKey key,
                             HandleCloseProc closeProc, HandleDupProc dupProc) {
    ASSERT(object);
    object->AddRef();
    HandleRec *rec;
    uint32_t index;
    {
        OsCritLock lock(&m_lock);
        rec = TakeFreeLocked();
        ++m_openCount;
        ASSERT(m_openCount != 0);
        index = rec->index;
    }
    rec->typeName = typeName;
    rec->closeProc = closeProc;
    rec->dupProc = dupProc;
    rec->accessKey.store(key, std::memory_order_relaxed);
    rec->object.store(object, std::memory_order_release);
    return MakeHandle(index, rec->generation.load(std::memory_order_relaxed));
}

HandleRec *CHandleTable::Lookup(HHandle handle) const {
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    const uint32_t index = static_cast<uint32_t>(value) - 1;
    const uint32_t page = index / kRecordsPerPage;
    ASSERTMSG(page < m_pageCount.load(std::memory_order_acquire), "Not a handle");
    HandleRec *rec = m_pages[page].load(std::memory_order_acquire) + index % kRecordsPerPage;
    // A closed handle fails here, and so does a stale one whose record was
    // handed out again (its generation moved on).
    ASSERTMSG(rec->object.load(std::memory_order_acquire) &&
                  rec->generation.load(std::memory_order_relaxed) == static_cast<uint32_t>(value >> kGenerationShift),
              "Handle is closed");
    return rec;
}

HandleRec *CHandleTable::Record(HHandle handle) const {
    ASSERT(handle);
    return Lookup(handle);
}

CHandleObject *CHandleTable::GetObject(HHandle handle, HandleAccessKey key) const {
    if (!handle)
        return nullptr;
    HandleRec *rec = Lookup(handle);
    const HandleAccessKey recKey = rec->accessKey.load(std::memory_order_relaxed);
    CHandleObject *object = rec->object.load(std::memory_order_relaxed);
    if (recKey != 0 && recKey != key) {
        char text[80];
        StrPrintfA(text, sizeof text, "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%llx)", key, recKey,
                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object)));
        FATAL(text);
    }
    return object;
}

void CHandleTable::Close(HHandle handle) {
    ASSERT(handle);
    HandleRec *rec = Lookup(handle);
    CHandleObject *object = rec->object.load(std::memory_order_relaxed);
    // Mark the record closed before the object may go, so a look-up racing
    // with the close fails instead of returning a deleted object.
    rec->object.store(nullptr, std::memory_order_release);
    rec->accessKey.store(kHandleKeyFree, std::memory_order_relaxed);
    rec->generation.fetch_add(1, std::memory_order_relaxed);
    object->Release();
    if (rec->closeProc)
        rec->closeProc(rec);
    OsCritLock lock(&m_lock);
    rec->nextFree = m_free[m_closeList];
    m_free[m_closeList] = rec;
    ASSERT(m_openCount != 0);
    --m_openCount;
}

HHandle CHandleTable::Duplicate(HHandle handle) {
    ASSERT(handle);
    HandleRec *rec = Lookup(handle);
    HHandle copy = Create(rec->object.load(std::memory_order_relaxed), rec->typeName,
                          rec->accessKey.load(std::memory_order_relaxed), rec->closeProc, rec->dupProc);
    if (rec->dupProc)
        rec->dupProc(rec, copy);
    return copy;
}

// ---------------------------------------------------------------------------
// The program-wide table
// ---------------------------------------------------------------------------

HHandle HandleCreate(CHandleObject *object, const char *typeName, HandleAccessKey key, HandleCloseProc closeProc,
                     HandleDupProc dupProc) {
    return Table().Create(object, typeName, key, closeProc, dupProc);
}

CHandleObject *HandleGetObject(HHandle handle, HandleAccessKey key) {
    if (!handle)
        return nullptr;
    const CHandleTable *table = g_table.load(std::memory_order_acquire);
    ASSERTMSG(table, "Not a handle");
    return table->GetObject(handle, key);
}

void HandleClose(HHandle handle) {
    Table().Close(handle);
}

void HandleCloseSafe(HHandle handle) {
    if (handle)
        HandleClose(handle);
}

HHandle HandleDuplicate(HHandle handle) {
    return Table().Duplicate(handle);
}

HandleRec *HandleGetRecord(HHandle handle) {
    return Table().Record(handle);
}
