// Keyboard input through the fake event context: the focus and its
// messages, hotkeys against the focus frame, the key map, repeats, modal
// frames, disabling, character hooks and the input method's messages.
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Frame/FrFixture.h"

namespace {

// Flag in key and character records that marks a repeat. Down sends it on request, while Up sets
// it on each record.
constexpr uint32_t kRepeat = 0x4000;
// Key ids, not characters. They also index the key map, and kKeyA + 1 is the B key.
constexpr uint32_t kKeyA = 65, kKeyF1 = 32, kKeyEscape = 9;

// One message as a frame received it. The defaulted equality lets a test compare whole vectors,
// which checks the receiver, the kind and the order at once.
struct Heard {
    HFrame frame;
    uint32_t id;
    uint32_t key;  // 30 and 32: the delivered key; 3: the character; 31: the value
    bool operator==(const Heard &) const = default;
};

// Records the messages under test in arrival order while two sibling frames, a and b, act as
// receivers. The usual pattern is to send events, then compare Take() with the full list expected,
// so an extra message fails a test just as a lost one does.
class FrKey : public FrFixture {
protected:
    void SetUp() override {
        FrFixture::SetUp();
        // What value means depends on the message: for keys, characters and compositions it is a
        // pointer, for the focus it is the number itself. The handler only listens and returns
        // nullopt in each case.
        script.on = [this](int, const FrameMsg *msg, uintptr_t value, void *) -> std::optional<uintptr_t> {
            switch (msg->id) {
            case kFrMsgKeyDown:
            case kFrMsgKeyUp:
                heard.push_back({msg->frame, msg->id, reinterpret_cast<const FrKeyMsg *>(value)->key});
                break;
            case kFrMsgChar:
                // The character is the low 16 bits of the word, so the upper half is masked off
                // before comparing.
                heard.push_back({msg->frame, msg->id, *reinterpret_cast<const uint32_t *>(value) & 0xFFFF});
                break;
            case kFrMsgFocus:
                // 1 when the frame gains the focus, 0 when it loses it.
                heard.push_back({msg->frame, msg->id, uint32_t(value)});
                break;
            case kFrMsgInputMode:
            case kFrMsgImeCursor:
            case kFrMsgImeComposition:
            case kFrMsgImeCandidatesClosed:
            case kFrMsgImeReadingEnd:
                heard.push_back({msg->frame, msg->id, 0});
                // Copied so that the test can look at the fields after Send has returned.
                if (msg->id == kFrMsgImeComposition)
                    composition = *reinterpret_cast<const FrImeCompositionMsg *>(value);
                break;
            default:
                break;
            }
            return std::nullopt;
        };
        // The handler is already in place while these are created, so whatever it records then is
        // thrown away by the clear below.
        a = Create(0, kA);
        b = Create(0, kA);
        heard.clear();
    }
    void Down(uint32_t key, uint32_t modifiers = 0, uint32_t flags = 0) {
        const EvtKeyRecord r{key, flags, modifiers};
        Send(kEvtKeyDown, &r, sizeof r);
    }
    void Up(uint32_t key, uint32_t modifiers = 0) {
        const EvtKeyRecord r{key, kRepeat, modifiers};
        Send(kEvtKeyUp, &r, sizeof r);
    }
    void Press(uint32_t key, uint32_t modifiers = 0) {
        Down(key, modifiers);
        Up(key, modifiers);
    }
    // The event type can be changed because a second event number, 18, also arrives as a character
    // message.
    void Char(char16_t c, uint32_t flags = 0, uint32_t type = kEvtChar) {
        const EvtCharRecord r{c, 0, flags, 0};
        Send(type, &r, sizeof r);
    }
    // Swapping empties the record, so each expectation covers just what came since the last call.
    // Tests also call it and drop the result to discard messages of their own setup.
    std::vector<Heard> Take() {
        std::vector<Heard> out;
        out.swap(heard);
        return out;
    }

