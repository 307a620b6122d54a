// A property context with the mission client's slot for one test, with a
// recording world in place of the program's: the UI messages posted, the
// client messages and the calls to other modules, and the account content
// sets and clocks the test chooses. The manifest's world is a quiet one that
// keeps its cache file in memory.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Mission/MsCliInt.h"
#include "TestSupport/PlainContext.h"

// words is filled for the two codes that postUi knows how to read and stays empty for others.
// Equality covers both code and words.
struct MsCliUiMsg {
    uint32_t code;
    std::vector<int32_t> words;  // the payload as the test reads it
    bool operator==(const MsCliUiMsg &) const = default;
};

// Holds both directions: ui, calls and cacheWrites collect what the client did, while the other
// fields are answers the test may change at any moment, since the callbacks read them afresh on
// each call.
struct MsCliRecord {
    std::vector<MsCliUiMsg> ui;
    std::vector<std::string> calls;  // "155 3", "fade 1 2 1.5", ...
    uint64_t set1 = 0, set2 = 0;
    uint32_t pathingInSync = 1;
    uint32_t mapLoaded = 1;
    uint64_t now = 130000000000000000ull;
    int32_t region = 0, loginRegion = 0;
    uint32_t cacheWrites = 0;
};

// The worlds' callbacks are plain function pointers and cannot capture a record, so they reach it
// through this pointer. A quiet MsCliScope sets it and clears it again, which allows one such
// scope at a time.
inline MsCliRecord *g_msCliRecord = nullptr;

// One list for all modules keeps the order of calls across them; their order relative to UI
// messages is not kept. A record must be installed, as the pointer is not tested.
inline void MsCliCall(const std::string &call) {
    g_msCliRecord->calls.push_back(call);
}

inline const MsCliWorld kMsCliRecordingWorld{
    .postUi =
        [](uint32_t code, uintptr_t data) {
            // What data means depends on the code: for a district change it is the value itself,
            // for a mission notice a pointer to three words, copied here because the pointer need
            // not outlive the call.
            MsCliUiMsg msg{code, {}};
            if (code == UI_MSG_DISTRICT_CHANGED)
                msg.words = {int32_t(data)};
            else if (code == UI_MSG_MISSION_NOTICE)
                msg.words.assign(reinterpret_cast<const int32_t *>(data), reinterpret_cast<const int32_t *>(data) + 3);
            g_msCliRecord->ui.push_back(msg);
        },
    .send155 = [](uint32_t language) { MsCliCall("155 " + std::to_string(language)); },
    .send156 = [](uint32_t language) { MsCliCall("156 " + std::to_string(language)); },
    .contentBits = [] { return g_msCliRecord->set1; },
    .contentBitsAlt = [] { return g_msCliRecord->set2; },
    .pathingInSync = [] { return g_msCliRecord->pathingInSync; },
    .useServerPositions = [] { MsCliCall("server positions"); },
    .setServerValue = [](uint32_t value) { MsCliCall("server value " + std::to_string(value)); },
    .setMusicByCostume = [](uint32_t costume) { MsCliCall("costume " + std::to_string(costume)); },
    .mapLoaded = [] { return g_msCliRecord->mapLoaded; },
    .envFade =
        [](uint32_t source, uint32_t target, float seconds) {
            // std::to_string prints six decimals, so 1.5 seconds is recorded as "1.500000".
            MsCliCall("fade " + std::to_string(source) + " " + std::to_string(target) + " " +
                      std::to_string(seconds));
        },
    .envOverrideSet =
        [](const uint32_t files[6], uint32_t mode) {
            std::string call = "override";
            for (uint32_t i = 0; i < 6; ++i)
                call += " " + std::to_string(files[i]);
            MsCliCall(call + " mode " + std::to_string(mode));
        },
    .envOverrideClear = [] { MsCliCall("override clear"); },
    .enableItemFileNotify = [] { MsCliCall("item notify"); },
    .now = [] { return g_msCliRecord->now; },
    .region = [] { return g_msCliRecord->region; },
    .loginRegion = [] { return g_msCliRecord->loginRegion; },
};

// The manifest's world: no downloads, the cache file nowhere but counted.
inline const MsnManifestWorld kMsCliQuietManifestWorld{
    .instanceType = [] { return MsCliGetInstanceType(); },
    .queueFiles = [](uint32_t, const uint32_t *, uint32_t) {},
    .addCallback = [](uint32_t (*)(), uint32_t) { return 0u; },
    .removeCallback = [](uint32_t (*)()) {},
    .cancelQueued = [] {},
    .isRestricted = [] { return 0u; },
    .compositeAddAll = [](CArray<uint32_t> *) {},
    .compositeAdd = [](uint32_t, const uint32_t *, CArray<uint32_t> *) {},
    .skillFiles = [](uint32_t, uint32_t out[2]) { out[0] = out[1] = 0; },
    .readCache = [](CArray<uint8_t> *) { return false; },
    .writeCache =
        [](const uint8_t *, uint32_t) {
            // With no record installed the write still succeeds but is not counted.
            if (g_msCliRecord)
                ++g_msCliRecord->cacheWrites;
            return true;
        },
    .now = [] { return g_msCliRecord ? g_msCliRecord->now : uint64_t(0); },
    .postUi = [](uint32_t, uintptr_t) {},
};

class MsCliScope {
public:
    // quiet: the recording world; otherwise the program's (the manifest's
    // own tests install theirs).
    explicit MsCliScope(bool quiet = true) : m_quiet(quiet) {
        // The module is registered before the context is created, and the context made current
        // before MsCliGetContext looks in it.
        MsCliModuleRegister();
        m_previous = PropGetContext();
        m_context = PlainContextCreate();
        PropSetContext(m_context);
        context = MsCliGetContext();
        if (quiet) {
            // The record goes in before the worlds, whose callbacks dereference it.
            g_msCliRecord = &rec;
            MsCliSetWorldForTest(&kMsCliRecordingWorld);
            MsnManifestSetWorld(&kMsCliQuietManifestWorld);
        }
    }
    ~MsCliScope() {
        if (m_quiet) {
            MsnManifestSetWorld(nullptr);
            g_msCliRecord = nullptr;
        }
        // The former context is made current again first, so the current one is never a destroyed
        // one.
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    // A copy would destroy the same property context a second time.
    MsCliScope(const MsCliScope &) = delete;
    MsCliScope &operator=(const MsCliScope &) = delete;

    // Swapping empties the record, so the next call returns only newer messages. The calls list is
    // left alone.
    std::vector<MsCliUiMsg> TakeUi() {
        std::vector<MsCliUiMsg> out;
        out.swap(rec.ui);
        return out;
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> out;
        out.swap(rec.calls);
        return out;
    }

    // Belongs to m_context and is valid only while the scope lives.
    MsCliContext *context = nullptr;
    MsCliRecord rec;

private:
    bool m_quiet;
    CPropContext *m_previous;
    CPropContext *m_context;
};
