// The commanders' fixture: the product skins headless with the character
// client over its fake world, every client message recorded, and clicks
// through the window seam.
#pragma once

#include <cstring>
#include <vector>

#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Msg/CharMsg.h"
#include "Ui/Controls/UiSkinFixture.h"

class GmCmdFixture : public UiSkinFixture {
protected:
    static std::vector<std::vector<uint32_t>> &Sent() {
        static std::vector<std::vector<uint32_t>> sent;
        return sent;
    }
    void SetUp() override {
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_chFake = &chFake;
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        Sent().clear();
        CharMsgSetSendProbeForTest([](uint32_t size, const MsgRecord *record) {
            std::vector<uint32_t> words((size + 3) / 4);
            std::memcpy(words.data(), record, size);
            Sent().push_back(words);
        });
        parent = MakeParent();
    }
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        CharMsgSetSendProbeForTest(nullptr);
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        g_chFake = nullptr;
        UiSkinFixture::TearDown();
    }
    // A press and release of the left button over the frame's middle.
    void Click(HFrame f) {
        ASSERT_TRUE(f);
        Frame();  // laid out
        FrSize size{};
        FrGetRects(f, nullptr, &size, nullptr, nullptr);
        const FrPoint centre{size.w / 2, size.h / 2};
        FrPoint at{};
        FrMapPoint(&at, f, &centre, 0);
        MoveTo(at.x, at.y);
        Press(at.x, at.y);
        Release(at.x, at.y);
    }

    CPropContext *context = nullptr;
    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    HFrame parent = 0;
};
