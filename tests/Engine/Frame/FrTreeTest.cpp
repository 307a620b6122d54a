// Frame records, handles and the tree: the id table, creation and its
// message order, closing with its veto, destruction under handlers that
// destroy, the state queries and class messages.
#include "Engine/Frame/FrFixture.h"
#include "Engine/Frame/FrNames.h"

namespace {

using FrTree = FrFixture;


TEST_F(FrTree, TheRootIsHandleOneAndCreatedWithoutProcs) {
    EXPECT_EQ(FrIsValid(1), 1u);
    EXPECT_EQ(FrIsValid(0), 0u);
    const CFrame *root = FrRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->msg.handle, 1u);
    // Equality rather than a bit test: the root must carry no other state, such as hidden or
    // disabled.
    EXPECT_EQ(root->state, kFrStateInitial | kFrStateCreated);
    EXPECT_EQ(root->msg.procs.count, 0u);
    EXPECT_EQ(FrLiveFrameCount(), 1u);
}

// A frame is named by its topmost named procedure; any named procedure of
// its chain finds it; a later name replaces an earlier one.
TEST_F(FrTree, FramesAreNamedByTheirTopmostNamedProcedure) {
    EXPECT_EQ(FrGetRootFrame(), 1u);
    script.bases[1] = kB;  // kA stands on kB
    const HFrame f = Create(0, kA);
    // The chain is now kC on kA on kB, from the top down; FrGetProcs fills its array in that
    // order.
    FrPushProc(f, kC, 0);
    // Room for two of the three procedures, to show that the return value is the full count and
    // not the number written.
    FrProc procs[2] = {};
    EXPECT_EQ(FrGetProcs(f, procs, 2), 3u) << "the count of all, however few fit";
    EXPECT_EQ(procs[0], kC);
    EXPECT_EQ(procs[1], kA);
    FrNameProc(kB, "Base");
    EXPECT_STREQ(FrGetFrameName(f), "Base") << "the only named one, however deep";
    FrNameProc(kA, "Middle");
    // kA stands above kB in the chain, so its name wins although kB was named first. kB's name
    // still finds the frame.
    EXPECT_STREQ(FrGetFrameName(f), "Middle");
    EXPECT_EQ(FrHasProcNamed(f, "Base"), 1u);
    // A prefix is not enough; the whole name has to match.
    EXPECT_EQ(FrHasProcNamed(f, "Middl"), 0u);
    EXPECT_EQ(FrHasProcNamed(f, nullptr), 0u);
    EXPECT_EQ(FrGetProcName(kD), nullptr);
    FrNameProc(kA, "Renamed");
    EXPECT_STREQ(FrGetProcName(kA), "Renamed");
    EXPECT_EQ(FrHasProcNamed(f, "Middle"), 0u);
}

TEST_F(FrTree, ReleasedHandlesStayInvalidUntilTheNextTickThenTheLastReleasedIsReusedFirst) {
    const HFrame a = Create(0, kA), b = Create(0, kA);
    // The root holds handle 1, so the first frames get 2 and 3.
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 3u);
    FrDestroy(a);
    FrDestroy(b);
    EXPECT_EQ(FrIsValid(a), 0u);
    EXPECT_EQ(FrIsValid(b), 0u);
    FrDestroy(b);  // a stale handle is no error here
    EXPECT_ASSERTS(FrIsVisible(b)) << "but it is everywhere else";
    // Handles 2 and 3 are released but not yet reusable, so a stale copy cannot name a new frame
    // within the same tick; the table grows to 4 instead.
    EXPECT_EQ(Create(0, kA), 4u) << "released ids wait for the tick";
    Tick(16);
    // After the tick the released handles come back as a stack: 3, then 2, and only then the fresh
    // 5.
    EXPECT_EQ(Create(0, kA), b) << "the last released first";
    EXPECT_EQ(Create(0, kA), a);
    EXPECT_EQ(Create(0, kA), 5u);
}

