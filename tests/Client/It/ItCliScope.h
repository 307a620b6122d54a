// An item client context, current for one scope, whose world is a fake:
// the UI messages, queued files and downloader callbacks are recorded. Its
// event time record starts at the live clocks (PlainContext.h).
#pragma once

#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "TestSupport/PlainContext.h"
#include "Client/It/ItCliInt.h"

// One UI message as posted, with its words copied, so it can be checked after the caller's buffer
// is gone. Equality compares code and words, so a whole vector checks order and number as well.
struct ItUi {
    uint32_t code;
    std::vector<uint32_t> words;
    bool operator==(const ItUi &other) const = default;
};

// gtest prints a failed comparison through this. The code is in hex and the words in decimal, so
// code 0x160 with words 7 and 2 prints as 0x160 { 7 2 }.
inline std::ostream &operator<<(std::ostream &out, const ItUi &ui) {
    out << std::hex << "0x" << ui.code << std::dec << " {";
    for (uint32_t w : ui.words)
        out << " " << w;
    return out << " }";
}

struct ItQueued {
    std::vector<uint32_t> files;
    uint32_t flags;
    bool operator==(const ItQueued &other) const = default;
};

struct ItFakeWorld {
    std::vector<ItUi> ui;
    std::vector<ItQueued> queued;
    // The callback added last. A removal clears it whichever callback is named.
    uint32_t (*callback)() = nullptr;
    uint32_t callbacksAdded = 0;
    uint32_t callbacksRemoved = 0;
    bool runCallbackAtOnce = false;  // the downloader has nothing pending
    std::vector<uint32_t> rebuilt;           // agent ids
    std::vector<uint32_t> compositeChanged;  // item ids
    // Gives the codes in posting order and empties the list, so the next call sees only later
    // messages. The words are dropped.
    std::vector<uint32_t> TakeCodes() {
        std::vector<uint32_t> codes;
        for (const ItUi &u : ui)
            codes.push_back(u.code);
        ui.clear();
        return codes;
    }
};

// The table's entries are plain function pointers that can capture nothing, so they find the
// recorder here. It is null outside a scope, and the destructor sets null rather than an earlier
// value, so scopes must not overlap.
inline ItFakeWorld *g_itFake = nullptr;

inline const ItCliWorld &ItFakeTable() {
    static const ItCliWorld table = {
        .postUi = [](uint32_t code, const uint32_t *words,
                     uint32_t count) { g_itFake->ui.push_back({code, std::vector<uint32_t>(words, words + count)}); },
        .queueFiles = [](uint32_t count, const uint32_t *ids,
                         uint32_t flags) { g_itFake->queued.push_back({std::vector<uint32_t>(ids, ids + count), flags}); },
        .addDownloadCallback =
            [](uint32_t (*callback)()) {
                ++g_itFake->callbacksAdded;
                // Stored before it may run, so a callback that removes itself leaves this null.
                g_itFake->callback = callback;
                if (g_itFake->runCallbackAtOnce)
                    callback();
            },
        .removeDownloadCallback =
            [](uint32_t (*)()) {
                ++g_itFake->callbacksRemoved;
                g_itFake->callback = nullptr;
            },
        .rebuildItemAvatar = [](uint32_t agentId) { g_itFake->rebuilt.push_back(agentId); },
        .compositeItemChanged = [](uint32_t itemId) { g_itFake->compositeChanged.push_back(itemId); },
        .compositeManifestAdd =
            [](uint32_t fileId, CArray<uint32_t> *files) {
                // Each file id gives two entries: 500 adds 500 and 501.
                ArrayPush(files, fileId);
                ArrayPush(files, fileId + 1);
            },
    };
    return table;
}

class ItCliScope {
public:
    ItCliScope() {
        ItCliModuleRegister();
        g_itFake = &fake;
        m_previous = PropGetContext();
        m_context = PlainContextCreate();
        // Made current before the item context is fetched and given its fake world.
        PropSetContext(m_context);
        context = ItCliGetContext();
        context->world = &ItFakeTable();
    }
    ~ItCliScope() {
        // The earlier context is made current again before this one is destroyed, so the current
        // context is not left pointing at a destroyed one.
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        g_itFake = nullptr;
    }
    // A copy would destroy the same context a second time.
    ItCliScope(const ItCliScope &) = delete;
    ItCliScope &operator=(const ItCliScope &) = delete;

    // An item made with its details (type, flags; file id without the
    // download bit).
    ItCliItem *Make(uint32_t id, uint32_t type = 0, uint32_t flags = 0, std::vector<uint32_t> codes = {},
                    uint32_t key = 0) {
        uint32_t existed = 0;
        // The second field is derived from the id, so item 5 gets 105. When no item is made, the
        // details are skipped and null is returned.
        ItCliItem *item = ItCliItemCreate({id, 100 + id, type, 0, 0, 0, 0, flags, 0}, nullptr, &existed);
        if (item)
            ItCliItemSetDetails(item, key, 1, u"", codes.data(), uint32_t(codes.size()));
        return item;
    }

    ItFakeWorld fake;
    ItCliContext *context = nullptr;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};