    HFrame a = 0, b = 0;
    std::vector<Heard> heard;
    FrImeCompositionMsg composition{};
};

TEST_F(FrKey, FocusMovesWithItsMessagesAndAHiddenFrameTakesNothing) {
    FrSetFocus(a);
    EXPECT_EQ(FrGetFocus(), a);
    EXPECT_TRUE(FrHasFocus(a));
    FrSetFocus(b);
    // The old focus frame hears its loss before the new one hears its gain.
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgFocus, 1}, {a, kFrMsgFocus, 0}, {b, kFrMsgFocus, 1}}));
    EXPECT_FALSE(FrHasFocus(a));
    const HFrame hidden = Create(0, kA, kFrStyleHidden);
    FrSetFocus(hidden);
    EXPECT_EQ(FrGetFocus(), b) << "a hidden frame does not take the focus";
    // Hiding the focus frame (or its parent) clears the focus.
    const HFrame child = Create(b, kA);
    // The focus goes to a child of b, so hiding b tests the parent case: the child itself is not
    // hidden directly.
    FrSetFocus(child);
    FrShow(b, 0);
    EXPECT_EQ(FrGetFocus(), 0u);
    // A handler of the lost focus that moves the focus itself wins.
    FrShow(b, 1);
    FrSetFocus(a);
    // The capture copies the current handler before the assignment replaces it, so inner is the
    // recording handler and not this lambda calling itself.
    script.on = [&, inner = script.on](int n, const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kFrMsgFocus && msg->frame == a && value == 0)
            FrSetFocus(child);
        return inner(n, msg, value, out);
    };
    // While this call moves the focus from a to b, a's handler moves it to child. The outer call
    // must not put b back afterwards.
    FrSetFocus(b);
    EXPECT_EQ(FrGetFocus(), child);
}

TEST_F(FrKey, KeysGoToTheFocusFrameAndAKeyUpToWhoeverGotTheDown) {
    Press(kKeyA);
    EXPECT_TRUE(Take().empty()) << "no focus, no registration: dropped";
    FrSetFocus(a);
    Take();
    Down(kKeyA);
    FrSetFocus(b);
    // The focus is on b by now, but a got the down. Sending the up to b would leave a with a key
    // it believes is still held.
    Up(kKeyA);
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyDown, kKeyA},
                                          {a, kFrMsgFocus, 0},
                                          {b, kFrMsgFocus, 1},
                                          {a, kFrMsgKeyUp, kKeyA}}));
    // The first up used up the pairing, so there is no receiver left for this one.
    Up(kKeyA);
    EXPECT_TRUE(Take().empty()) << "an up without a down does nothing";
}

TEST_F(FrKey, AHotkeyMatchesItsModifiersExactlyUnlessAnyModifiersMatch) {
    FrAddHotkey(a, kKeyA, 0);
    FrAddHotkey(b, kKeyA, kFrKeyCtrl | kFrKeyShift);
    const HFrame c = Create(0, kA);
    FrAddHotkey(c, kKeyF1, kFrKeyAnyModifiers);
    // Ctrl alone matches neither a (no modifiers) nor b (Ctrl and Shift), and Alt on top of b's
    // pair breaks its match too. For c any combination will do.
    struct Case {
        uint32_t key, modifiers;
        HFrame target;
    } cases[] = {
        {kKeyA, 0, a},
        {kKeyA, kEvtModCtrl, 0},
        {kKeyA, kEvtModCtrl | kEvtModShift, b},
        {kKeyA, kEvtModAlt | kEvtModCtrl | kEvtModShift, 0},
        {kKeyF1, 0, c},
        {kKeyF1, kEvtModAlt | kEvtModShift, c},
    };
    for (const Case &k : cases) {
        Press(k.key, k.modifiers);
        // A target must hear exactly one down and one up. With target 0 nothing may arrive
        // anywhere.
        const std::vector<Heard> want =
            k.target ? std::vector<Heard>{{k.target, kFrMsgKeyDown, k.key}, {k.target, kFrMsgKeyUp, k.key}}
                     : std::vector<Heard>{};
        EXPECT_EQ(Take(), want) << k.key << " with " << k.modifiers;
    }
    // The modifier key itself: a registration with flags 0 for key 0 needs
    // the modifier word to hold bit 1 (which pressing it gives).
    FrAddHotkey(a, 0, 0);
    Down(0, 0);
    EXPECT_TRUE(Take().empty());
    Down(0, kEvtModAlt);
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyDown, 0}}));
    // Removal by exact flags.
    FrRemoveHotkey(b, kKeyA, kFrKeyCtrl);
    // The removal named Ctrl alone while b is registered with Ctrl and Shift, so it took nothing
    // away.
    Press(kKeyA, kEvtModCtrl | kEvtModShift);
    EXPECT_EQ(Take().size(), 2u) << "other flags: still registered";
    FrRemoveHotkey(b, kKeyA, kFrKeyCtrl | kFrKeyShift);
    Press(kKeyA, kEvtModCtrl | kEvtModShift);
    EXPECT_TRUE(Take().empty());
}