TEST_F(FrTree, CreationRunsClassQueryAttachCreatedNotificationThenInitialise) {
    const HFrame parent = Create(0, kB);
    // Drops the parent's own creation calls. The parent uses kB, so the class message of kA is
    // still to come and falls into the log.
    script.calls.clear();
    uint32_t stateInAttach = 0;
    script.on = [&](int, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgAttached)
            stateInAttach = FrLookup(msg->frame)->state;
        return std::nullopt;
    };
    const HFrame child = Create(parent, kA, 0, 0, 77);
    std::vector<std::string> order;
    for (const FrCall &c : script.calls)
        order.push_back(std::to_string(c.proc) + "/" + std::to_string(c.id));
    // Entries are procedure/message. The child's procedure gets its class message 5, the query 4
    // and the attach message 9; the created notification then goes to the child itself as 47 and
    // to its parent as 46; message 10 comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"1/5", "1/4", "1/9", "1/47", "2/46", "1/10"}));
    // Handlers of message 9 see a frame without the created bit; it is present once creation
    // returns.
    EXPECT_EQ(stateInAttach, kFrStateInitial) << "not created before message 9";
    EXPECT_EQ(FrLookup(child)->state, kFrStateInitial | kFrStateCreated);
    EXPECT_EQ(FrLookup(child)->msg.childId, 77u);
    EXPECT_EQ(FrLookup(child)->relation.parent, FrLookup(parent));
}

TEST_F(FrTree, StyleBitsHideAndDisableBeforeMessageNine) {
    const struct {
        uint32_t style;
        uint32_t visible, enabled;
    } cases[] = {
        {0, 1, 1}, {kFrStyleHidden, 0, 1}, {kFrStyleDisabled, 1, 0}, {kFrStyleHidden | kFrStyleDisabled, 0, 0}};
    for (const auto &c : cases) {
        // 9 is neither 0 nor 1, so the checks also fail if message 9 never arrives.
        uint32_t seenVisible = 9, seenEnabled = 9;
        script.on = [&](int, const FrameMsg *msg, uintptr_t, void *) -> std::optional<uintptr_t> {
            if (msg->id == kFrMsgAttached) {
                seenVisible = FrIsVisible(msg->frame);
                seenEnabled = FrIsEnabled(msg->frame);
            }
            return std::nullopt;
        };
        const HFrame f = Create(0, kA, c.style);
        EXPECT_EQ(seenVisible, c.visible) << c.style;
        EXPECT_EQ(seenEnabled, c.enabled) << c.style;
        // This creation runs the handler as well and overwrites the seen values, so it has to come
        // after the two checks on them.
        const HFrame inside = Create(f, kB);
        EXPECT_EQ(FrIsShown(f), c.visible) << c.style;
        EXPECT_EQ(FrIsShown(inside), c.visible) << "a hidden ancestor hides the subtree";
        // FrIsVisible looks at the frame's own bit alone, while FrIsShown takes the ancestors into
        // account.
        EXPECT_EQ(FrIsVisible(inside), 1u) << "its own bit stays clear";
    }
}

TEST_F(FrTree, ShowAndEnableToggleOnlyOnAChangeAndTellTheTopProc) {
    const HFrame f = Create(0, kA);
    // Creation messages are dropped, so an empty log means that the two calls below sent nothing.
    script.calls.clear();
    FrShow(f, 1);
    FrEnable(f, 1);
    EXPECT_TRUE(script.calls.empty()) << "already shown and enabled";
    FrShow(f, 0);
    FrEnable(f, 0);
    EXPECT_EQ(script.Ids(f), (std::vector<uint32_t>{kFrMsgShowChanged, kFrMsgEnableChanged}));
    EXPECT_EQ(FrIsVisible(f), 0u);
    EXPECT_EQ(FrIsEnabled(f), 0u);
    // Any nonzero value means show, not just 1.
    FrShow(f, 7);
    EXPECT_EQ(FrIsVisible(f), 1u);
    EXPECT_EQ(FrIsShown(f), 1u);
}

