// The anchored frames' fixture: the product skins' headless device, a
// 1000 x 700 parent standing for the game view, a small world of agents the
// frames read through their services (valid, position, height, character
// flags, the camera's eye), the module started and ended around each test,
// and a listener of the UI messages the frames post.
#pragma once

#include <map>
#include <vector>

#include "Client/Char/ChCliApi.h"
#include "Game/AgentText/AtInt.h"
#include "Ui/Controls/UiSkinFixture.h"

struct AtFakeAgent {
    float pos[3];
    float height;
    uint32_t charFlags;
};

struct AtWorld {
    std::map<uint32_t, AtFakeAgent> agents;
    Vec3 eye{0, 0, 0};
    std::vector<std::vector<uint32_t>> posted;  // {code, words...}
};
inline AtWorld *g_atWorld = nullptr;

inline uintptr_t AtListenerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (g_atWorld && msg->id == UI_MSG_AGENT_SELECT) {
        if (const uint32_t *w = UiArg<UI_MSG_AGENT_SELECT>(value))
            g_atWorld->posted.push_back({msg->id, w[0], w[1]});
        return 0;
    }
    if (g_atWorld && msg->id == UI_MSG_AGENT_TEXT_HOVER) {
        g_atWorld->posted.push_back({msg->id, UiArg<UI_MSG_AGENT_TEXT_HOVER>(value)});
        return 0;
    }
    return FrDefProc(msg, value, out);
}

class AtFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        // The party label's player and its name label read the character
        // client of the context.
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The texts the frames encode live in the interactive context's pool.
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_atWorld = &world;
        static constexpr AtServices kServices = {
            .agentValid = [](uint32_t a) -> uint32_t { return g_atWorld->agents.count(a) ? 1 : 0; },
            .position =
                [](uint32_t a, float out[3]) {
                    const AtFakeAgent &g = g_atWorld->agents.at(a);
                    out[0] = g.pos[0], out[1] = g.pos[1], out[2] = g.pos[2];
                },
            .height = [](uint32_t a) { return g_atWorld->agents.at(a).height; },
            .charFlags = [](uint32_t a) { return g_atWorld->agents.at(a).charFlags; },
            .charMode = [](uint32_t) -> uint32_t { return 0; },
            .screenSize = []() { return FrSize{1000, 700}; },
            .cameraEye = [](Vec3 *eye) { *eye = g_atWorld->eye; },
        };
        AtSetServices(&kServices);
        view = MakeParent();
        listener = FrCreate(0, 0, 2, AtListenerProc, 0, nullptr);
        FrRegisterMsg(listener, UI_MSG_AGENT_SELECT);
        FrRegisterMsg(listener, UI_MSG_AGENT_TEXT_HOVER);
        AtInit(view);
        Frame();
    }
    void TearDown() override {
        if (view) {
            AtShutdown();
            FrDestroy(view);
            FrDestroy(listener);
        }
        AtSetServices(nullptr);
        g_atWorld = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }
    // The transform stacks of a camera at the origin looking along +z,
    // moved by t: the projection stack the identity.
    static void Camera(Vec3 t) {
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransTranslate(GR_TRANS_VIEW, t);
    }

    AtWorld world;
    HFrame view = 0, listener = 0;
    CPropContext *context = nullptr;
};
