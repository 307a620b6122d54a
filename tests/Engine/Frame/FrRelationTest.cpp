// Frame relations: children by id and name, the sibling and order-key
// lists, walks that survive changes, popup layers with their activation
// messages, overlays and ancestry.
#include "Engine/Frame/FrFixture.h"

namespace {

// Each layer activation message is logged as "handle=value" in the order it arrives, with value 1
// for the popup that becomes active and 0 for the one that stops being so. Tests that compare the
// log clear it after building their popups, so it holds just the messages of the step under test.
class FrRelation : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            if (msg->id == kFrMsgLayerActive)
                activations.push_back(std::to_string(msg->frame) + "=" + std::to_string(value));
            return std::nullopt;
        };
    }
    HFrame Named(HFrame parent, const char16_t *name, uint32_t childId = 0) {
        return FrCreate(parent, 0, childId, kA, 0, name);
    }
    // The signed id lets a test ask for the two special popups: -1 becomes 0xFFFFFFFF, the tool
    // tip, and -2 becomes 0xFFFFFFFE, the cursor.
    HFrame Popup(int32_t childId = 0) { return Create(0, kA, kFrStylePopup, 0, uint32_t(childId)); }
    // The handles come out bottom layer first, so the last element is the top popup.
    std::vector<HFrame> Layers() {
        CArray<CFrame *> frames;
        FrRelationCollectLayers(&frames);
        std::vector<HFrame> out;
        for (CFrame *f : frames)
            out.push_back(f->msg.handle);
        return out;
    }
    // The children as code first/next walks them.
    std::vector<HFrame> Walk(HFrame parent, uint32_t first, uint32_t next) {
        std::vector<HFrame> out;
        // The first code is asked with reference 0 and the next code with the child just returned,
        // until handle 0 ends the walk. The current child has to stay in the list during this
        // loop; FrRelationStep is the walk that tolerates changes.
        for (HFrame c = FrGetRelative(parent, first, 0); c; c = FrGetRelative(parent, next, c))
            out.push_back(c);
        return out;
    }
    static constexpr FrProc kA = FrTestProc<1>;
    std::vector<std::string> activations;
};

TEST_F(FrRelation, ChildrenByIdUnderTheRootAndTheOldestOfDuplicates) {
    const HFrame a = Create(0, kA, 0, 0, 7);
    const HFrame b = Create(0, kA, 0, 0, 7);
    const HFrame inner = Create(a, kA, 0, 0, 7);
    // Parent 0 and handle 1 both stand for the root here, and a child deeper down with the same id
    // 7 is not found from it.
    EXPECT_EQ(FrGetChild(0, 7), a);
    EXPECT_EQ(FrGetChild(1, 7), a);
    EXPECT_EQ(FrGetChild(a, 7), inner);
    EXPECT_EQ(FrGetChild(a, 8), 0u);
    EXPECT_EQ(FrGetChildId(inner), 7);
    EXPECT_EQ(FrGetParent(inner), a);
    EXPECT_EQ(FrGetParent(1), 0u);
    FrDestroy(a);
    EXPECT_EQ(FrGetChild(0, 7), b) << "the next oldest once the first is gone";
    EXPECT_EQ(FrGetRoot(), FrRoot());
}

TEST_F(FrRelation, TheFirstFrameOfANameKeepsItForLifeWhateverTheCase) {
    const HFrame first = Named(0, u"Panel");
    const HFrame second = Named(0, u"PANEL");
    CFrame *root = FrRoot();
    // The lookup takes a hash that ignores case, so the hash of "panel" finds a frame created as
    // "Panel".
    EXPECT_EQ(FrRelationFindName(&root->relation, StrHashNoCaseW(u"panel")), FrLookup(first));
    FrDestroy(first);
    EXPECT_EQ(FrRelationFindName(&root->relation, StrHashNoCaseW(u"panel")), nullptr)
        << "the later namesake was never entered";
    EXPECT_TRUE(FrIsValid(second));
    const HFrame other = Named(second, u"Panel");
    EXPECT_EQ(FrRelationFindName(&FrLookup(second)->relation, StrHashNoCaseW(u"Panel")), FrLookup(other))
        << "names are per parent";
}

