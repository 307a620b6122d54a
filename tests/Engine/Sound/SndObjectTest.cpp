// Sound objects on the null device: silent handles that keep what they are
// told, and the call record the map and model tests read.
#include <string>

#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

// Returns a string so that EXPECT_EQ compares the characters of the name.
std::u16string Name(const SndCall &call) {
    return call.name;
}

}  // namespace

TEST(SoundObjects, EveryCallIsRecordedInOrderWithItsArguments) {
    // The call record and the sound numbers are global; the reset makes the first call entry 0 and
    // the first sound number 1, on which the indexes below rely.
    SndResetForTest();
    HSound placed = SndPlayAt(u"steps.wav", 0x811, Vec3{1, 2, -3}, 40.0f);
    HSound layer = SndPlay(u"wind.wav", 3);
    ASSERT_TRUE(placed && layer);
    EXPECT_EQ(SndSetPosition(placed, Vec3{4, 5, 6}), 1u);
    SndSetVar(placed, 0xD0997AE3, 1);
    SndSoundSetVolume(layer, 0.25f);
    SndStop(layer, 500);
    SndSetListener(Vec3{7, 8, 9}, Vec3{0, 1, 0});
    SndUpdate();
    SndMapReset(500);

    // Two plays, position, variable, volume, stop, listener, update and map reset make nine; the
    // checks below follow that order.
    ASSERT_EQ(SndCallCountForTest(), 9u);
    const SndCall &play = SndCallForTest(0);
    EXPECT_EQ(play.kind, kSndCallPlayAt);
    EXPECT_EQ(Name(play), u"steps.wav");
    EXPECT_EQ(play.flags, 0x811u);
    EXPECT_EQ(play.position.z, -3.0f);
    EXPECT_EQ(play.value, 40.0f);
    // Sounds are numbered from 1 in the order they are played, and later calls name their sound by
    // this number.
    EXPECT_EQ(play.sound, 1u);
    EXPECT_EQ(SndCallForTest(1).kind, kSndCallPlay);
    EXPECT_EQ(SndCallForTest(1).sound, 2u);
    EXPECT_EQ(SndCallForTest(2).position.x, 4.0f);
    EXPECT_EQ(SndCallForTest(3).id, 0xD0997AE3u);
    EXPECT_EQ(SndCallForTest(3).varValue, 1);
    EXPECT_EQ(SndCallForTest(4).value, 0.25f);
    EXPECT_EQ(SndCallForTest(5).kind, kSndCallStop);
    EXPECT_EQ(SndCallForTest(5).milliseconds, 500u);
    EXPECT_EQ(SndCallForTest(5).sound, 2u);
    EXPECT_EQ(SndCallForTest(6).direction.y, 1.0f);
    EXPECT_EQ(SndCallForTest(7).kind, kSndCallUpdate);
    EXPECT_EQ(SndCallForTest(8).kind, kSndCallMapReset);
    EXPECT_EQ(SndCallForTest(8).milliseconds, 500u);

    // Read while the handle is still open, since the variable is looked up through it.
    EXPECT_EQ(SndVarForTest(placed, 0xD0997AE3), 1);
    // The stop and the map reset leave both sounds counted as open; closing the handles brings the
    // count down.
    EXPECT_EQ(SndOpenCountForTest(), 2u);
    HandleClose(HandleOf(placed));
    HandleClose(HandleOf(layer));
    EXPECT_EQ(SndOpenCountForTest(), 0u);
    SndResetForTest();
}

TEST(SoundObjects, AStoppedOrEndedSoundCanNoLongerBeMoved) {
    SndResetForTest();
    HSound stopped = SndPlayAt(u"a", 0x801, Vec3{0, 0, 0}, 0.0f);
    HSound ended = SndPlayAt(u"b", 0x2801, Vec3{0, 0, 0}, 0.0f);
    // Shows that the sound can be moved before the stop, so the 0 below comes from the stop.
    EXPECT_EQ(SndSetPosition(stopped, Vec3{1, 1, 1}), 1u);
    // The stop has a fade of 1,000 ms and no update follows, so moving is refused from the call
    // on, not from the end of the fade.
    SndStop(stopped, 1000);
    SndEndForTest(ended);
    EXPECT_EQ(SndSetPosition(stopped, Vec3{2, 2, 2}), 0u);
    EXPECT_EQ(SndSetPosition(ended, Vec3{2, 2, 2}), 0u);
    HandleClose(HandleOf(stopped));
    HandleClose(HandleOf(ended));
    SndResetForTest();
}

TEST(SoundObjects, AOneShotPlayGivesNoHandleAndKeepsNothing) {
    SndResetForTest();
    // Both plays carry the bit 0x40 (0x41 is 0x40 with 1), which makes them one-shot; the null
    // result leaves the caller no handle to close.
    EXPECT_EQ(SndPlay(u"whisper", 0x40), nullptr);
    EXPECT_EQ(SndPlayAt(u"hit", 0x41, Vec3{0, 0, 0}, 0.0f), nullptr);
    EXPECT_EQ(SndOpenCountForTest(), 0u);
    EXPECT_EQ(SndCallCountForTest(), 2u) << "one-shot plays are recorded too";
    SndResetForTest();
}

TEST(SoundObjects, MisuseIsAFailedAssertion) {
    SndResetForTest();
    HSound sound = SndPlay(u"x", 0);
    // A volume has to lie between 0 and 1; one value is tried on each side.
    EXPECT_ASSERTS(SndSoundSetVolume(sound, 1.5f));
    EXPECT_ASSERTS(SndSoundSetVolume(sound, -0.1f));
    EXPECT_ASSERTS(SndPlay(u"x", 0x80));          // reserved for the sound system
    // SndPlayAt refuses 0x100, the bit the script tests find on panned requests.
    EXPECT_ASSERTS(SndPlayAt(u"x", 0x100, Vec3{0, 0, 0}, 0.0f));
    HandleClose(HandleOf(sound));
    // One close brings the count to 0, so the refused plays left no sound open.
    EXPECT_EQ(SndOpenCountForTest(), 0u);
    SndResetForTest();
}