TEST_F(FrTree, TheEnabledClimbStopsAfterAPopupOrOverlay) {
    for (uint32_t layer : {kFrStylePopup, kFrStyleOverlay}) {
        const HFrame outer = Create(0, kA);
        const HFrame popup = Create(outer, kA, layer);
        const HFrame inner = Create(popup, kA);
        const HFrame plain = Create(outer, kA);
        FrEnable(outer, 0);
        EXPECT_EQ(FrIsEnabledInLayer(inner), 1u) << "the climb stops at the popup";
        // plain has no popup or overlay between itself and outer, so the climb reaches the
        // disabled outer frame.
        EXPECT_EQ(FrIsEnabledInLayer(plain), 0u);
        FrEnable(popup, 0);
        EXPECT_EQ(FrIsEnabledInLayer(inner), 0u) << "the popup itself is tested";
        // FrIsEnabled reads only the frame's own bit and ignores the disabled popup above it.
        EXPECT_EQ(FrIsEnabled(inner), 1u);
    }
    // A frame may be a popup or an overlay, but not both.
    EXPECT_ASSERTS(Create(0, kA, kFrStylePopup | kFrStyleOverlay));
}

TEST_F(FrTree, ShownChangesFollowTheNotShownMaskOfOneStateWord) {
    const struct {
        // state is the word after the change and changed the bits that flipped, so the earlier
        // word is state with those bits toggled. The answer is 1 only if one of the two words is
        // shown and the other is not: in the third row the clipped-out bit is set in both, so the
        // frame was not shown before and is not shown now.
        uint32_t state, changed, expected;
    } cases[] = {
        {kFrStateHidden, kFrStateHidden, 1},                       // hidden now
        {0, kFrStateTransparent, 1},                               // shown again
        {kFrStateHidden | kFrStateClippedOut, kFrStateHidden, 0},  // still clipped out
        {kFrStateFocus, kFrStateFocus, 0},                         // another bit
        {kFrStateHidden, 0, 0},                                    // nothing changed
    };
    for (const auto &c : cases)
        EXPECT_EQ(FrStateShownChanged(c.state, c.changed), c.expected) << c.state << " " << c.changed;
}

TEST_F(FrTree, CloseIsVetoedByTheQueryOrTheNotificationAndHandlersMayDestroyInstead) {
    enum Action { kNothing, kVetoQuery, kVetoNotify, kDestroyInQuery, kDestroyInNotify };
    // result is what FrClose returns. A frame that a handler destroyed counts as closed, hence 1
    // for the last two rows; only a veto gives 0 and leaves the frame alive.
    const struct {
        Action action;
        uint32_t result;
        bool alive;
    } cases[] = {{kNothing, 1, false},
                 {kVetoQuery, 0, true},
                 {kVetoNotify, 0, true},
                 {kDestroyInQuery, 1, false},
                 {kDestroyInNotify, 1, false}};
    for (const auto &c : cases) {
        const HFrame parent = Create(0, kB);
        const HFrame f = Create(parent, kA);
        script.on = [&](int proc, const FrameMsg *msg, uintptr_t value, void *out) -> std::optional<uintptr_t> {
            // The frame's own procedure is asked first. Writing 1 through out is its veto.
            if (proc == 1 && msg->id == kFrMsgCloseQuery) {
                if (c.action == kVetoQuery)
                    *static_cast<uint32_t *>(out) = 1;
                if (c.action == kDestroyInQuery)
                    FrDestroy(msg->frame);
                return 0;
            }
            // The cast is made for any message, but n may only be read once the id below shows
            // that value really points to a notification record.
            auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            if (proc == 2 && msg->id == kFrMsgNotifyChild && n->code == kFrNotifyClose) {
                // The parent's veto goes through the pointer inside the record, not through the
                // handler's out argument.
                if (c.action == kVetoNotify)
                    *static_cast<uint32_t *>(n->out) = 1;
                if (c.action == kDestroyInNotify)
                    FrDestroy(n->sender);
                return 0;
            }
            return std::nullopt;
        };
        EXPECT_EQ(FrClose(f), c.result) << c.action;
        EXPECT_EQ(FrIsValid(f), c.alive ? 1u : 0u) << c.action;
        // The handler refers to c, so it is removed before the loop moves on.
        script.on = nullptr;
    }
    EXPECT_ASSERTS(FrClose(0));
}