// Codes 1 and 5 are first and next in sibling order, 3 and 6 last and previous. Codes 0 and 2 go
// up through the order keys, 7 and 4 down through them. With keys a=5, b=0 and c=-1, going up
// gives c, b, a.
TEST_F(FrRelation, RelationCodesReadBothListsAndEqualKeysKeepTheOrderSet) {
    const HFrame p = Create(0, kA);
    const HFrame a = Create(p, kA), b = Create(p, kA), c = Create(p, kA);
    FrSetOrder(a, 5);
    FrSetOrder(c, -1);
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{a, b, c})) << "sibling order is creation order";
    EXPECT_EQ(Walk(p, 3, 6), (std::vector<HFrame>{c, b, a}));
    EXPECT_EQ(Walk(p, 0, 2), (std::vector<HFrame>{c, b, a}));
    EXPECT_EQ(Walk(p, 7, 4), (std::vector<HFrame>{a, b, c}));
    FrSetOrder(c, 0);  // equal to b's: placed last among equals
    EXPECT_EQ(Walk(p, 0, 2), (std::vector<HFrame>{b, c, a}));
    FrSetOrder(b, 0);  // the current key: nothing moves
    EXPECT_EQ(Walk(p, 0, 2), (std::vector<HFrame>{b, c, a}));
    // Leaving key 0 and coming back counts as a new placement, unlike setting the current key
    // again: b now goes behind c, which already holds 0.
    FrSetOrder(b, 1);
    FrSetOrder(b, 0);
    EXPECT_EQ(Walk(p, 0, 2), (std::vector<HFrame>{c, b, a}));

    // It starts at 7 so that a result of 0 proves the call wrote it. The keys in walk order are
    // now 0, 0 and 5: c to b reports 0, b to a reports 1, and running off the end reports 0 with
    // no frame.
    uint32_t differs = 7;
    CFrame *pf = FrLookup(p);
    EXPECT_EQ(FrRelationNextOrdered(&pf->relation, 2, FrLookup(c), &differs), FrLookup(b));
    EXPECT_EQ(differs, 0u);
    EXPECT_EQ(FrRelationNextOrdered(&pf->relation, 2, FrLookup(b), &differs), FrLookup(a));
    EXPECT_EQ(differs, 1u);
    EXPECT_EQ(FrRelationNextOrdered(&pf->relation, 2, FrLookup(a), &differs), nullptr);
    EXPECT_EQ(differs, 0u);

    EXPECT_ASSERTS(FrGetRelative(p, 8, 0));
    EXPECT_ASSERTS(FrGetRelative(p, 5, 0)) << "next needs a reference";
    // Parent 0 is refused here, although FrGetChild accepts it as the root.
    EXPECT_ASSERTS(FrGetRelative(0, 1, 0));
}

TEST_F(FrRelation, SiblingPositionsMoveOnlyTheSiblingList) {
    const HFrame p = Create(0, kA);
    const HFrame a = Create(p, kA), b = Create(p, kA), c = Create(p, kA);
    FrSetSiblingPos(c, 0, 0);
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{c, a, b})) << "where 0 without a sibling: first";
    FrSetSiblingPos(c, 1, 0);
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{a, b, c})) << "where 1 without a sibling: last";
    // With a sibling given, 0 means directly after it and 1 directly before it. From a, b, c,
    // placing a after b gives b, a, c; placing c before b then gives c, b, a.
    FrSetSiblingPos(a, 0, b);
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{b, a, c}));
    FrSetSiblingPos(c, 1, b);
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{c, b, a}));
    FrSetSiblingPos(c, 2, 0);
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{c, b, a})) << "where 2 does nothing";
    EXPECT_EQ(Walk(p, 0, 2), (std::vector<HFrame>{a, b, c})) << "the order-key list is untouched";
    // This frame is a child of the root, so it cannot serve as a reference among the children of
    // p.
    const HFrame stranger = Create(0, kA);
    EXPECT_ASSERTS(FrSetSiblingPos(a, 0, stranger));
}

