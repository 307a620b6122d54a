// Handles: how one module gives its objects to another.
//
// Every such object is a reference-counted CHandleObject reached through a
// handle. A handle names a record in the one program-wide handle table; the
// record carries the handle's type name and a four-character access key that
// every look-up checks, so a handle passed to the wrong module or used after
// close fails loudly instead of corrupting memory.
//
// A handle value holds the record's index and the record's generation; a
// record's generation changes when it is closed, so a stale handle is caught
// even after its record has been handed out again. Records are reused late:
// closed records wait on one free list while new handles come from the other.
//
// Thread rules: any thread may create, close and duplicate handles (the table
// lock covers the free lists and the counts); HandleGetObject takes no lock.
// Reference counts are atomic. Using one handle on two threads at once is the
// owner module's business.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Base/rtl/ExeBase.h"

// Distinct opaque types per handle kind, so a file handle is not silently a
// parser handle. The values are not addresses: never dereference them.
#define VD_DECLARE_HANDLE(name) \
    struct name##__;            \
    using name = name##__ *

VD_DECLARE_HANDLE(HHandle);

template <class H>
inline HHandle HandleOf(H handle) {
    return reinterpret_cast<HHandle>(handle);
}
template <class H>
inline H HandleAs(HHandle handle) {
    return reinterpret_cast<H>(handle);
}

// ---------------------------------------------------------------------------
// Access keys: four characters read as a multi-character constant, the first
// character in the most significant byte ("file" = 0x66696C65; "cmd" has a
// zero top byte). 0 means no check.
// ---------------------------------------------------------------------------
using HandleAccessKey = uint32_t;

template <size_t N>
constexpr HandleAccessKey HandleKey(const char (&text)[N]) {
    static_assert(N >= 2 && N <= 5, "a key has one to four characters");
    HandleAccessKey key = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        key = (key << 8) | static_cast<uint8_t>(text[i]);
    return key;
}
static_assert(HandleKey("file") == 0x66696C65u);
static_assert(HandleKey("cmd") == 0x00636D64u);

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
class CHandleObject {
public:
    CHandleObject() = default;
    CHandleObject(const CHandleObject &) = delete;
    CHandleObject &operator=(const CHandleObject &) = delete;
    // Destroying an object that handles still reference is a failed assertion.
    virtual ~CHandleObject() { ASSERT(m_refCount.load(std::memory_order_relaxed) == 0); }

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference and deletes the object with the last one.
    void Release() {
        uint32_t before = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
        ASSERT(before != 0);
        if (before == 1)
            delete this;
    }
    uint32_t RefCount() const { return m_refCount.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_refCount{0};
};

// ---------------------------------------------------------------------------
// Records and callbacks
// ---------------------------------------------------------------------------
struct HandleRec;
// Called with the record when its handle closes (the object is already
// released and the record marked closed; the type name is still there).
using HandleCloseProc = void (*)(HandleRec *record);
// Called with the original's record and the new handle after a duplicate.
using HandleDupProc = void (*)(HandleRec *original, HHandle duplicate);

struct HandleRec {
    std::atomic<CHandleObject *> object;  // null while the record is free
    const char *typeName;                 // "HFile", "HCmdParser", ...
    std::atomic<HandleAccessKey> accessKey;  // kHandleKeyFree while free
    std::atomic<uint32_t> generation;     // changes at every close
    HandleCloseProc closeProc;
    HandleDupProc dupProc;
    HandleRec *nextFree;                  // free-list link (table lock)
    uint32_t index;                       // position in the table, fixed
};

inline constexpr HandleAccessKey kHandleKeyFree = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Operations on the program-wide table
// ---------------------------------------------------------------------------
// Takes a reference on the object and returns a new handle.
HHandle HandleCreate(CHandleObject *object, const char *typeName, HandleAccessKey key,
                     HandleCloseProc closeProc, HandleDupProc dupProc);
// The object; null for a null handle. A closed or stale handle, or a key that
// differs from a nonzero record key, is a failed assertion.
CHandleObject *HandleGetObject(HHandle handle, HandleAccessKey key);
// Drops the reference (deleting the object with the last one), calls the
// close callback and frees the record.
void HandleClose(HHandle handle);
void HandleCloseSafe(HHandle handle);
// A second handle on the same object (a new reference) with the same type
// name, key and callbacks; then the duplicate callback.
HHandle HandleDuplicate(HHandle handle);
// The record of an open handle (for the callbacks' owners and for tests).
HandleRec *HandleGetRecord(HHandle handle);

// Closes a held handle of any kind and clears the holder; a null one stays.
template <class H>
void HandleCloseClear(H *held) {
    if (*held)
        HandleClose(HandleOf(*held));
    *held = H{};
}

// ---------------------------------------------------------------------------
// Kind wrappers: every entry point of a module checks the kind of the handle
// it is given by going through its kind.
// ---------------------------------------------------------------------------
template <class H, class T, HandleAccessKey Key>
struct THandleKind {
    static H Create(T *object, const char *typeName, HandleCloseProc closeProc = nullptr,
                    HandleDupProc dupProc = nullptr) {
        return HandleAs<H>(HandleCreate(object, typeName, Key, closeProc, dupProc));
    }
    static T *Get(H handle) { return static_cast<T *>(HandleGetObject(HandleOf(handle), Key)); }
    static void Close(H handle) { HandleClose(HandleOf(handle)); }
    static void CloseSafe(H handle) { HandleCloseSafe(HandleOf(handle)); }
    static H Duplicate(H handle) {
        Get(handle);  // checks the kind before the copy is made
        return HandleAs<H>(HandleDuplicate(HandleOf(handle)));
    }
};
