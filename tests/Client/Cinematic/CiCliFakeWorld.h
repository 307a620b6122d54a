// A recording stand-in for what cinematic scripts reach outside, and avatar
// hooks over a small table of agents: each call the script makes becomes
// one line of text in CiFake().calls.
#pragma once

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Client/Cinematic/CiCliScript.h"

// Tests push these straight into CiFake().agents. Lookup goes by id and the first match wins, so a
// second agent with the same id would never be found.
struct CiFakeAgent {
    uint32_t id;
    float position[3];
    float height;
};

struct CiFakeState {
    // Grows in call order until a test swaps or clears it, so expected lists check order as well
    // as content.
    std::vector<std::string> calls;
    std::vector<CiFakeAgent> agents;
    // Handed out by CiFakeSample as the camera before the script. The abort test rebuilds its
    // expected position from these numbers: distance 500, yaw 0.3, pitch -0.4.
    CiCliOrbit startOrbit{500.0f, 0.3f, -0.4f, 0};
    CiCliPoint startLook{10.0f, 20.0f, 30.0f};
    uint32_t nextSound = 0;
};

// A static local of an inline function is one object for the whole program, so the hooks and the
// tests share the same state, built on first use.
inline CiFakeState &CiFake() {
    static CiFakeState state;
    return state;
}