TEST_F(FrRelation, AStepWalkContinuesAfterItsCurrentChildIsDestroyedOrMoved) {
    const HFrame p = Create(0, kA);
    const HFrame a = Create(p, kA), b = Create(p, kA), c = Create(p, kA), d = Create(p, kA);
    FrRelationPart *parent = &FrLookup(p)->relation;
    FrRelationPart mark;
    // The walk keeps its position in this placeholder instead of in a child handle, which is why
    // the current child may go away or move between two steps. It must be initialised before the
    // first step and destroyed after the last.
    FrRelationInitPlaceholder(&mark);
    std::vector<HFrame> seen;
    for (CFrame *f = FrRelationStep(parent, 1, &mark); f; f = FrRelationStep(parent, 5, &mark)) {
        const HFrame h = f->msg.handle;
        seen.push_back(h);
        if (h == b)
            FrDestroy(b);
        if (h == c)
            FrSetSiblingPos(c, 0, 0);  // moved to the front behind the walk
        // The placeholder is invisible to every other walk.
        EXPECT_NE(FrGetRelative(p, 1, 0), 0u);
    }
    FrRelationDestroy(&mark);
    EXPECT_EQ(seen, (std::vector<HFrame>{a, b, c, d}));
    EXPECT_EQ(Walk(p, 1, 5), (std::vector<HFrame>{c, a, d}));

    // Backwards over the order keys.
    FrRelationInitPlaceholder(&mark);
    seen.clear();
    // All keys are equal, so this list still has creation order and gives d, c, a backwards;
    // moving c among the siblings did not touch it.
    for (CFrame *f = FrRelationStep(parent, 7, &mark); f; f = FrRelationStep(parent, 4, &mark))
        seen.push_back(f->msg.handle);
    FrRelationDestroy(&mark);
    EXPECT_EQ(seen, (std::vector<HFrame>{d, c, a}));
    EXPECT_ASSERTS(FrRelationStep(parent, 8, &mark));
}

// A new popup's layer is activated by its creation hook, before its
// procedures are attached: the messages 2 go to the new popup itself (last
// already), whose procedures hear nothing yet, and never to the old top.
TEST_F(FrRelation, ANewPopupIsActivatedSilentlyAndStaysBeneathTheToolTip) {
    const HFrame first = Popup();
    EXPECT_TRUE(activations.empty());
    const HFrame tip = Popup(-1);
    const HFrame second = Popup();
    EXPECT_EQ(Layers(), (std::vector<HFrame>{first, second, tip})) << "the tool tip stays on top";
    activations.clear();
    const HFrame cursor = Popup(-2);
    EXPECT_EQ(Layers(), (std::vector<HFrame>{first, second, cursor, tip})) << "the cursor directly beneath the tip";
    EXPECT_TRUE(activations.empty()) << "the tool tip, top before, hears nothing";
    // Ordinary popups go above the earlier ordinary ones but below both special layers, whatever
    // the order of creation.
    const HFrame third = Popup();
    EXPECT_EQ(Layers(), (std::vector<HFrame>{first, second, third, cursor, tip}));
}

TEST_F(FrRelation, ActivatingAPopupBeneathTheTopMovesItUp) {
    const HFrame a = Popup(), b = Popup();
    const HFrame inside = Create(a, kA);
    activations.clear();
    // The frame activated is a child of the popup, so the call has to find the popup that encloses
    // it. The old top hears its 0 before the new one hears its 1.
    FrActivate(inside);
    EXPECT_EQ(activations, (std::vector<std::string>{std::to_string(b) + "=0", std::to_string(a) + "=1"}));
    EXPECT_EQ(Layers(), (std::vector<HFrame>{b, a}));
    activations.clear();
    const HFrame plain = Create(0, kA);
    FrActivate(plain);
    EXPECT_EQ(activations, (std::vector<std::string>{std::to_string(a) + "=0"}))
        << "outside any popup: only the top hears 0";
    EXPECT_EQ(Layers(), (std::vector<HFrame>{b, a}));
    EXPECT_ASSERTS(FrActivate(0));
}