TEST_F(FrKey, TheFocusFrameBeatsAHotkeyUnlessItHasPriorityOrTheKeyIsAFunctionKey) {
    FrSetFocus(a);
    Take();
    FrAddHotkey(b, kKeyA, 0);
    FrAddHotkey(b, kKeyF1, 0);
    Press(kKeyA);
    Press(kKeyF1);
    // The plain hotkey on A loses to the focus frame, while F1 goes to b although a has the focus.
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyDown, kKeyA},
                                          {a, kFrMsgKeyUp, kKeyA},
                                          {b, kFrMsgKeyDown, kKeyF1},
                                          {b, kFrMsgKeyUp, kKeyF1}}));
    FrAddHotkey(b, kKeyA, kFrKeyPriority);
    Press(kKeyA);
    EXPECT_EQ(Take(), (std::vector<Heard>{{b, kFrMsgKeyDown, kKeyA}, {b, kFrMsgKeyUp, kKeyA}}));
    // Between two registrations without the focus: the one drawn above.
    const HFrame c = Create(0, kA);
    FrAddHotkey(c, kKeyEscape, 0);
    // Registered after c's, yet c wins below: it is the drawing order that decides, not the order
    // of registration. c was created later and so lies above b.
    FrAddHotkey(b, kKeyEscape, 0);
    FrSetFocus(0);
    Take();
    Press(kKeyEscape);
    EXPECT_EQ(Take(), (std::vector<Heard>{{c, kFrMsgKeyDown, kKeyEscape}, {c, kFrMsgKeyUp, kKeyEscape}}));
    // Raises b above c, and the same key changes hands without a new registration.
    FrSetOrder(b, 5);
    Press(kKeyEscape);
    EXPECT_EQ(Take(), (std::vector<Heard>{{b, kFrMsgKeyDown, kKeyEscape}, {b, kFrMsgKeyUp, kKeyEscape}}));
}

TEST_F(FrKey, AMappedKeyReachesTheMappedRegistrationAndItsUpCarriesTheMappedId) {
    uint32_t map[kFrKeyCount];
    // Starts from the current map, so keys not changed below keep their meaning.
    FrGetKeyMap(kFrKeyCount, map);
    // The index is the key pressed and the value is the key it stands for.
    map[kKeyA + 1] = kKeyF1;  // B stands for F1
    map[kKeyA + 2] = kKeyF1;
    FrRegisterMsg(a, kFrMsgKeyMapChanged);
    // Drops the earlier calls, so the check below sees those caused by the new map: one, to the
    // frame that registered.
    script.calls.clear();
    FrSetKeyMap(kFrKeyCount, map);
    EXPECT_EQ(script.Of(kFrMsgKeyMapChanged), (std::vector<std::string>{"1:" + std::to_string(a)}));
    FrAddHotkey(b, kKeyF1, 0);
    Press(kKeyA + 1);
    EXPECT_EQ(Take(), (std::vector<Heard>{{b, kFrMsgKeyDown, kKeyF1}, {b, kFrMsgKeyUp, kKeyF1}}));
    // The key pressed is no function key: a focus frame still gets it.
    FrSetFocus(a);
    Take();
    Press(kKeyA + 1);
    // The focus frame gets the id of the key really pressed, whereas the hotkey frame above got
    // the mapped one.
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyDown, kKeyA + 1}, {a, kFrMsgKeyUp, kKeyA + 1}}));
    // Every key bound to F1, in order.
    std::vector<uint32_t> bound;
    // The cursor starts at 0 and is carried from call to call until the function returns false. F1
    // is listed as well, since it still maps to itself, and the ids come in rising order: 32, 66,
    // 67.
    uint32_t it = 0, key = 0;
    while (FrKeyFindNext(kKeyF1, &it, &key))
        bound.push_back(key);
    EXPECT_EQ(bound, (std::vector<uint32_t>{kKeyF1, kKeyA + 1, kKeyA + 2}));
    // The count is checked: the same array was accepted with kFrKeyCount.
    EXPECT_ASSERTS(FrSetKeyMap(116, map));
}

