// The guild register page opened by the loopback game server's page
// message 0xc4 {kind 8, fee}: the member text and the form following the
// membership, the register button waiting for both entries and the fee,
// the registration as the server decodes message 60 and its answers.
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Controls/CtlApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/Controls/UiTypeKeys.h"
#include "VnGuildSupport.h"

namespace {

// Carried in the page message as the fee asked. The tests set the gold to it and to one less, 5000
// and 4999, to stand on both sides of the limit.
constexpr uint32_t kFee = 5000;

class VnGuildRegisterTest : public VnGuildFixture {
protected:
    void Open() { OpenPage(GamePeerRecord(0xc4).U32(kVnPageGuildRegister).U32(kFee)); }
    HFrame Form() const { return CtlViewGetContent(Child(kVnRegisterForm)); }
    HFrame Register() const { return Child(kVnRegisterBtnRegister); }
    // Two steps down from the form: the entry under its own id, then the edit box inside that
    // entry. The form itself is the content of a scroll view, not a direct child of the page.
    HFrame Edit(uint32_t entry) const { return FrGetChild(FrGetChild(Form(), entry), kUiNameChildEdit); }
    // Typed into the entry's edit, key by key.
    void Type(uint32_t entry, const char16_t *text) {
        // Emptied first, since an entry may be typed into twice in one test: "vk" and then "v3k"
        // must leave "v3k" and not "vkv3k".
        CtlEditSetText(Edit(entry), u"");
        FrSetFocus(Edit(entry));
        Frame();
        UiTypeKeys(text, [this] { Frame(); });
    }
    // Asks the form itself for an entry's text. The buffer starts as zeros and the string is cut
    // at the first zero, so chars must stay below 64 for a terminator to remain.
    std::u16string Read(uint32_t msg, uint32_t chars) {
        char16_t buffer[64] = {};
        FrSendMsg(Form(), msg, chars, buffer);
        return buffer;
    }
    // The registrations sent: {fee, name, tag} as the server decodes them.
    struct Sent60 {
        uint32_t fee;
        std::u16string name, tag;
    };
    // The tests count on each call giving just the registrations sent since the call before: one
    // after every accepted click, not a growing total.
    std::vector<Sent60> Registrations() {
        std::vector<Sent60> out;
        for (const std::vector<uint32_t> &w : Sent(60)) {
            // {code, fee, room of 32 units, room of 6} in 16-bit units.
            const auto *chars = reinterpret_cast<const char16_t *>(w.data() + 2);
            // The code and the fee take two words; each word left holds two 16-bit units, so a
            // record of 21 words has room for 38.
            const size_t room = (w.size() - 2) * 2;
            const std::u16string name(chars, std::char_traits<char16_t>::length(chars));
            const char16_t *tag = chars + kVnGuildNameChars;
            // One unit beyond both lengths, for the zero that ends a full tag.
            EXPECT_LE(size_t(kVnGuildNameChars + kVnGuildTagChars + 1), room);
            out.push_back({w[1], name, std::u16string(tag, std::char_traits<char16_t>::length(tag))});
        }
        return out;
    }
};

TEST_F(VnGuildRegisterTest, MembershipSwitchesTheModesAndJoiningClosesTheForm) {
    Join(u"Tolvaric Wardens", 3);
    Open();
    EXPECT_NE(Child(kVnRegisterMemberText), 0);
    EXPECT_EQ(Child(kVnRegisterForm), 0);
    CArray<char16_t> raw;
    // The raw text's count includes its terminating zero, hence the count - 1 in the comparison.
    CtlTextGetRawText(Child(kVnRegisterMemberText), &raw);
    EXPECT_EQ(std::u16string(raw.data, raw.count - 1),
              std::u16string(TextEncodeIdParams(1032, {{7, u"Tolvaric Wardens"}})));
    // Left while the page is open: the same page must swap its content, with no new page message
    // served.
    Leave();
    Frame();
    EXPECT_EQ(Child(kVnRegisterMemberText), 0) << "the form replaces the member text";
    ASSERT_NE(Form(), 0);
    EXPECT_FALSE(Closed());
    Join(u"Vendral Keep", 3);
    Frame();
    EXPECT_TRUE(Closed()) << "a guild joined while the form is open closes the window";
}

TEST_F(VnGuildRegisterTest, RegisterWaitsForBothEntriesAndTheFee) {
    SetGold(kFee);
    Open();
    EXPECT_FALSE(FrIsEnabled(Register()));
    Type(kVnFormName, u"vendral keep");
    EXPECT_FALSE(FrIsEnabled(Register())) << "no tag yet";
    Type(kVnFormTag, u"vk");
    EXPECT_TRUE(FrIsEnabled(Register()));
    // One short of the fee with both entries still filled, so the gold alone decides. The button
    // is read after a frame has run.
    SetGold(kFee - 1);
    Frame();
    EXPECT_FALSE(FrIsEnabled(Register())) << "the fee is not carried";
    SetGold(kFee);
    Frame();
    EXPECT_TRUE(FrIsEnabled(Register()));
    // The fee is carried and the name still stands, so just the tag can hold the button back.
    Type(kVnFormTag, u"v3k");
    EXPECT_FALSE(FrIsEnabled(Register())) << "a tag the entry refuses";
}

TEST_F(VnGuildRegisterTest, TheFormReadsAtMostTheRoomOfTheRecord) {
    Open();
    // Longer than the name's room yet within the 64 units of the buffer in Read, so the cut seen
    // is the form's. The text is set directly, not typed.
    const std::u16string longName(40, u'a');
    CtlEditSetText(Edit(kVnFormName), longName.c_str());
    CtlEditSetText(Edit(kVnFormTag), u"abcdefg");
    EXPECT_EQ(Read(kVnFormMsgName, kVnGuildNameChars).size(), size_t(kVnGuildNameChars));
    EXPECT_EQ(Read(kVnFormMsgTag, kVnGuildTagChars).size(), size_t(kVnGuildTagChars));
}

TEST_F(VnGuildRegisterTest, ARegistrationIsSentAndItsAnswersHandled) {
    SetGold(kFee);
    Open();
    Type(kVnFormName, u"vendral keep");
    Type(kVnFormTag, u"vk");
    Click(Register());
    const std::vector<Sent60> sent = Registrations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fee, kFee);
    // Compared with what the form reads back, not with the typed literals, so the test does not
    // depend on how an entry may alter typed text.
    EXPECT_EQ(sent[0].name, Read(kVnFormMsgName, kVnGuildNameChars));
    EXPECT_EQ(sent[0].tag, Read(kVnFormMsgTag, kVnGuildTagChars));
    // Two empty strings would pass the comparisons above.
    EXPECT_FALSE(sent[0].name.empty());
    EXPECT_FALSE(FrIsEnabled(Register())) << "pending";
    // The name taken: the refusal names it, and the button is free again.
    Serve(GamePeerRecord(0xc7).U32(kVnPageGuildRegister).U32(14));
    Frame();
    EXPECT_EQ(DialogText(Child(kVnRegisterDialog)),
              std::u16string(TextEncodeIdParams(1034, {{7, sent[0].name.c_str()}})));
    EXPECT_TRUE(FrIsEnabled(Register()));
    // Removed so that the dialog looked up after the next refusal is a new one under the same id.
    FrDestroy(Child(kVnRegisterDialog));
    Frame();
    Click(Register());
    ASSERT_EQ(Registrations().size(), 1u);
    // Reason 2 has a plain text, 1033, where reason 14 above has 1034 with the name filled in.
    Serve(GamePeerRecord(0xc7).U32(kVnPageGuildRegister).U32(2));
    Frame();
    EXPECT_EQ(DialogText(Child(kVnRegisterDialog)), std::u16string(TextEncodeId(1033)));
    FrDestroy(Child(kVnRegisterDialog));
    Frame();
    Click(Register());
    ASSERT_EQ(Registrations().size(), 1u);
    Serve(GamePeerRecord(0xcd).U32(kVnPageGuildRegister));
    Frame();
    EXPECT_TRUE(Closed());
}

}  // namespace
