// The handle table behind Handle.h. The program uses one instance through
// the Handle* functions; tests build their own to watch record order.
//
// Layout: pages of 256 records, reached through a fixed directory of page
// pointers so that a look-up needs no lock. Pages are kept for the whole run:
// a stale handle must find a closed record (and fail loudly), never freed
// memory.
//
// Invariants (under the table lock):
//   - every record is either open (object not null) or on exactly one of the
//     two free lists;
//   - when both free lists are empty, every record of every page is open;
//   - a handle value is (generation << 32) | (page * 256 + slot + 1), so the
//     null handle never names a record.
#pragma once

#include <atomic>
#include <cstdint>

#include "Base/os/OsApi.h"
#include "Base/rtl/Handle.h"

class CHandleTable {
public:
    static constexpr uint32_t kRecordsPerPage = 256;
    static constexpr uint32_t kMaxPages = 16384;  // 4,194,304 open handles

    CHandleTable();
    ~CHandleTable();
    CHandleTable(const CHandleTable &) = delete;
    CHandleTable &operator=(const CHandleTable &) = delete;

    HHandle Create(CHandleObject *object, const char *typeName, HandleAccessKey key,
                   HandleCloseProc closeProc, HandleDupProc dupProc);
    CHandleObject *GetObject(HHandle handle, HandleAccessKey key) const;
    void Close(HHandle handle);
    HHandle Duplicate(HHandle handle);
    // The record of an open handle; a closed or stale one is a failed assertion.
    HandleRec *Record(HHandle handle) const;

    uint32_t PageCount() const { return m_pageCount.load(std::memory_order_acquire); }
    uint32_t OpenCount() const;
    // The record's position in the table: page * 256 + slot.
    static uint32_t IndexOf(HHandle handle) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)) - 1;
    }

private:
    HandleRec *Lookup(HHandle handle) const;
    HandleRec *TakeFreeLocked();

    mutable OsCritSect m_lock;
    std::atomic<uint32_t> m_pageCount{0};
    uint32_t m_openCount = 0;
    HandleRec *m_free[2] = {nullptr, nullptr};
    uint32_t m_closeList = 0;  // closed records go here; new ones come from the other
    std::atomic<HandleRec *> m_pages[kMaxPages] = {};
};
