// The stylist windows' fixture: the product skins' headless screen over
// the landed character client, whose sends are recorded as it makes them;
// the character doll is a recorder that presses as the doll does, and the
// world's reads (own look, name, flags and equipment, the account's
// features, the instance flag, the random source) are the test's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliTable.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Engine/Frame/FrPriv.h"
#include "Game/Char/GmCharApi.h"
#include "Game/Char/GmStylistInt.h"
#include "Game/Hud/GmTradeCartApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiSkinFixture.h"

namespace gm_stylist_test {

// Gives the stylist windows a world the test controls and records what they do to it. The windows
// read through the tables of functions below, which reach the running test's World by way of
// g_world. Commands end up in its sent list, and whatever a doll is told ends up in its dolls map
// under the doll's frame. StylistFixture installs these tables before it makes the parent frame
// and takes them out only after that frame is destroyed, since frames may call through them until
// then.
constexpr uint32_t kOwnLook = 0x1234567;

struct Sent {
    uint32_t code;
    std::vector<uint32_t> fields;
    bool operator==(const Sent &) const = default;
};

// What the recording doll heard, by frame.
struct DollHeard {
    uint32_t appearance = 0;
    // Starts below any real alpha, so a doll that was never told its alpha differs from one told
    // 0.
    float alpha = -1;
    std::vector<GmStylistDollSlot> slots;
    std::vector<GmStylistDollItem> items;
    uint32_t colour = 0;
};

struct World {
    uint32_t ownLook = kOwnLook;
    std::map<int32_t, uint32_t> features, left;
    std::u16string ownName = u"Vendral Ash";
    uint32_t flags = 0, flagC = 0;
    std::vector<uint32_t> randoms;
    std::vector<Sent> sent;
    std::map<HFrame, DollHeard> dolls;
};
// The tables hold plain function pointers, whose lambdas cannot capture, so they find the test's
// World here. It is null outside a running fixture.
inline World *g_world = nullptr;

// Stands in for the character doll's frame procedure: doll messages are copied into the frame's
// record and answered with 0, and everything else goes on to the default procedure.
inline uintptr_t RecordingDoll(const FrameMsg *msg, uintptr_t value, void *out) {
    if (!g_world || !msg->frame)
        return FrDefProc(msg, value, out);
    // The first message makes the entry. References into a std::map survive later insertions, so a
    // test may hold one while other dolls are being added.
    DollHeard &d = g_world->dolls[msg->frame];
    switch (msg->id) {
    case kStylistDollMsgAppearance:
        d.appearance = uint32_t(value);
        return 0;
    case kStylistDollMsgClear:
        // Clearing empties the slots and items alone; appearance, alpha and colour keep their last
        // values. A refill therefore replaces the lists and does not append to them.
        d.slots.clear();
        d.items.clear();
        return 0;
    case kStylistDollMsgAlpha:
        d.alpha = *reinterpret_cast<const float *>(value);
        return 0;
    case kStylistDollMsgSlot:
        d.slots.push_back(*reinterpret_cast<const GmStylistDollSlot *>(value));
        return 0;
    case kStylistDollMsgItem:
        d.items.push_back(*reinterpret_cast<const GmStylistDollItem *>(value));
        return 0;
    case kStylistDollMsgPedestal:
        d.colour = reinterpret_cast<const GmStylistDollColour *>(value)->colour;
        return 0;
    case kFrMsgMouseDown:
        FrNotifyParent(msg->frame, kStylistDollNotifyPress, 0, nullptr);
        break;
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlDefProc;
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

const GmStylistWorld kTestWorld = {
    .ownAppearance = [] { return g_world->ownLook; },
    .ownName = [] { return g_world->ownName.c_str(); },
    .featureCount = [](int32_t id) { return g_world->features.count(id) ? g_world->features[id] : 0u; },
    .featureLeft = [](int32_t id) { return g_world->left.count(id) ? g_world->left[id] : 0u; },
    .playerFlags = [] { return g_world->flags; },
    .equippedItem = [](uint32_t slot) { return 500 + slot; },
    .equipSlotOfType = [](uint32_t type) { return type == 45 ? 8u : type == 16 ? 6u : 0u; },
    .instanceFlagC = [] { return g_world->flagC; },
    .random = [] {
        // Queued values are handed out front first. An exhausted queue answers 0, so a test that
        // queues nothing still gets a fixed result.
        if (g_world->randoms.empty())
            return 0u;
        const uint32_t r = g_world->randoms.front();
        g_world->randoms.erase(g_world->randoms.begin());
        return r;
    },
};

const ChCliSkillWorld kRecordingSkillWorld = {
    .now = [] { return 1000u; },
    .instanceType = [] { return 0u; },
    .chargeCapacity = [](uint32_t) { return 0u; },
    .preloadEffects = [](uint32_t) {},
    .queueCallback = [](void (*)()) {},
    .send = [](uint32_t code, const uint32_t *fields, uint32_t count) {
        // Copies the fields out, as the record must outlive the sender's array.
        g_world->sent.push_back({code, std::vector<uint32_t>(fields, fields + count)});
    },
    .mapId = [] { return 0u; },
    .skill = [](uint32_t) -> const SkillDef * { return nullptr; },
};

const GmStylistServices kServices = {.doll = RecordingDoll, .arrangeRows = GmCartArrangeRows};

class StylistFixture : public UiSkinFixture {
protected:
    // The client module is registered before the base set-up, and the worlds and services are in
    // place before any window can be made.
    void SetUp() override {
        ChCliModuleRegister();
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        context = PropContextCreate(kPropInteractive);
        PropSetContext(context);
        g_world = &world;
        GmStylistSetWorldForTest(&kTestWorld);
        GmStylistSetServices(&kServices);
        // The client context's own table is remembered here so that TearDown can put it back for
        // the next test.
        m_oldSkillWorld = ChCliGetContext()->skillWorld;
        ChCliGetContext()->skillWorld = &kRecordingSkillWorld;
        parent = MakeParent();
    }
    // Runs even when SetUp stopped early, hence the checks on parent and context. Frames go first,
    // and one more loop turn passes while the test's world is still installed; the pointers are
    // withdrawn after that.
    void TearDown() override {
        if (parent)
            FrDestroy(parent);
        Frame();
        ArrayTruncate(&ChCliGetContext()->heroPool, 0);
        ChCliGetContext()->skillWorld = m_oldSkillWorld;
        GmStylistSetServices(nullptr);
        GmStylistSetWorldForTest(nullptr);
        g_world = nullptr;
        if (context) {
            PropSetContext(nullptr);
            PropContextDestroy(context);
        }
        UiSkinFixture::TearDown();
    }

    // Reads the raw text into an array this function owns and must free; an array without data
    // becomes an empty string.
    static std::u16string Text(HFrame f) {
        CArray<char16_t> text;
        CtlTextMlGetRawText(f, &text);
        std::u16string got(text.data ? text.data : u"");
        ArrayDestroy(&text);
        return got;
    }
    // The frame rectangle holds two opposite corners, so the average of each pair is the middle:
    // 100 and 300 give 200.
    static FrPoint Centre(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
    }
    // Presses through the mouse path at the frame's centre, so a frame that is covered or disabled
    // behaves as it would for a user. The closing Frame lets the click's effects settle before the
    // caller looks.
    void Click(HFrame f) {
        ASSERT_TRUE(FrIsValid(f));
        const FrPoint c = Centre(f);
        Press(c.x, c.y);
        Release(c.x, c.y);
        Frame();
    }
    // Each character while a key is held, as the desktop sends them (the
    // frame system gives characters to the frame holding the key).
    void Type(const std::u16string &text) {
        PlatPostToTopLevel(kWmKeyDown, kVkShift, PlatLParam(1 | (0x2A << 16)));
        for (char16_t c : text)
            PlatPostToTopLevel(kWmChar, c, PlatLParam(1));
        PlatPostToTopLevel(kWmKeyUp, kVkShift, PlatLParam(1 | (0x2A << 16) | (3u << 30)));
        Frame();
    }
    HFrame Child(uint32_t id) const { return FrGetChild(window, int32_t(id)); }
    // A stylist picker's rows.
    static HFrame RowOf(HFrame picker, uint32_t i) {
        return FrGetChild(CtlViewGetContent(FrGetChild(picker, kStylistPickerView)), int32_t(i));
    }
    // Counts up to the first missing id, which relies on the rows having consecutive ids from 0.
    static uint32_t RowsOf(HFrame picker) {
        uint32_t n = 0;
        while (RowOf(picker, n))
            ++n;
        return n;
    }
    // The recording of the doll under a frame (a row or a preview).
    const DollHeard &DollOf(HFrame holder) { return world.dolls[FrGetChild(holder, 0)]; }

    // Tests change this before or after opening a window; the reads go through g_world to this
    // same object, so a change shows at the next read.
    World world;
    HFrame parent = 0, window = 0;

private:
    const ChCliSkillWorld *m_oldSkillWorld = nullptr;
    CPropContext *context = nullptr;
};

}  // namespace gm_stylist_test