// The attribute sits on a separate declaration and lets the compiler check each call's arguments
// against its format, with the format first and the values from the second argument on.
inline void CiFakeCall(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void CiFakeCall(const char *format, ...) {
    // vsnprintf cuts a longer line at 255 characters plus the terminator, so long subtitle text is
    // shortened here rather than overrunning the buffer.
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    CiFake().calls.emplace_back(line);
}

// Units from 0x80 up become one question mark each, so a surrogate pair gives two. A null pointer
// gives an empty string.
inline std::string CiFakeText(const char16_t *text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// The pointer goes into the agents vector, so it holds only until that vector is next changed.
inline const CiFakeAgent *CiFakeFind(uint32_t id) {
    for (const CiFakeAgent &a : CiFake().agents)
        if (a.id == id)
            return &a;
    return nullptr;
}

// The code alone decides how the untyped record is read, so each case must cast to the very type
// the sender posts with that code. An unlisted code is recorded without touching the record.
inline void CiFakePostUi(uint32_t code, const void *record) {
    switch (code) {
    case UI_MSG_CINEMATIC_OVERLAY: {
        const auto *m = static_cast<const CiCliMsgOverlay *>(record);
        CiFakeCall("overlay %g %08x %u", m->seconds, m->color, m->blendKind);
        break;
    }
    case UI_MSG_CINEMATIC_OVERLAY_CLEAR:
        CiFakeCall("overlay-clear %g", *static_cast<const float *>(record));
        break;
    case UI_MSG_CINEMATIC_SUBTITLE: {
        const auto *m = static_cast<const CiCliMsgSubtitle *>(record);
        CiFakeCall("subtitle %s %u", CiFakeText(m->text).c_str(), m->milliseconds);
        break;
    }
    case UI_MSG_CINEMATIC_TITLE: {
        const auto *m = static_cast<const CiCliMsgTitle *>(record);
        CiFakeCall("title %s %s %u", CiFakeText(m->title).c_str(), CiFakeText(m->subtitle).c_str(), m->value);
        break;
    }
    case UI_MSG_SERVER_PAIR: {
        // This record is two raw 32-bit words that carry float bit patterns. They are
        // reinterpreted, not converted: 0x40000000 prints as 2.
        const auto *w = static_cast<const uint32_t *>(record);
        CiFakeCall("effect-a %g %g", std::bit_cast<float>(w[0]), std::bit_cast<float>(w[1]));
        break;
    }
    case UI_MSG_VIEW_EFFECT_B: {
        const auto *m = static_cast<const CiCliMsgViewEffectB *>(record);
        CiFakeCall("effect-b %g %g %g", m->a, m->b, m->seconds);
        break;
    }
    default:
        CiFakeCall("ui %08x", code);
        break;
    }
}

// Reports success each time and records no call, so sampling does not show up in the expected
// lists.
inline bool CiFakeSample(CiCliOrbit *orbit, CiCliPoint *lookAt) {
    *orbit = CiFake().startOrbit;
    *lookAt = CiFake().startLook;
    return true;
}

inline uint32_t CiFakeMapId() {
    // Tests look for this number in the camera's log line as mission=77.
    return 77;
}
inline float CiFakeAltitude(float, float) {
    // The same 7.5 is what ExpectRecords expects as z for a point whose height is marked G.
    return 7.5f;
}
inline void CiFakeEnvFade(uint32_t a, uint32_t b, float s) {
    CiFakeCall("env-fade %u %u %g", a, b, s);
}
inline void CiFakeTerrainUpdate(uint32_t v) {
    CiFakeCall("terrain-update %u", v);
}
inline HSound CiFakeNewSound() {
    // Counts up before use, so the first handle is 1 and none equals the null handle. The value is
    // a number in pointer form and must not be dereferenced.
    return reinterpret_cast<HSound>(uintptr_t(++CiFake().nextSound));
}
inline HSound CiFakePlay(const char16_t *name, uint32_t flags) {
    CiFakeCall("play %s %x", CiFakeText(name).c_str(), flags);
    return CiFakeNewSound();
}
inline HSound CiFakePlayAt(const char16_t *name, uint32_t flags, const Vec3 &at) {
    CiFakeCall("play-at %s %x %g %g %g", CiFakeText(name).c_str(), flags, at.x, at.y, at.z);
    return CiFakeNewSound();
}
inline uint32_t CiFakeSoundId(HSound s) {
    // Undoes the cast of CiFakeNewSound. A null handle gives 0, which is how a released sound
    // reads in "attach 42 0".
    return uint32_t(reinterpret_cast<uintptr_t>(s));
}
inline void CiFakeSoundVolume(HSound s, float v) {
    CiFakeCall("sound-volume %u %g", CiFakeSoundId(s), v);
}
inline void CiFakeSoundStop(HSound s, uint32_t ms) {
    CiFakeCall("sound-stop %u %u", CiFakeSoundId(s), ms);
}
inline float CiFakeGroupVolume(uint32_t g) {
    // Each group gets its own volume, 0.1 for group 0 up to 0.5 for group 4, so a restore that
    // mixes up groups shows in the recorded lines.
    return 0.1f * float(g + 1);
}
inline void CiFakeSetGroupVolume(uint32_t g, float v) {
    CiFakeCall("group-volume %u %g", g, v);
}
inline void CiFakeFadeGroup(uint32_t g, uint32_t ms, float v) {
    CiFakeCall("group-fade %u %u %g", g, ms, v);
}
inline void CiFakeSoundEvents(CiCliScript *, bool on) {
    CiFakeCall("sound-events %d", on ? 1 : 0);
}
inline void CiFakeFadeIn(float s) {
    CiFakeCall("post-in %g", s);
}
inline void CiFakeFadeOut(float s) {
    CiFakeCall("post-out %g", s);
}
inline void CiFakeLevel(float v) {
    CiFakeCall("post-level %g", v);
}
inline void CiFakeLevelPair(float a, float b) {
    CiFakeCall("post-pair %g %g", a, b);
}
inline void CiFakeTint(uint32_t rgb, float a, float b) {
    CiFakeCall("post-tint %06x %g %g", rgb, a, b);
}
// The text id and its parameters, spelled out rather than encoded.
inline void CiFakeFormat(TextWords *out, uint32_t id, const char16_t *p10, const char16_t *p11) {
    // For id 754 with Ayla and Go this gives "754:Ayla:Go". A null parameter leaves its place
    // empty but keeps the colon.
    const std::string text = std::to_string(id) + ":" + CiFakeText(p10) + ":" + CiFakeText(p11);
    for (char ch : text)
        ArrayPush(out, char16_t(ch));
    ArrayPush(out, char16_t(0));
}

// Filled by position, so the order must follow the members of CiCliScriptWorld. Hooks with the
// same signature, such as CiFakeFadeIn, CiFakeFadeOut and CiFakeLevel, could trade places without
// a compile error.
inline constexpr CiCliScriptWorld kCiFakeWorld = {
    CiFakePostUi,        CiFakeSample,         CiFakeMapId,     CiFakeAltitude,    CiFakeEnvFade,
    CiFakeTerrainUpdate, CiFakePlay,           CiFakePlayAt,    CiFakeSoundVolume, CiFakeSoundStop,
    CiFakeGroupVolume,   CiFakeSetGroupVolume, CiFakeFadeGroup, CiFakeSoundEvents, CiFakeFadeIn,
    CiFakeFadeOut,       CiFakeLevel,          CiFakeLevelPair, CiFakeTint,        CiFakeFormat,
};

inline uint32_t CiFakeValid(uint32_t id) {
    return CiFakeFind(id) != nullptr;
}
// The id must belong to an agent in the table, since the found entry is read directly. The same
// holds for CiFakeHeight.
inline void CiFakePosition(float out[3], uint32_t id) {
    const CiFakeAgent *a = CiFakeFind(id);
    for (int i = 0; i < 3; ++i)
        out[i] = a->position[i];
}
inline float CiFakeHeight(uint32_t id) {
    return CiFakeFind(id)->height;
}
inline void CiFakeAlpha(uint32_t id, float alpha, uint32_t ms) {
    CiFakeCall("alpha %u %g %u", id, alpha, ms);
}
inline void CiFakeAnimate(uint32_t id, uint32_t anim, uint32_t once, uint32_t offset) {
    CiFakeCall("animate %u %u %u %u", id, anim, once, offset);
}
inline void CiFakeAnimateEnd(uint32_t id) {
    CiFakeCall("animate-end %u", id);
}
inline void CiFakeSeqPlay(uint32_t id, uint32_t seq, uint32_t mode) {
    CiFakeCall("seq-play %u %u %u", id, seq, mode);
}
inline void CiFakeSeqStop(uint32_t id, uint32_t seq) {
    CiFakeCall("seq-stop %u %u", id, seq);
}
inline void CiFakeSeqWeight(uint32_t id, uint32_t seq, uint32_t p) {
    CiFakeCall("seq-weight %u %u %u", id, seq, p);
}
inline void CiFakeAttach(uint32_t id, HSound s) {
    CiFakeCall("attach %u %u", id, CiFakeSoundId(s));
}
inline void CiFakeRefresh(uint32_t id, uint32_t which) {
    CiFakeCall("refresh %u %u", id, which);
}

// Also filled by position. CiFakeSeqPlay, CiFakeSeqWeight and CiFakeAlpha differ little in their
// parameters, so check the member order when adding a hook.
inline constexpr CiCliAvatarHooks kCiFakeAvatars = {
    CiFakeValid,   CiFakePosition, CiFakeHeight,    CiFakeAlpha,  CiFakeAnimate, CiFakeAnimateEnd,
    CiFakeSeqPlay, CiFakeSeqStop,  CiFakeSeqWeight, CiFakeAttach, CiFakeRefresh,
};