TEST_F(FrKey, ARepeatReachesAHotkeyFrameOnlyWhenItAskedForRepeats) {
    FrAddHotkey(a, kKeyA, 0);
    FrAddHotkey(b, kKeyA + 1, kFrKeyRepeats);
    Down(kKeyA);
    Down(kKeyA, 0, kRepeat);
    Down(kKeyA + 1);
    Down(kKeyA + 1, 0, kRepeat);
    // Four downs give three messages, as the repeat for a is dropped.
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyDown, kKeyA},
                                          {b, kFrMsgKeyDown, kKeyA + 1},
                                          {b, kFrMsgKeyDown, kKeyA + 1}}));
    // The focus frame gets its repeats.
    FrSetFocus(b);
    Take();
    Down(kKeyA + 3);
    Down(kKeyA + 3, 0, kRepeat);
    EXPECT_EQ(Take(), (std::vector<Heard>{{b, kFrMsgKeyDown, kKeyA + 3}, {b, kFrMsgKeyDown, kKeyA + 3}}));
}

TEST_F(FrKey, AModalFrameTakesTheFocusAwayAndGivesItBackWhenItCloses) {
    FrSetFocus(a);
    // Creating the modal frame clears the focus and remembers a for later.
    const HFrame modal = Create(0, kA, kFrStyleModal);
    EXPECT_EQ(FrGetFocus(), 0u);
    const HFrame inside = Create(modal, kA);
    FrSetFocus(inside);
    // Keys stay inside the modal frame: a hotkey outside it is not heard.
    FrAddHotkey(b, kKeyF1, kFrKeyPriority);
    Take();
    // F1 with priority would beat a focus frame twice over, yet b lies outside the modal frame and
    // is not considered.
    Press(kKeyF1);
    EXPECT_EQ(Take(), (std::vector<Heard>{{inside, kFrMsgKeyDown, kKeyF1}, {inside, kFrMsgKeyUp, kKeyF1}}));
    FrDestroy(modal);
    EXPECT_EQ(FrGetFocus(), a) << "the focus before the modal frame came back";
    // Nested, the saved frame destroyed meanwhile: no focus afterwards.
    FrSetFocus(b);
    const HFrame first = Create(0, kA, kFrStyleModal);
    // The focus is already cleared when the second modal frame appears, so b is remembered by the
    // first one alone.
    const HFrame second = Create(0, kA, kFrStyleModal);
    FrDestroy(b);
    FrDestroy(second);
    EXPECT_EQ(FrGetFocus(), 0u);
    // The first frame would give the focus back to b, but b is gone, so the focus must stay 0 and
    // not name a dead frame.
    FrDestroy(first);
    EXPECT_EQ(FrGetFocus(), 0u);
}

TEST_F(FrKey, DisablingAFrameReleasesItsKeysAtOnce) {
    FrSetFocus(a);
    Down(kKeyA);
    Down(kKeyA + 1);
    Take();
    FrEnable(a, 0);
    // The ups arrive during FrEnable itself, before any key is released, and in the order the keys
    // went down.
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyUp, kKeyA}, {a, kFrMsgKeyUp, kKeyA + 1}}));
    Up(kKeyA);
    Up(kKeyA + 1);
    EXPECT_TRUE(Take().empty()) << "the real ups send nothing more";
    Press(kKeyA);
    EXPECT_TRUE(Take().empty()) << "a disabled focus frame cannot receive keys";
}

TEST_F(FrKey, CharactersGoToTheBestHookElseToTheFocusFrameHoldingAKey) {
    FrSetFocus(a);
    Take();
    Char(u'x');
    EXPECT_TRUE(Take().empty()) << "the focus frame holds no key";
    Down(kKeyA);
    Char(u'a');
    // Event 18 delivers its character in the same way as kEvtChar.
    Char(u'b', 0, 18);
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgKeyDown, kKeyA}, {a, kFrMsgChar, u'a'}, {a, kFrMsgChar, u'b'}}));
    // A never goes up in this test, so a could take characters throughout. The hook on b comes
    // before it all the same.
    FrAddCharHook(b, 0);
    Char(u'c');
    // The hook has no repeat flag, so it swallows this one: b hears nothing, and it is not passed
    // on to a either.
    Char(u'd', kRepeat);
    EXPECT_EQ(Take(), (std::vector<Heard>{{b, kFrMsgChar, u'c'}})) << "a repeat is taken but not sent";
    FrAddCharHook(b, kFrKeyRepeats);
    Char(u'e', kRepeat);
    EXPECT_EQ(Take(), (std::vector<Heard>{{b, kFrMsgChar, u'e'}}));
    // One removal ends the hook although it was added twice, so the next character goes to a
    // again.
    FrRemoveCharHook(b);
    Char(u'f');
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgChar, u'f'}}));
}

