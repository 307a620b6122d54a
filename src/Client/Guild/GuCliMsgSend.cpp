// The guild unit's send side: the client layouts 186-198, the requests with
// their local checks, and the channel registration of both tables.
#include <iterator>

#include "Base/rtl/ExeBase.h"
#include "Client/Guild/GuCliInt.h"
#include "Client/Guild/GuCliMsg.h"
#include "Client/Guild/GuCliMsgLayouts.h"

namespace {

// The last member is null because these layouts are only sent, so they have no read stub.
#define GU_SEND(code) \
    { kGuSend##code, uint32_t(std::size(kGuSend##code)), nullptr }
const MsgLayout kGuSendTable[] = {
    GU_SEND(186), GU_SEND(187), GU_SEND(188), GU_SEND(189), GU_SEND(190), GU_SEND(191), GU_SEND(192),
    GU_SEND(193), GU_SEND(194), GU_SEND(195), GU_SEND(196), GU_SEND(197), GU_SEND(198),
};
#undef GU_SEND
// The count goes to the channel registration separately from the pointer; this keeps them equal.
static_assert(std::size(kGuSendTable) == kGuMsgSendCount);

constexpr uint32_t kGuRankOfficer = 4;
constexpr uint32_t kGuRankLeader = 5;

// Bytes is worked out from the layout, so a builder call left out or added shows up here as a size
// mismatch instead of as a malformed message.
template <uint32_t Bytes>
void GuSend(const CharMsgBuilder<Bytes> &record) {
    ASSERTMSG(record.Size() == Bytes, "send record not full");
    GuCliGetContext()->world->send(record.Size(), record.Data());
}

// The local rank check: false (with the result posted under the caller's
// request id) when the own rank is below the least asked.
bool GuRankAtLeast(uint32_t least, uint32_t requestId) {
    // With rank 3 and least 4 the request stops here and the caller gets kGuCliResultRankTooLow
    // under its own id; with 4 or 5 it passes.
    if (GuCliGetContext()->ownRank >= least)
        return true;
    GuCliPost(UI_MSG_GUILD_REQUEST_RESULT, {requestId, kGuCliResultRankTooLow});
    return false;
}

// Layouts {code, int32 requestId, wstr<N name}.
template <const MsgFieldDesc *Layout>
void GuSendName(const char16_t *name, uint32_t requestId) {
    // The word count 3 is given by hand because a pointer template parameter no longer knows the
    // array's length.
    CharMsgBuilder<CharMsgFixedBytes(Layout, 3)> b(Layout[0]);
    // A null name is sent as an empty string, and the layout's own string field sets the limit, so
    // 197 gets its 256 and the name requests theirs.
    b.U32(requestId).Wstr(name ? name : u"", MsgFieldSizeOf(Layout[2]));
    GuSend(b);
}

// Writes the name before the kind, in the order of kGuSend188. The three kinds share it, each
// request having done its own rank check first.
void GuSend188(const char16_t *name, uint32_t kind, uint32_t requestId) {
    CharMsgBuilder<CharMsgFixedBytes(kGuSend188)> b(188);
    b.U32(requestId).Wstr(name ? name : u"", MsgFieldSizeOf(kGuSend188[2])).U32(kind);
    GuSend(b);
}

// Writes the kind before the name, so the string is word 3 of the layout and not word 2.
void GuSend198(const char16_t *name, uint32_t kind, uint32_t requestId) {
    CharMsgBuilder<CharMsgFixedBytes(kGuSend198)> b(198);
    b.U32(requestId).U32(kind).Wstr(name ? name : u"", MsgFieldSizeOf(kGuSend198[3]));
    GuSend(b);
}

// 189 and 190: the key and kind of the invitation in that slot.
template <const MsgFieldDesc *Layout>
void GuSendInvite(uint32_t inviteSlot, uint32_t requestId) {
    // The slot is resolved here because the server knows the invitation by key and kind, not by
    // the local slot. An empty slot is answered locally and nothing is sent.
    const GuildInviteRecord *invite = GuCliGetInvite(inviteSlot);
    if (!invite) {
        GuCliPost(UI_MSG_GUILD_REQUEST_RESULT, {requestId, kGuCliResultNoInvite});
        return;
    }
    CharMsgBuilder<CharMsgFixedBytes(Layout, 4)> b(Layout[0]);
    b.U32(requestId).Blob(invite->key.words, 16).U32(invite->kind);
    GuSend(b);
}

void GuSendId(uint32_t code, uint32_t requestId) {
    // Eight bytes: four for the code and four for the request id.
    CharMsgBuilder<8> b(code);
    b.U32(requestId);
    GuSend(b);
}

}  // namespace

const MsgLayout *GuCliMsgSendTable() {
    return kGuSendTable;
}

// A refusal is posted by GuRankAtLeast, so there is nothing to report here; the other requests
// that use it rely on the same.
void GuCliRequest186(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankLeader, requestId))
        GuSendName<kGuSend186>(name, requestId);
}

