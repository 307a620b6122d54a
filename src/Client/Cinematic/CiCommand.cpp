// The command descriptor table: which operands each opcode carries, in wire
// order, with each one's encoding and destination slot.
#include "Base/rtl/ExeBase.h"
#include "Client/Cinematic/CiCliScript.h"

namespace {

// The common head: opcode, group (only with a non-zero header byte), scene,
// time in milliseconds.
#define CI_HEAD                                                                               \
    {kCiDestOpcode, kCiWireByte}, {kCiDestGroup, kCiWireByte}, {kCiDestScene, kCiWireByte}, { \
        kCiDestTime, kCiWireLong2                                                             \
    }
// Each operand list below finishes with this entry, so a list's end is marked in the data itself
// and a new list must close with it too.
#define CI_END \
    { kCiDestEnd, 0 }

constexpr CiCommandOperand kCiOpHold[] = {CI_HEAD, {kCiDestA, kCiWireLong}, CI_END};
// This list and the next spell out the opcode instead of using CI_HEAD: point commands carry no
// group, scene or time, so the byte for slot A comes straight after the opcode.
constexpr CiCommandOperand kCiOpPoint[] = {{kCiDestOpcode, kCiWireByte}, {kCiDestA, kCiWireByte},
                                           {kCiDestBFloat, kCiWireLong}, {kCiDestCFloat, kCiWireLong},
                                           {kCiDestDFloat, kCiWireLong}, CI_END};
constexpr CiCommandOperand kCiOpGroundPoint[] = {{kCiDestOpcode, kCiWireByte},
                                                 {kCiDestA, kCiWireByte},
                                                 {kCiDestBFloat, kCiWireLong},
                                                 {kCiDestCFloat, kCiWireLong},
                                                 CI_END};
// Lists named after an operand shape are shared. Opcodes 10, 11, 82 and 85 all point here, so an
// edit changes how all four are read; give an opcode its own list if only that one changes.
constexpr CiCommandOperand kCiOpAWord[] = {CI_HEAD, {kCiDestA, kCiWireWord}, CI_END};
constexpr CiCommandOperand kCiOpAByte[] = {CI_HEAD, {kCiDestA, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpALong[] = {CI_HEAD, {kCiDestA, kCiWireLong}, CI_END};
constexpr CiCommandOperand kCiOpOverlayColor[] = {CI_HEAD, {kCiDestA, kCiWireWord}, {kCiDestB, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpGroupFade[] = {
    CI_HEAD, {kCiDestA, kCiWireByte}, {kCiDestB, kCiWireByte}, {kCiDestC, kCiWireWord}, CI_END};
constexpr CiCommandOperand kCiOpSound[] = {CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireByte}, CI_END};
// Slot B is a long here but a byte in kCiOpSound, whose byte moves to slot C in this form. Code
// that uses the slots must therefore know the opcode before it interprets B.
constexpr CiCommandOperand kCiOpSoundAt[] = {
    CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireLong}, {kCiDestC, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpEnvFade[] = {
    CI_HEAD, {kCiDestA, kCiWireWord}, {kCiDestB, kCiWireWord}, {kCiDestC, kCiWireWord}, CI_END};
constexpr CiCommandOperand kCiOpEffectA[] = {CI_HEAD, {kCiDestA, kCiWireByte}, {kCiDestB, kCiWireLong}, CI_END};
constexpr CiCommandOperand kCiOpEffectB[] = {
    CI_HEAD, {kCiDestA, kCiWireByte}, {kCiDestB, kCiWireByte}, {kCiDestC, kCiWireLong}, CI_END};
// The second column is what is read from the wire, the first is the slot and the form it is stored
// in, so A and B both read a word yet are stored differently.
constexpr CiCommandOperand kCiOpOrbit[] = {CI_HEAD,
                                           {kCiDestAFloat, kCiWireWord},
                                           {kCiDestBAngle16, kCiWireWord},
                                           {kCiDestCAngle8, kCiWireByte},
                                           {kCiDestD, kCiWireByte},
                                           CI_END};
// Only D follows the head, in the same slot kCiOpOrbit uses for its last byte. A, B and C get
// nothing from the wire for this opcode.
constexpr CiCommandOperand kCiOpOrbitStart[] = {CI_HEAD, {kCiDestD, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpFov[] = {CI_HEAD, {kCiDestAAngle8, kCiWireByte}, {kCiDestB, kCiWireByte}, CI_END};
// The one operand goes to slot B, not A, so that it sits where kCiOpFov puts its second byte.
constexpr CiCommandOperand kCiOpFovStart[] = {CI_HEAD, {kCiDestB, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpNone[] = {CI_HEAD, CI_END};
constexpr CiCommandOperand kCiOpLook[] = {CI_HEAD, {kCiDestA2, kCiWireByte}, {kCiDestB3, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpLookRelative[] = {
    CI_HEAD, {kCiDestA2, kCiWireByte}, {kCiDestB3, kCiWireByte}, {kCiDestC2, kCiWireByte}, CI_END};
// This list and kCiOpLookLock each carry one half of kCiOpLook, and each half keeps the
// destination it has there.
constexpr CiCommandOperand kCiOpLookStart[] = {CI_HEAD, {kCiDestB3, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpLookLock[] = {CI_HEAD, {kCiDestA2, kCiWireByte}, CI_END};
// B2 takes a byte here and a string in kCiOpSay, so a destination does not settle the wire
// encoding; both columns of an entry must be kept right.
constexpr CiCommandOperand kCiOpSubtitle[] = {CI_HEAD, {kCiDestA3, kCiWireString}, {kCiDestB2, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpOpacity[] = {
    CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireByte}, {kCiDestC, kCiWireWord}, CI_END};
constexpr CiCommandOperand kCiOpSay[] = {CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB2, kCiWireString}, CI_END};
constexpr CiCommandOperand kCiOpSayEcho[] = {
    CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB2, kCiWireString}, {kCiDestC2, kCiWireString}, CI_END};
constexpr CiCommandOperand kCiOpActorByte[] = {CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpActorLong[] = {CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireLong}, CI_END};
constexpr CiCommandOperand kCiOpActorOffset[] = {
    CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireLong}, {kCiDestC, kCiWireLong}, CI_END};
constexpr CiCommandOperand kCiOpActorWeight[] = {
    CI_HEAD, {kCiDestA, kCiWireLong}, {kCiDestB, kCiWireLong}, {kCiDestC, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpTitle[] = {
    CI_HEAD, {kCiDestA3, kCiWireString}, {kCiDestB2, kCiWireString}, {kCiDestC, kCiWireWord}, CI_END};
constexpr CiCommandOperand kCiOpBytePair[] = {CI_HEAD, {kCiDestA, kCiWireByte}, {kCiDestB, kCiWireByte}, CI_END};
constexpr CiCommandOperand kCiOpByteTriple[] = {
    CI_HEAD, {kCiDestA, kCiWireByte}, {kCiDestB, kCiWireByte}, {kCiDestC, kCiWireByte}, CI_END};

#undef CI_HEAD
#undef CI_END

// Pairs an opcode with its list so that the rows can skip unused numbers; the lookup table is
// filled from these pairs.
struct CiCommandRow {
    uint8_t opcode;
    CiCommandDescriptor descriptor;
};
// Order does not matter and gaps are allowed, such as 2 to 7 or 35 and 36, because each row is
// placed by its opcode. If an opcode were listed twice, the later row would silently win.
constexpr CiCommandRow kCiCommandRows[] = {
    {1, kCiOpHold},          {8, kCiOpPoint},         {9, kCiOpGroundPoint},  {10, kCiOpAWord},
    {11, kCiOpAWord},        {12, kCiOpOverlayColor}, {13, kCiOpGroupFade},   {14, kCiOpSound},
    {15, kCiOpSoundAt},      {16, kCiOpSound},        {17, kCiOpSoundAt},     {18, kCiOpSound},
    {19, kCiOpSoundAt},      {20, kCiOpEnvFade},      {21, kCiOpEffectA},     {22, kCiOpEffectB},
    {23, kCiOpOrbit},        {24, kCiOpOrbitStart},   {25, kCiOpFov},         {26, kCiOpFovStart},
    {27, kCiOpALong},        {28, kCiOpNone},         {29, kCiOpLook},        {30, kCiOpLook},
    {31, kCiOpLookRelative}, {32, kCiOpLookStart},    {33, kCiOpLookLock},    {34, kCiOpSubtitle},
    {37, kCiOpOpacity},      {40, kCiOpSay},          {41, kCiOpSayEcho},     {44, kCiOpActorByte},
    {50, kCiOpActorLong},    {51, kCiOpActorLong},    {52, kCiOpActorOffset}, {53, kCiOpActorOffset},
    {54, kCiOpALong},        {55, kCiOpActorLong},    {56, kCiOpActorLong},   {57, kCiOpActorWeight},
    {58, kCiOpActorLong},    {76, kCiOpTitle},        {82, kCiOpAWord},       {83, kCiOpAByte},
    {84, kCiOpBytePair},     {85, kCiOpAWord},        {86, kCiOpByteTriple},  {89, kCiOpAByte},
    {90, kCiOpAByte},
};
// Catches a row lost or added by accident; a deliberate change must update the 49. It does not
// notice a wrong or repeated opcode.
static_assert(sizeof kCiCommandRows / sizeof kCiCommandRows[0] == 49);

struct CiCommandTable {
    // Value-initialised, so an opcode without a row keeps a default descriptor.
    CiCommandDescriptor entries[kCiCommandCount] = {};
    CiCommandTable() {
        // The index is not checked here. The highest opcode listed is 90, so kCiCommandCount must
        // be at least 91, and a higher opcode needs the count raised with it.
        for (const CiCommandRow &row : kCiCommandRows)
            entries[row.opcode] = row.descriptor;
    }
};

const CiCommandTable &CiTable() {
    // Built on the first call and shared afterwards, so the table does not depend on the order in
    // which global objects are constructed.
    static const CiCommandTable table;
    return table;
}

}  // namespace

// Only forces the table to be built now instead of at the first lookup. Repeated calls change
// nothing, and CiCommandGet also works without it.
void CiCommandTableInit() {
    CiTable();
}

// Returns a copy of the descriptor. An opcode in range but without a row, such as 35, passes the
// assertion and yields the default descriptor, which the caller has to tell from a real one.
CiCommandDescriptor CiCommandGet(uint32_t opcode) {
    ASSERTMSG(opcode < kCiCommandCount, "CiCommand.cpp");
    return CiTable().entries[opcode];
}
