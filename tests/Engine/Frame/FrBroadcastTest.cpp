// Broadcasts: registration order, changes during a delivery, destroyed
// frames, the subscription table.
#include "Engine/Frame/FrFixture.h"

namespace {

using FrBroadcasts = FrFixture;

// Registers frames for message ids, sends messages through FrSendUiMsg or FrBroadcast, and
// compares who heard them, and in what order, with an expected list. The fixture's script is the
// shared state: script.calls logs the calls, and script.on runs inside a delivery, so a test can
// check arguments or change registrations from there. The log has to be cleared between sends, or
// one comparison would cover two deliveries. The last test fills the subscription table until it
// grows and looks up an id afterwards.
constexpr uint32_t kId = kFrUiMsgBase + 5;

// Repeats and call order are kept, so one comparison with a list checks both that a frame heard
// the id once and that the order is right.
std::vector<HFrame> Receivers(const FrScript &script, uint32_t id) {
    std::vector<HFrame> out;
    for (const FrCall &c : script.calls) {
        if (c.id == id)
            out.push_back(c.frame);
    }
    return out;
}

TEST_F(FrBroadcasts, EveryRegisteredFrameHearsItOnceInRegistrationOrder) {
    const HFrame a = Create(0, kA), b = Create(0, kA), c = Create(0, kA);
    FrRegisterMsg(c, kId + 1);     // another id
    for (HFrame f : {a, b, c, a})  // a twice: still once
        FrRegisterMsg(f, kId);
    int payload = 0;
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
        if (msg->id == kId) {
            EXPECT_EQ(value, reinterpret_cast<uintptr_t>(&payload));
            EXPECT_EQ(out, &payload);
        }
        return std::nullopt;
    };
    FrSendUiMsg(kId, reinterpret_cast<uintptr_t>(&payload), &payload);
    EXPECT_EQ(Receivers(script, kId), (std::vector<HFrame>{a, b, c}));
    script.calls.clear();
    FrSendUiMsg(kId, reinterpret_cast<uintptr_t>(&payload), &payload);
    EXPECT_EQ(Receivers(script, kId), (std::vector<HFrame>{a, b, c})) << "the order is kept";
    script.on = nullptr;
    script.calls.clear();
    FrSendUiMsg(kId + 2, 0, nullptr);
    EXPECT_TRUE(script.calls.empty()) << "an id nobody registered for";
    FrUnregisterMsg(b, kId);
    FrUnregisterMsg(b, kId);  // no registration: nothing
    FrSendUiMsg(kId, 0, nullptr);
    EXPECT_EQ(Receivers(script, kId), (std::vector<HFrame>{a, c}));
    EXPECT_ASSERTS(FrSendUiMsg(69, 0, nullptr));
    EXPECT_ASSERTS(FrRegisterMsg(0, kId));
    EXPECT_ASSERTS(FrUnregisterMsg(0, kId));
}

TEST_F(FrBroadcasts, ChangesDuringADeliveryCountFromTheNextOne) {
    enum Change { kUnregisterB, kDestroyC, kRegisterD, kDestroyA };
    for (Change change : {kUnregisterB, kDestroyC, kRegisterD, kDestroyA}) {
        const HFrame a = Create(0, kA), b = Create(0, kA), c = Create(0, kA), d = Create(0, kA);
        for (HFrame f : {a, b, c})
            FrRegisterMsg(f, kId);
        script.calls.clear();
        // The change is made while a, the first receiver, hears the message: b and c are still
        // waiting for it and d is not registered.
        script.on = [&](int, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
            if (msg->id == kId && msg->frame == a) {
                if (change == kUnregisterB)
                    FrUnregisterMsg(b, kId);
                if (change == kDestroyC)
                    FrDestroy(c);
                if (change == kRegisterD)
                    FrRegisterMsg(d, kId);
                if (change == kDestroyA)
                    FrDestroy(a);
            }
            return std::nullopt;
        };
        FrBroadcast(kId, 0, nullptr);
        // Without the hook the second broadcast changes nothing, so it shows what the first one
        // left behind.
        script.on = nullptr;
        const std::vector<HFrame> first = Receivers(script, kId);
        script.calls.clear();
        FrBroadcast(kId, 0, nullptr);
        const std::vector<HFrame> second = Receivers(script, kId);
        switch (change) {
        case kUnregisterB:
            EXPECT_EQ(first, (std::vector<HFrame>{a, c}));
            EXPECT_EQ(second, (std::vector<HFrame>{a, c}));
            break;
        case kDestroyC:
            EXPECT_EQ(first, (std::vector<HFrame>{a, b}));
            EXPECT_EQ(second, (std::vector<HFrame>{a, b}));
            break;
        case kRegisterD:
            // Each delivered record goes back to the id's list before its
            // frame hears the message, so D joins right behind A.
            EXPECT_EQ(first, (std::vector<HFrame>{a, b, c}));
            // Traced: a goes back, giving {a}; its handler registers d, giving {a, d}; then b and
            // c go back in turn, giving {a, d, b, c}.
            EXPECT_EQ(second, (std::vector<HFrame>{a, d, b, c}));
            break;
        case kDestroyA:
            EXPECT_EQ(first, (std::vector<HFrame>{a, b, c}));
            EXPECT_EQ(second, (std::vector<HFrame>{b, c}));
            break;
        }
        // Frame 1 is the parent of these four; removing them keeps their registrations out of the
        // next change's lists.
        FrDestroyChildren(1);
    }
}

TEST_F(FrBroadcasts, TheTableDoublesItsBucketsAsIdsArrive) {
    const HFrame f = Create(0, kA);
    const uint32_t before = FrBroadcastBucketCountForTest();
    EXPECT_GE(before, 8u);
    for (uint32_t i = 0; i < 200; ++i)
        FrRegisterMsg(f, kFrUiMsgBase + 0x1000 + i);
    const uint32_t after = FrBroadcastBucketCountForTest();
    EXPECT_GT(after, before);
    EXPECT_LE(after, 1024u);
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 192 & 191 is
    // 128.
    EXPECT_EQ(after & (after - 1), 0u);
    FrBroadcast(kFrUiMsgBase + 0x1000 + 150, 0, nullptr);
    EXPECT_EQ(Receivers(script, kFrUiMsgBase + 0x1000 + 150), std::vector<HFrame>{f}) << "found after growing";
}

}  // namespace