TEST_F(FrRelation, DestroyingTheTopPopupActivatesTheOneBeneathAndOthersSendNothing) {
    const HFrame a = Popup(), b = Popup(), c = Popup();
    activations.clear();
    FrDestroy(b);
    EXPECT_TRUE(activations.empty());
    // The top popup still hears its own 0 while it is being destroyed, and only then does the one
    // beneath hear 1.
    FrDestroy(c);
    EXPECT_EQ(activations, (std::vector<std::string>{std::to_string(c) + "=0", std::to_string(a) + "=1"}));
    EXPECT_EQ(Layers(), (std::vector<HFrame>{a}));
}

TEST_F(FrRelation, APopupDestroyedByTheDeactivatedTopIsNotActivated) {
    const HFrame a = Popup(), b = Popup();
    script.on = [&](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
        if (msg->id == kFrMsgLayerActive) {
            activations.push_back(std::to_string(msg->frame) + "=" + std::to_string(value));
            // This destroys the activation's target from inside the deactivation message, while
            // FrActivate is still running. FrActivate therefore has to check the target again
            // after sending the 0, or it would go on to a frame that is gone.
            if (msg->frame == b && value == 0 && FrIsValid(a))
                FrDestroy(a);
        }
        return std::nullopt;
    };
    FrActivate(a);
    EXPECT_EQ(activations, (std::vector<std::string>{std::to_string(b) + "=0"}));
    EXPECT_EQ(Layers(), (std::vector<HFrame>{b}));
}

TEST_F(FrRelation, OverlaysInCreationOrderAndNeverAlsoPopups) {
    const HFrame a = Create(0, kA, kFrStyleOverlay), b = Create(0, kA, kFrStyleOverlay);
    CArray<CFrame *> frames;
    FrRelationCollectOverlays(&frames);
    ASSERT_EQ(frames.count, 2u);
    EXPECT_EQ(frames.data[0]->msg.handle, a);
    EXPECT_EQ(frames.data[1]->msg.handle, b);
    EXPECT_TRUE(Layers().empty());
    FrDestroy(a);
    // The array is emptied before it is used again, so the count of 1 belongs to the second
    // collection alone.
    ArrayTruncate(&frames, 0);
    FrRelationCollectOverlays(&frames);
    EXPECT_EQ(frames.count, 1u);
    EXPECT_ASSERTS(Create(0, kA, kFrStyleOverlay | kFrStylePopup));
}

TEST_F(FrRelation, AncestryIncludesTheFrameItself) {
    const HFrame a = Create(0, kA), b = Create(a, kA), c = Create(0, kA);
    EXPECT_EQ(FrIsAncestor(a, a), 1u);
    EXPECT_EQ(FrIsAncestor(a, b), 1u);
    EXPECT_EQ(FrIsAncestor(1, b), 1u);
    EXPECT_EQ(FrIsAncestor(b, a), 0u);
    EXPECT_EQ(FrIsAncestor(c, b), 0u);
    // Handle 0 is accepted as the descendant and answers 0, but asserts as the ancestor.
    EXPECT_EQ(FrIsAncestor(a, 0), 0u);
    EXPECT_ASSERTS(FrIsAncestor(0, a));
}

TEST_F(FrRelation, TheChildTableGrowsToOneThousandTwentyFourBuckets) {
    uint32_t buckets = 0, longest = 0;
    FrRelationTableStatsForTest(&buckets, &longest);
    EXPECT_EQ(buckets, 8u);
    const HFrame p = Create(0, kA);
    for (uint32_t i = 0; i < 6000; ++i)
        Create(p, kA, 0, 0, i);
    FrRelationTableStatsForTest(&buckets, &longest);
    EXPECT_EQ(buckets, 1024u);
    // Children created one after another get consecutive handles here, so the child with id 4321
    // is the first child's handle plus 4321. That checks the lookup across the grown table without
    // storing 6000 handles.
    EXPECT_EQ(FrGetChild(p, 4321), FrGetRelative(p, 1, 0) + 4321);
}

}  // namespace