TEST_F(FrKey, TheInputMethodsMessagesReachAFocusFrameThatCanReceiveKeys) {
    const uint32_t mode[3] = {0, 7, 9};
    Send(19, mode, sizeof mode);
    // The third word is kept as the input mode even though no frame has the focus to hear about
    // it.
    EXPECT_EQ(FrGetInputMode(), 9u);
    EXPECT_TRUE(Take().empty());
    FrSetFocus(a);
    Take();
    Send(19, mode, sizeof mode);
    const uint32_t cursor[3] = {1, 2, 3};
    Send(22, cursor, sizeof cursor);
    // Events 21 and 16 carry no payload. They arrive as the reading end and candidates closed
    // messages.
    Send(21, nullptr, 0);
    Send(16, nullptr, 0);
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgInputMode, 0},
                                          {a, kFrMsgImeCursor, 0},
                                          {a, kFrMsgImeReadingEnd, 0},
                                          {a, kFrMsgImeCandidatesClosed, 0}}));
    // A composition: nine words, the text, then the clause records.
    std::vector<uint32_t> payload = {4, 1, 0, 1, 0, 1, 6, 0, 0};
    const char16_t text[] = u"abc";
    // Adds six words, 24 bytes, which is more than the 6 bytes of text and 12 bytes of clause
    // record need.
    payload.resize(payload.size() + 3 + 3);
    memcpy(&payload[9], text, 6);
    const uint32_t clause[3] = {0, 3, 1};
    // The clause follows the text directly: 9 * 4 + 6 = 42. That is no multiple of four, hence the
    // byte pointer and memcpy.
    memcpy(reinterpret_cast<uint8_t *>(payload.data()) + 42, clause, sizeof clause);
    // Sends the exact length, 54 bytes, rather than the 60 of the padded vector.
    Send(23, payload.data(), 9 * 4 + 6 + 12);
    ASSERT_EQ(Take().size(), 1u);
    EXPECT_EQ(std::u16string(composition.text, composition.length), u"abc");
    EXPECT_EQ(composition.clauseCount, 1u);
    uint32_t got[3];
    memcpy(got, composition.clauses, sizeof got);
    EXPECT_EQ(got[1], 3u);
    // A count that runs past the payload is not a composition.
    payload[5] = 1000;
    // 54 bytes cannot hold 1000 records, so the event is dropped whole and no message is sent.
    Send(23, payload.data(), 9 * 4 + 6 + 12);
    EXPECT_TRUE(Take().empty());
    FrEnable(a, 0);
    Send(22, cursor, sizeof cursor);
    EXPECT_TRUE(Take().empty()) << "a disabled focus frame hears no input method";
}

TEST_F(FrKey, DestroyingAFrameTakesItsRegistrationsAndKeys) {
    FrAddHotkey(b, kKeyA, 0);
    FrAddCharHook(b, 0);
    // b receives this down through its hotkey, so it holds a key as well as the focus when it is
    // destroyed.
    Down(kKeyA);
    FrSetFocus(b);
    Take();
    FrDestroy(b);
    EXPECT_EQ(FrGetFocus(), 0u);
    // The frame that got the down no longer exists, so the up has no receiver. The press after it
    // finds no hotkey either.
    Up(kKeyA);
    Press(kKeyA);
    FrSetFocus(a);
    // a must hold a key to receive a character once b's hook is gone.
    Down(kKeyA + 1);
    Char(u'z');
    // The list covers everything since before FrDestroy and starts with a's gain of focus, so
    // nothing was recorded for b as it went.
    EXPECT_EQ(Take(), (std::vector<Heard>{{a, kFrMsgFocus, 1}, {a, kFrMsgKeyDown, kKeyA + 1}, {a, kFrMsgChar, u'z'}}));
}

}  // namespace
