// The template windows' tests over real input: a window of the game's
// template family on the headless screen, typed keys and pointer presses,
// and the UI messages the windows post (the chat lines of channel 10, the
// chat line's insert, the save window's request, the store's changes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Frame/FrPriv.h"
#include "GamePeerBoundary.h"
#include "Platform/PlatWindow.h"
#include "TemplatesFixture.h"

namespace templates_test {

struct TemplatesPosted {
    std::vector<std::u16string> chat, inserted;
    std::vector<uint32_t> changed;
    std::vector<std::vector<uint32_t>> saveRequests;
};
inline TemplatesPosted g_posted;

inline uintptr_t TemplatesPostedProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case UI_MSG_CHAT_TEXT:
        if (const ChCliChatTextMsg *m = UiArg<UI_MSG_CHAT_TEXT>(value); m && m->channel == 10)
            g_posted.chat.push_back(m->text);
        break;
    case UI_MSG_CHAT_INSERT_TEXT:
        if (const char16_t *text = UiArg<UI_MSG_CHAT_INSERT_TEXT>(value))
            g_posted.inserted.push_back(text);
        break;
    case UI_MSG_TEMPLATE_CHANGED:
        g_posted.changed.push_back(UiArg<UI_MSG_TEMPLATE_CHANGED>(value));
        break;
    case UI_MSG_TEMPLATE_SAVE_OPEN:
        if (const uint32_t *w = UiArg<UI_MSG_TEMPLATE_SAVE_OPEN>(value))
            // The data follows only a request without an agent.
            g_posted.saveRequests.emplace_back(w, w + (w[1] ? 2 : 2 + 50));
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

class TemplatesWindowFixture : public TemplatesFixture {
protected:
    void SetUp() override {
        TemplatesFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
        catcher = FrCreate(parent, 0, 2, TemplatesPostedProc, 0, nullptr);
        for (uint32_t code : {uint32_t(UI_MSG_CHAT_TEXT), uint32_t(UI_MSG_CHAT_INSERT_TEXT),
                              uint32_t(UI_MSG_TEMPLATE_CHANGED), uint32_t(UI_MSG_TEMPLATE_SAVE_OPEN)})
            FrRegisterMsg(catcher, code);
        UseScratchFolder();
        World(0, 0, 0xFF, 0xFF, 1);
        ChCliProfessionSet(kOwnAgent, 3, 0, 0);
        Bar(kOwnAgent);
        MakeAttribRecord(kOwnAgent);
        g_posted = {};
    }
    void TearDown() override {
        if (window && FrIsValid(window))
            FrDestroy(window);
        Frame();
        TemplatesFixture::TearDown();
    }
    // The window of the procedure with the creation record, focus on the
    // child given.
    void OpenWindow(FrProc proc, int32_t id, const void *record, uint32_t focus) {
        if (window && FrIsValid(window))
            FrDestroy(window);
        window = FrCreate(parent, 0x20, id, proc, reinterpret_cast<uintptr_t>(record), nullptr);
        ASSERT_NE(window, 0);
        Place(window, {50, 50}, {520, 600});
        FrSetFocus(Child(focus));
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    void Type(const std::u16string &text) {
        for (char16_t c : text) {
            PlatPostToTopLevel(kWmKeyDown, 0x10, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1 | (0x2A << 16)));
            PlatPostToTopLevel(kWmKeyUp, 0x10, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
            Frame();
        }
    }
    void Enter() {
        PlatPostToTopLevel(kWmKeyDown, kVkReturn, PlatLParam(1 | (0x1C << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, kVkReturn, PlatLParam(1 | (0x1C << 16) | (3u << 30)));
        Frame();
    }
    void ClickFrame(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    std::u16string EditText(uint32_t child) const {
        char16_t buffer[kTemplatesPathChars] = {};
        CtlEditGetText(Child(child), buffer, kTemplatesPathChars);
        return buffer;
    }
    bool Usable(uint32_t child) const { return FrIsVisible(Child(child)) && FrIsEnabled(Child(child)); }
    // The item server's answer 0x160 with the owner's entries
    // {slot, item, upgrade count, three upgrades, dye}.
    void EquipmentRecord(uint32_t owner, const std::vector<std::vector<uint32_t>> &rows) {
        GamePeerRecord r(0x160);
        r.U32(owner).U32(uint32_t(rows.size()));
        for (const std::vector<uint32_t> &row : rows)
            for (uint32_t w : row)
                r.U32(w);
        EXPECT_EQ(GamePeerDeliverRecord(GamePeerItemLayout(false, 0x160), r.bytes), 1);
        Frame();
    }

    HFrame parent = 0, catcher = 0, window = 0;
};

}  // namespace templates_test