TEST_F(FrTree, DestructionNotifiesFirstThenTakesChildrenLastFirstThenDetachesTopDown) {
    script.bases[1] = kB;  // A on B
    const HFrame parent = Create(0, kA);
    const HFrame c1 = Create(parent, kA), c2 = Create(parent, kA), c3 = Create(parent, kA);
    // Only the destruction itself should be in the log.
    script.calls.clear();
    FrDestroy(parent);
    std::vector<std::string> order;
    for (const FrCall &c : script.calls) {
        // Own notifications are taken from the top procedure only, detach messages from both, to
        // show that detaching runs down the whole chain.
        if (c.id == kFrMsgDetached || (c.id == kFrMsgNotifyOwn && c.proc == 1))
            order.push_back(std::to_string(c.frame) + "/" + std::to_string(c.id) + "/" + std::to_string(c.proc));
    }
    const auto s = [](HFrame f, uint32_t id, int proc) {
        return std::to_string(f) + "/" + std::to_string(id) + "/" + std::to_string(proc);
    };
    // The parent is told first, while its children still exist. Then each child, from c3 back to
    // c1, is notified and detached completely before the next one starts, and the parent's two
    // procedures are detached at the end, top one first.
    EXPECT_EQ(order, (std::vector<std::string>{s(parent, 47, 1), s(c3, 47, 1), s(c3, 11, 1), s(c3, 11, 2), s(c2, 47, 1),
                                               s(c2, 11, 1), s(c2, 11, 2), s(c1, 47, 1), s(c1, 11, 1), s(c1, 11, 2),
                                               s(parent, 11, 1), s(parent, 11, 2)}));
    for (HFrame f : {parent, c1, c2, c3})
        EXPECT_EQ(FrIsValid(f), 0u);
    EXPECT_EQ(FrLiveFrameCount(), 1u) << "only the root";
}

TEST_F(FrTree, AHandlerThatDestroysTheFrameStopsTheDestructionUnderWayAndFreesItOnce) {
    // In its own destroyed notification, in its parent's, while a child goes,
    // and in message 11: the record must be torn down exactly once.
    enum Where { kOwnNotify, kParentNotify, kChildGoes, kDetach };
    // Each round builds a fresh parent, frame and child and calls FrDestroy(f) again from one
    // point of the destruction already running.
    for (Where where : {kOwnNotify, kParentNotify, kChildGoes, kDetach}) {
        script.bases[1] = kB;
        const HFrame parent = Create(0, kB);
        const HFrame f = Create(parent, kA);
        const HFrame child = Create(f, kB);
        script.calls.clear();
        script.on = [&](int proc, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            const auto *n = reinterpret_cast<const FrNotifyRecord *>(value);
            // Message ids are tested before n->code, since value is a notification record only for
            // these two messages.
            const bool destroyedNote =
                (msg->id == kFrMsgNotifyOwn || msg->id == kFrMsgNotifyChild) && n->code == kFrNotifyDestroyed;
            if ((where == kOwnNotify && destroyedNote && msg->id == kFrMsgNotifyOwn && msg->frame == f) ||
                (where == kParentNotify && destroyedNote && msg->frame == parent && n->sender == f) ||
                (where == kChildGoes && destroyedNote && msg->frame == f && n->sender == child) ||
                (where == kDetach && msg->id == kFrMsgDetached && msg->frame == f && proc == 1))
                FrDestroy(f);
            return std::nullopt;
        };
        FrDestroy(f);
        script.on = nullptr;
        EXPECT_EQ(FrIsValid(f), 0u) << where;
        EXPECT_EQ(FrIsValid(child), 0u) << where;
        uint32_t detachesOfF = 0;
        for (const FrCall &c : script.calls)
            detachesOfF += c.frame == f && c.id == kFrMsgDetached;
        // kA stands on kB, so one complete teardown gives two detach messages. In the kDetach
        // round the nested call comes while the first is being handled, and the second must still
        // arrive just once.
        EXPECT_EQ(detachesOfF, 2u) << "each of its two procs once; " << where;
        uint32_t ownNotes = 0, childNotes = 0;
        for (const FrCall &c : script.calls) {
            // Only the top procedure is counted, so that one notification passing down the chain
            // is not taken for two.
            ownNotes += c.frame == f && c.id == kFrMsgNotifyOwn && c.proc == 1;
            childNotes += c.frame == child && c.id == kFrMsgNotifyOwn;
        }
        EXPECT_EQ(ownNotes, 1u) << "one destroyed notification; " << where;
        EXPECT_EQ(childNotes, 1u) << where;
        // Destroying the child from within the parent's own handler must leave the parent alive.
        EXPECT_EQ(FrIsValid(parent), 1u);
        FrDestroy(parent);
        script.bases.clear();
    }
}

