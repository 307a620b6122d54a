// The game camera's fixture: a scripted world of avatars, the controlled
// character, markers, a cinematic's camera and the preferences, installed
// in place of the program's table, with what the camera changed recorded.
// The map the camera's terrain tests read is the generated world's, loaded
// by the terrain fixture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Game/View/GmCamInt.h"

namespace gmcam_test {

// The own character and a second agent of the tests.
inline constexpr uint32_t kAgent = 7, kOther = 8;

struct Avatar {
    Vec3 position{};
    Vec2 facing{1, 0};
    float height = 100.0f;
    uint32_t charFlags = 0;
    uint32_t tag = 0;
    uint32_t category = 219;  // the filters the avatar answers
};

struct Scripted {
    std::map<uint32_t, Avatar> avatars;
    uint32_t player = 0;
    Vec2 control{};
    uint32_t movedRecently = 0;
    uint32_t mapId = 1;
    std::map<uint32_t, ChCliMapMarkerInfo> markers;
    // The cinematic's camera: what the next call writes (fov 0 and flags as
    // set); written only while running.
    bool cinematicRunning = false;
    Vec3 cinematicEye{}, cinematicLookAt{};
    float cinematicFov = 1.0f;
    uint32_t cinematicFlags = 0;
    std::map<uint32_t, uint32_t> prefs;
    // What the camera did.
    std::vector<std::pair<uint32_t, uint32_t>> alphas;  // agent, alpha
    std::vector<uint32_t> hidden;
    std::vector<Vec2> steered;
    std::vector<std::u16string> posted;
    std::vector<uint32_t> viewRanges;
};

inline Scripted g;

inline ChCliMapMarkerInfo Marker(uint32_t index, float x, float y) {
    ChCliMapMarkerInfo m{};
    m.index = index;
    m.x = x;
    m.y = y;
    return m;
}

inline const GmCamWorld kWorld = {
    .agentValid = [](uint32_t id) -> uint32_t { return g.avatars.count(id) ? 1 : 0; },
    .position =
        [](float out[3], uint32_t id) {
            const Vec3 &p = g.avatars.at(id).position;
            out[0] = p.x;
            out[1] = p.y;
            out[2] = p.z;
            return out;
        },
    .facing =
        [](float out[2], uint32_t id) {
            out[0] = g.avatars.at(id).facing.x;
            out[1] = g.avatars.at(id).facing.y;
            return out;
        },
    .height = [](uint32_t id) { return g.avatars.at(id).height; },
    .charFlags = [](uint32_t id) { return g.avatars.at(id).charFlags; },
    .setAlpha =
        [](uint32_t id, uint8_t alpha) {
            g.alphas.emplace_back(id, alpha);
            return alpha;
        },
    .playerAgent = [] { return g.player; },
    .findAgents =
        [](uint32_t filter, CArray<uint32_t> *out) {
            for (const auto &[id, a] : g.avatars)
                if (a.category & filter)
                    ArrayPush(out, id);
        },
    .agentTag = [](uint32_t id) { return g.avatars.at(id).tag; },
    .controlVector =
        [](float out[2]) {
            out[0] = g.control.x;
            out[1] = g.control.y;
        },
    .controlSetVector = [](float x, float y) { g.steered.push_back(Vec2{x, y}); },
    .controlMovedRecently = [] { return g.movedRecently; },
    .controlSetHidden = [](uint32_t on) { g.hidden.push_back(on); },
    .mapMarker =
        [](uint32_t index, ChCliMapMarkerInfo *out) -> uint32_t {
            auto it = g.markers.find(index);
            if (it == g.markers.end()) {
                *out = ChCliMapMarkerInfo{};
                return 0;
            }
            *out = it->second;
            return 1;
        },
    .mapId = [] { return g.mapId; },
    .cinematicCamera =
        [](float eye[3], float at[3], float, float *fov, uint32_t *flags) {
            *flags = 0;
            if (!g.cinematicRunning)
                return;
            eye[0] = g.cinematicEye.x;
            eye[1] = g.cinematicEye.y;
            eye[2] = g.cinematicEye.z;
            at[0] = g.cinematicLookAt.x;
            at[1] = g.cinematicLookAt.y;
            at[2] = g.cinematicLookAt.z;
            *fov = g.cinematicFov;
            *flags = g.cinematicFlags;
        },
    .prefFlag = [](uint32_t index) -> uint32_t { return g.prefs.count(index) ? g.prefs.at(index) : 0; },
    .postText = [](uint32_t, const char16_t *text) { g.posted.emplace_back(text); },
    .setViewRange = [](uint32_t mode) { g.viewRanges.push_back(mode); },
};

// Installs the scripted world over a camera as the program starts it; the
// program's table and a fresh camera again at the end.
struct CamWorld {
    CamWorld() {
        g = Scripted{};
        GmCamSetWorldForTest(&kWorld);
        GmCamRestartForTest();
    }
    ~CamWorld() {
        GmCamRestartForTest();
        GmCamSetWorldForTest(nullptr);
        g = Scripted{};
    }
    CamWorld(const CamWorld &) = delete;
    CamWorld &operator=(const CamWorld &) = delete;
};

struct View {
    Vec3 eye{}, lookAt{};
    float fov = 0.0f;
};

// One frame of the camera: the outputs it wrote (the previous ones where it
// wrote none).
inline View Frame(float dt, View previous = {}) {
    GmCamUpdate(dt, &previous.eye, &previous.lookAt, &previous.fov);
    return previous;
}

}  // namespace gmcam_test