void GuCliRequest187(const char16_t *name, uint32_t requestId) {
    // Exactly 5: a rank beyond the table's top is no leader.
    if (GuCliGetContext()->ownRank != kGuRankLeader) {
        GuCliPost(UI_MSG_GUILD_REQUEST_RESULT, {requestId, kGuCliResultRankTooLow});
        return;
    }
    GuSendName<kGuSend187>(name, requestId);
}

// Kind 0 asks for the leader's rank, while kinds 1 and 2 of the same message are open from officer
// upwards.
void GuCliRequest188Kind0(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankLeader, requestId))
        GuSend188(name, 0, requestId);
}

void GuCliRequest188Kind1(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSend188(name, 1, requestId);
}

void GuCliRequest188Kind2(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSend188(name, 2, requestId);
}

// No rank check: the only local condition is that the slot still holds an invitation.
void GuCliRequest189(uint32_t inviteSlot, uint32_t requestId) {
    GuSendInvite<kGuSend189>(inviteSlot, requestId);
}

void GuCliRequest190(uint32_t inviteSlot, uint32_t requestId) {
    GuSendInvite<kGuSend190>(inviteSlot, requestId);
}

void GuCliRequest191(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSendName<kGuSend191>(name, requestId);
}

void GuCliRequest192(uint32_t value, uint32_t requestId) {
    if (!GuRankAtLeast(kGuRankLeader, requestId))
        return;
    CharMsgBuilder<CharMsgFixedBytes(kGuSend192)> b(192);
    // Keeps the low 16 bits, as the layout's field is an int16; 0x12345 would go out as 0x2345.
    b.U32(requestId).U32(value & 0xffff);
    GuSend(b);
}

void GuCliRequest193(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSendName<kGuSend193>(name, requestId);
}

// Sent whatever the own rank is, with no local check.
void GuCliRequestLeaveGuild(uint32_t requestId) {
    GuSendId(194, requestId);
}

void GuCliRequestLeaveAlliance(uint32_t requestId) {
    // The leading guild's own request ends here: nothing is sent and, unlike a failed rank check,
    // no result is posted, so a caller must not wait for one.
    if (GuCliGetContext()->ownGuildIndex == GuCliGetAllianceLeaderId())
        return;
    GuSendId(195, requestId);
}

void GuCliRequest196(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSendName<kGuSend196>(name, requestId);
}

// Reuses the name sender because 197 has the same two fields; a null or empty text is still sent,
// as an empty string.
void GuCliRequestSetAnnouncement(const char16_t *text, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSendName<kGuSend197>(text, requestId);
}

void GuCliRequest198Kind0(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSend198(name, 0, requestId);
}

void GuCliRequest198Kind2(const char16_t *name, uint32_t requestId) {
    if (GuRankAtLeast(kGuRankOfficer, requestId))
        GuSend198(name, 2, requestId);
}

void GuCliMsgRegisterChannel() {
    // The connection layer unregisters protocol 0 when it shuts down: the
    // tables go in again then, and only then.
    MsgChannel *channel = MsgChannelAcquire(kCharMsgProtocol, 0, nullptr);
    // One code is enough as a marker, since both tables go in with a single call. A null channel
    // counts as not present.
    const bool present = channel && MsgChannelRecvLayout(channel, kGuRecv119[0]);
    // Gives back the reference taken above, on both outcomes and before registering.
    if (channel)
        MsgChannelRelease(channel);
    if (!present)
        MsgChannelRegister(kCharMsgProtocol, 0, GuCliMsgSendTable(), kGuMsgSendCount, GuCliMsgRecvTable(),
                           kGuMsgRecvCount);
}