TEST_F(FrTree, DestroyChildrenEmptiesTheFrameAndKeepsIt) {
    const HFrame f = Create(0, kA);
    const HFrame c1 = Create(f, kA), c2 = Create(f, kA);
    FrDestroyChildren(f);
    EXPECT_EQ(FrIsValid(f), 1u);
    // The OR is 0 only if both handles are invalid.
    EXPECT_EQ(FrIsValid(c1) | FrIsValid(c2), 0u);
    EXPECT_EQ(ListFirst(&FrLookup(f)->relation.children), nullptr);
    EXPECT_ASSERTS(FrDestroyChildren(0));
}

TEST_F(FrTree, ClassMessagesFiveOnFirstUseSixWhenTheLastFrameGoesAndFiveAgain) {
    // Two frames of the same procedure: the class message has to come with the first and not with
    // the second.
    Create(0, kA);
    Create(0, kA);
    EXPECT_EQ(script.Of(kFrMsgClassInit), std::vector<std::string>{"1:0"}) << "once per procedure";
    // Shutdown takes the root along too, so the live count drops to 0 and not to 1, and the last
    // frame of kA going brings message 6.
    FrShutdown();
    EXPECT_EQ(FrLiveFrameCount(), 0u);
    EXPECT_EQ(script.Of(kFrMsgClassShutdown), std::vector<std::string>{"1:0"});
    // The library needs this call again before frames can be created after a shutdown.
    FrApiInit(device);
    Create(0, kA);
    // The log was not cleared, so the first entry is from before the shutdown and the second shows
    // that the class was set up anew.
    EXPECT_EQ(script.Of(kFrMsgClassInit), (std::vector<std::string>{"1:0", "1:0"}));
}

TEST_F(FrTree, QueriesTakeTheirWordsAndRefuseZeroHandles) {
    const HFrame f = Create(0, kA, 0x40 | 0x8000);
    // The result is the tested bits themselves and not 0 or 1, so callers can see which of several
    // were set.
    EXPECT_EQ(FrTestStyle(f, 0x8040), 0x8040u);
    EXPECT_EQ(FrTestStyle(f, 0x1), 0u);
    EXPECT_EQ(FrGetUserData(f), 0u);
    FrSetUserData(f, 0xCAFE);
    EXPECT_EQ(FrGetUserData(f), 0xCAFEu);
    FrSetCacheNotify(f, 0);
    // The bit is stored the other way round: switching notifications off sets it, switching them
    // on clears it.
    EXPECT_TRUE(FrLookup(f)->state & kFrStateNoCacheNotify);
    FrSetCacheNotify(f, 1);
    EXPECT_FALSE(FrLookup(f)->state & kFrStateNoCacheNotify);
    EXPECT_EQ(FrHasFocus(f) | FrIsMouseOver(f) | FrIsDestroying(f), 0u);
    FrAssertValid(f, 0);
    EXPECT_ASSERTS(FrAssertValid(0, 0));
    EXPECT_ASSERTS(FrIsShown(0));
    EXPECT_ASSERTS(FrSetUserData(0, 1));
    // A handle that was never given out is refused like a zero one.
    EXPECT_ASSERTS(FrIsVisible(999));
}

}  // namespace
