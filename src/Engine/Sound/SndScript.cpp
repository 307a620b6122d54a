// Sound scripts: a sound file may be a chunk container whose byte code (a
// small stack machine) starts sounds and music with volume, pan, pitch, 3D
// placement, loops and envelopes, waits, chooses at random, keeps variables
// and fades volume groups and the surroundings. The code comes from the file
// cache; every scripted sound runs its own context on the instances' timer.
//
// Script code is outside input: every operand is range-tested, the stack and
// registers never leave their 32 entries, integer arithmetic wraps and random
// ranges are sized in 64 bits, so no code can fault the interpreter.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Base/files/File.h"
#include "Base/files/Riff.h"
#include "Base/os/Path.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Random.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndInt.h"
#include "Engine/Sound/SndPriv.h"

namespace {

constexpr HandleAccessKey kCodeKey = HandleKey("scod");
constexpr HandleAccessKey kContextKey = HandleKey("sctx");
constexpr uint32_t kTextChunk = 1;
constexpr uint32_t kCodeChunk = 2;
// Opcode 10, the halt. SndScriptCodeLoad puts one behind the loaded bytes, so code that runs off
// its end stops there.
constexpr uint8_t kEndOpcode = 0x0A;
constexpr uint32_t kPathChars = 260;
// Far above the length of real code, so the run loop is not entered for a halted script.
constexpr uint32_t kHalted = 0xFFFFFFFFu;
constexpr uint32_t kSlots = 32;
// The count in SndScriptRun starts at 1, so the 499th instruction of one run reaches this limit
// and halts the script. A script that loops without a wait therefore cannot hold up the thread.
constexpr uint32_t kRunLimit = 500;
constexpr uint32_t kOpcodeCount = 48;
constexpr uint32_t kEnvelopeLimit = 4096;
// The flags of the owning sound that pass on to what its script starts. The others, such as its
// loop and 3D flags, stay behind.
constexpr uint32_t kOwnerFlagsKept = kSndNoHandle | kSndLevelMeter | kSndMusicPlayToEnd | kSndRaisedPriority;
constexpr uint32_t kMusicVar = 0x9735747Cu;
// Indexed by a 3D mode of 0 to 2. The 3 that a context's mode3d starts with means "not looked up
// yet" and is no index.
constexpr uint32_t kMode3dFlags[3] = {0, kSnd3d | kSndDistanceGiven, kSnd3d | kSndMovable | kSndDistanceGiven};

}  // namespace

// One loaded script, shared by the contexts that run it. Each context adds a reference on creation
// and releases it in its destructor, so the bytes cannot go away under a running script. Nothing
// changes in here once SndScriptCodeLoad is done.
class CSndScriptCode final : public CHandleObject {
public:
    std::vector<uint8_t> code;
    std::vector<char16_t> text;
    std::vector<uint32_t> strings;  // where each string starts in the text
    char16_t folder[kPathChars + 1] = {};
};

// One running script. SndScriptRun works until the code waits or halts, then returns. Whatever
// must survive a wait, such as the program counter, the stack, the registers and a half-built play
// request, therefore lives here and not in the interpreter.
class CSndScriptContext final : public CHandleObject {
public:
    ~CSndScriptContext() override;

    CSndScriptCode *code = nullptr;
    // Built up piece by piece by the opcodes for pan, volume, pitch, loops and envelopes, then
    // used by the next play.
    SndPlayRequest request;
    // Owned handles. Tidy closes those whose sound has ended; while one is left, the script's
    // owner is kept alive.
    std::vector<HSound> sounds;
    HMusic music = nullptr;
    uint32_t envChanged = 0;
    // Stays -1 until opcode 29 sets a preset.
    int32_t envPreset = -1;
    // The flags a request starts from. Opcode 13 returns to them after its play, so a pan or loop
    // meant for one sound does not reach the next.
    uint32_t baseFlags = 0;
    // 3 until the first play that is not music asks the category, then 0 to 2.
    uint32_t mode3d = 3;
    uint32_t pc = 0;
    uint32_t depth = 0;
    int32_t stack[kSlots] = {};
    int32_t registers[kSlots] = {};
    uint32_t musicArgs[3] = {};  // handed to the adaptive-music library's start
    std::unordered_map<uint32_t, int32_t> locals;
};

namespace {

using CodeKind = THandleKind<HSndScriptCode, CSndScriptCode, kCodeKey>;
using ContextKind = THandleKind<HSndScriptContext, CSndScriptContext, kContextKey>;

// Shared by every context of the sound thread; seeded at start-up.
CRandom SndScriptRandom = {1, 1};

#if VD_TEST_BUILD
// Called with the resolved path just before the sound or music is created, so a test sees the
// request even if the creation fails.
SndScriptPlayHook g_playHook = nullptr;
#endif

// Closing a handle does not cut off a plain one-shot, which plays on unattached. Loops, held
// sounds and scripted sounds end with their handle, as ~CSoundHandle decides.
void CloseSounds(CSndScriptContext *c) {
    for (HSound sound : c->sounds)
        HandleClose(HandleOf(sound));
    c->sounds.clear();
}

void CloseMusic(CSndScriptContext *c) {
    if (c->music)
        HandleClose(HandleOf(c->music));
    c->music = nullptr;
}

void ClearEnvelopes(SndPlayRequest *request) {
    request->volumeEnvelope = SndEnvelope<int32_t>{};
    request->pitchEnvelope = SndEnvelope<float>{};
    request->panEnvelope = SndEnvelope<float>{};
}

// A uniform value of [lo, hi]; the span may be the whole 32-bit range.
int64_t RandomRange(int64_t lo, int64_t hi) {
    // The + 1 makes both ends reachable: for -5 to 5 the span is 11 and the remainder 0 to 10. In
    // 32 bits the full range would give a span of 0 and a division by zero.
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1u;
    return lo + static_cast<int64_t>(RandomNext(&SndScriptRandom) % span);
}

// Keeps the low 32 bits: 2147483647 + 1 gives -2147483648, without the undefined behaviour of a
// signed overflow.
int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// The operand stack: a push onto a full stack is dropped, a pop from an
// empty one reads entry 0, and the top of an empty stack is entry 0.
void Push(CSndScriptContext *c, int32_t v) {
    if (c->depth < kSlots)
        c->stack[c->depth++] = v;
}

int32_t Pop(CSndScriptContext *c) {
    if (c->depth == 0)
        return c->stack[0];
    return c->stack[--c->depth];
}

// Returns a reference, so a binary opcode pops its right operand and overwrites the left one in
// place. With a single entry of 5, an addition pops the 5, finds the stack empty and adds to entry
// 0: 10 is written there and the depth stays 0.
int32_t &Top(CSndScriptContext *c) {
    return c->stack[c->depth ? c->depth - 1 : 0];
}

int32_t PopInt(CSndScriptContext *c, int32_t lo, int32_t hi) {
    const int32_t v = Pop(c);
    return v < lo || v > hi ? lo : v;
}

// Scripts give fractions in hundredths, so 50 is 0.5. As in PopInt, a value out of range becomes
// lo and not the nearest bound: a pan of 150 lands at -1, not at 1.
float PopHundredths(CSndScriptContext *c, float lo, float hi) {
    const float v = static_cast<float>(Pop(c)) * 0.01f;
    return v < lo || v > hi ? lo : v;
}

// Envelope points arrive in time order: an earlier one is ignored, and the
// first point of an envelope that does not start at 0 gets a start point.
// Only a play empties the envelopes, so a script that appends without
// playing would grow them for as long as it runs: an envelope keeps at most
// kEnvelopeLimit points and ignores the rest.
template <typename V>
void AppendPoint(SndEnvelope<V> *envelope, V value, uint32_t time) {
    CArray<SndEnvelopePoint<V>> &points = envelope->points;
    // Only a time below that of the last point is turned away; an equal one is accepted, which
    // lets the value jump at one moment.
    if (points.count >= kEnvelopeLimit || (points.count && time < points.data[points.count - 1].time))
        return;
    // A first point of -600 at time 2000 is stored as -600 at 0 and -600 at 2000, so the envelope
    // holds that value up to there.
    if (!points.count && time != 0)
        ArrayPush(&points, SndEnvelopePoint<V>{value, 0});
    ArrayPush(&points, SndEnvelopePoint<V>{value, time});
    // Reached once for each filled envelope, because the test above turns away all later points. A
    // looping script cannot flood the log.
    if (points.count == kEnvelopeLimit)
        LogPrintf(2, "Sound script: an envelope reached %u points; later points are ignored", kEnvelopeLimit);
}

// Turns a string index of the script into a path. It fails for an index without a string and for a
// path that does not fit; the callers then start nothing.
bool SndScriptResolveFile(const CSndScriptContext *c, int32_t index, char16_t (&path)[kPathChars + 1]) {
    const CSndScriptCode *code = c->code;
    // The cast makes a negative index huge, so one comparison covers both ends.
    if (static_cast<uint32_t>(index) >= code->strings.size())
        return false;
    const char16_t *name = code->text.data() + code->strings[static_cast<uint32_t>(index)];
    // Comparing the count copied with the full length rejects a name that was cut short, which
    // could otherwise open a different file.
    if (!code->folder[0])
        return StrCopyCountW(path, name, kPathChars + 1) == StrLenW(name);
    return PathCombine(path, code->folder, name, kPathChars + 1);
}

void SndScriptPlayMusic(CSndScriptContext *c, int32_t index, const uint32_t (&args)[3]) {
    char16_t path[kPathChars + 1];
    if (!SndScriptResolveFile(c, index, path))
        return;
    SndPlayRequest &r = c->request;
    // The low four bits end up as 3, the group by which SndScriptPlaySound recognises music.
    r.flags = (r.flags & ~0xCu) | 3u;
    std::copy(std::begin(args), std::end(args), c->musicArgs);
    std::copy(std::begin(args), std::end(args), ArtistryGetStartBlock().word + 3);
    // The path has resolved by now, so a bad index leaves the current music alone. A context holds
    // one music at a time.
    CloseMusic(c);
#if VD_TEST_BUILD
    if (g_playHook)
        g_playHook(true, path, r, c->musicArgs);
#endif
    c->music = SndMusicCreate(path, r);
}

// Starts the sound that the request describes, or passes it on when its group is music. When
// nothing can be started, no handle is added and the script simply goes on.
void SndScriptPlaySound(CSndScriptContext *c, int32_t index) {
    SndPlayRequest &r = c->request;
    if ((r.flags & kSndGroupMask) == 3) {
        r.flags |= kSndMusicNoLibrary;
        SndScriptPlayMusic(c, index, {0, 0, 0});
        return;
    }
    if (c->mode3d == 3) {
        // A 3D mode beyond the three known counts as 2D.
        const uint32_t mode = SndCategoryLookup(r.categoryId)->mode3d;
        c->mode3d = mode < 3 ? mode : 0;
        r.flags |= kMode3dFlags[c->mode3d];
    }
    char16_t path[kPathChars + 1];
    if (!SndScriptResolveFile(c, index, path))
        return;
#if VD_TEST_BUILD
    if (g_playHook)
        g_playHook(false, path, r, nullptr);
#endif
    // With sound switched off SndCreate still returns a handle. It has no instance, and the next
    // Tidy drops it.
    if (HSound sound = SndCreate(path, r))
        c->sounds.push_back(sound);
}

void SndScriptVarSet(CSndScriptContext *c, uint32_t id, int32_t value) {
    c->locals[id] = value;
}

bool SndScriptVarGet(const CSndScriptContext *c, uint32_t id, int32_t *value) {
    const auto found = c->locals.find(id);
    *value = found != c->locals.end() ? found->second : 0;
    return found != c->locals.end();
}

// Drops the handles whose sound or music has ended.
void Tidy(CSndScriptContext *c) {
    // The index is not raised after a removal: the last handle has moved into the freed place and
    // has yet to be tested.
    for (size_t i = 0; i < c->sounds.size();) {
        if (SndIsAttached(c->sounds[i])) {
            ++i;
            continue;
        }
        HandleClose(HandleOf(c->sounds[i]));
        c->sounds[i] = c->sounds.back();
        c->sounds.pop_back();
    }
    if (c->music && !SndMusicIsAttached(c->music))
        CloseMusic(c);
}

bool Holds(const CSndScriptContext *c) {
    return !c->sounds.empty() || c->music;
}

// The bytes of each opcode with its operand.
uint32_t InstructionSize(uint8_t op) {
    // Opcodes 0 and 1 carry a register number, 2 a 32-bit constant and 7 to 9 a 16-bit jump
    // target. A new opcode with an operand needs its size here, or its operand bytes would run as
    // opcodes.
    if (op <= 1)
        return 2;
    if (op == 2)
        return 5;
    if (op >= 7 && op <= 9)
        return 3;
    return 1;
}

}  // namespace

CSndScriptContext::~CSndScriptContext() {
    CloseSounds(this);
    CloseMusic(this);
    if (code)
        code->Release();
}

// ---------------------------------------------------------------------------
// Code and contexts
// ---------------------------------------------------------------------------
HSndScriptCode SndScriptCodeLoad(const char16_t *name, HRiff riff) {
    // Copies text and byte code out of the container, which stays open for the caller. Without a
    // code chunk the code is empty, and a run finds nothing to do and reports the end.
    CSndScriptCode *code = new CSndScriptCode;
    uint32_t size = 0;
    if (const void *text = RiffGetChunk(riff, kTextChunk, &size)) {
        // A chunk of fewer than two bytes holds no character (and an empty
        // vector's storage may be null, which memcpy never takes).
        code->text.resize(size / 2);
        if (!code->text.empty())
            memcpy(code->text.data(), text, code->text.size() * 2);
        RiffReleaseChunk(riff, kTextChunk);
    }
    // Each string starts where the one before ended; the appended NUL ends
    // the last one.
    const uint32_t units = static_cast<uint32_t>(code->text.size());
    code->text.push_back(0);
    // For the units a, b, NUL, c the strings start at 0 and 3, and the appended NUL stops the
    // inner loop behind c. A text that already ends in a NUL gains no empty string, as at has
    // reached units by then.
    for (uint32_t at = 0; at < units;) {
        code->strings.push_back(at);
        while (code->text[at])
            ++at;
        ++at;
    }
    if (const void *bytes = RiffGetChunk(riff, kCodeChunk, &size)) {
        code->code.assign(static_cast<const uint8_t *>(bytes), static_cast<const uint8_t *>(bytes) + size);
        code->code.push_back(kEndOpcode);
        RiffReleaseChunk(riff, kCodeChunk);
    }
    // A name that stands for a file id has no folder. Names in the script's text are then used as
    // they are.
    if (!FileIdFromName(name) && !PathGetDir(code->folder, name, kPathChars + 1))
        code->folder[0] = 0;
    return CodeKind::Create(code, "HSndScriptCode");
}

HSndScriptContext SndScriptContextCreate(HSndScriptCode codeHandle, const Vec3 &position, float distance,
                                         uint32_t ownerFlags) {
    CSndScriptCode *code = CodeKind::Get(codeHandle);
    ASSERT(code);
    CSndScriptContext *c = new CSndScriptContext;
    code->AddRef();
    c->code = code;
    c->baseFlags = c->request.flags = (ownerFlags & kOwnerFlagsKept) | 1u;
    c->request.position = position;
    c->request.distance = distance;
    return ContextKind::Create(c, "HSndScriptContext");
}

void SndScriptStop(HSndScriptContext context, uint32_t fadeMs) {
    CSndScriptContext *c = ContextKind::Get(context);
    c->pc = kHalted;
    for (HSound sound : c->sounds) {
        // Stop before close. Closing first would let a one-shot play on unattached, or end a loop
        // without its fade.
        SndStop(sound, fadeMs);
        HandleClose(HandleOf(sound));
    }
    c->sounds.clear();
    CloseMusic(c);
}

// Starts over at byte 0 with the stack and registers cleared. The locals, the environment preset
// and the play request built so far are kept.
void SndScriptRestart(HSndScriptContext context) {
    CSndScriptContext *c = ContextKind::Get(context);
    CloseSounds(c);
    CloseMusic(c);
    c->pc = 0;
    c->depth = 0;
    std::fill(std::begin(c->stack), std::end(c->stack), 0);
    std::fill(std::begin(c->registers), std::end(c->registers), 0);
}

void SndScriptSetPosition(HSndScriptContext context, const Vec3 &position) {
    CSndScriptContext *c = ContextKind::Get(context);
    c->request.position = position;
    for (HSound sound : c->sounds)
        SndSetPosition(sound, position);
}

void SndScriptSetVolume(HSndScriptContext context, float level) {
    CSndScriptContext *c = ContextKind::Get(context);
    for (HSound sound : c->sounds)
        SndSetInstanceVolume(sound, level);
    if (c->music)
        SndMusicSetInstanceVolume(c->music, level);
}

// The first sound with a level other than 0 speaks for the whole script; its music is not asked.
float SndScriptGetLevel(HSndScriptContext context) {
    for (HSound sound : ContextKind::Get(context)->sounds)
        if (const float level = SndGetLevel(sound))
            return level;
    return 0.0f;
}

void SndScriptSetVar(HSndScriptContext context, uint32_t id, int32_t value) {
    SndScriptVarSet(ContextKind::Get(context), id, value);
}

// Reads and clears the mark that opcode 29 sets, so a change is reported once.
bool SndScriptTakeEnvChanged(HSndScriptContext context) {
    CSndScriptContext *c = ContextKind::Get(context);
    const bool changed = c->envChanged != 0;
    c->envChanged = 0;
    return changed;
}

int32_t SndScriptGetEnvPreset(HSndScriptContext context) {
    return ContextKind::Get(context)->envPreset;
}

void SndScriptSeed(uint32_t seed) {
    RandomSeed(&SndScriptRandom, seed);
}

// ---------------------------------------------------------------------------
// The interpreter
// ---------------------------------------------------------------------------
uint32_t SndScriptRun(HSndScriptContext context) {
    // Returns the milliseconds until the next run, or 0 when the script is over and nothing it
    // started is left. The caller, SndInstancesRunScripts, then deletes the owner.
    CSndScriptContext *c = ContextKind::Get(context);
    // Done first, so that opcode 27 and the final result do not count sounds that have already
    // ended.
    Tidy(c);
    const std::vector<uint8_t> &code = c->code->code;
    const uint64_t length = code.size();
    SndPlayRequest &r = c->request;
    for (uint32_t count = 1; c->pc < length;) {
        const uint32_t pc = c->pc;
        const uint8_t op = code[pc];
        const uint32_t size = InstructionSize(op);
        // An unknown opcode, or an operand that the end of the code cuts off, halts the script
        // before any operand byte is read.
        if (op >= kOpcodeCount || uint64_t(pc) + size > length) {
            c->pc = kHalted;
            break;
        }
        const uint8_t *operand = code.data() + pc + 1;
        uint32_t next = pc + size;
        switch (op) {
        case 0:
            Push(c, c->registers[operand[0] < kSlots ? operand[0] : 0]);
            break;
        case 1:
            c->registers[operand[0] < kSlots ? operand[0] : 0] = Top(c);
            break;
        case 2: {
            int32_t v;
            // The constant may lie at an unaligned address, so it is copied out and not read
            // through a pointer.
            memcpy(&v, operand, 4);
            Push(c, v);
            break;
        }
        case 3:
            Pop(c);
            break;
        case 4: {
            const int32_t a = Pop(c);
            Top(c) = Wrap(int64_t(Top(c)) + a);
            break;
        }
        case 5: {
            const int32_t a = Pop(c);
            // The left operand was pushed first: push 7, push 2, subtract leaves 5. Opcode 6
            // compares in the same order.
            Top(c) = Wrap(int64_t(Top(c)) - a);
            break;
        }
        case 6: {
            const int32_t a = Pop(c);
            Top(c) = Top(c) < a ? 1 : 0;
            break;
        }
        case 7:
        case 8:
        case 9: {
            // An absolute byte offset, low byte first: 0x34, 0x12 is 0x1234. A target past the end
            // needs no test, because the loop condition ends the run there.
            const uint32_t target = operand[0] | (uint32_t(operand[1]) << 8);
            // 7 jumps on a popped 0 and 8 on any other value. 9 jumps regardless and pops nothing,
            // as the || stops before the pop.
            const bool jump = op == 9 || ((Pop(c) == 0) == (op == 7));
            if (jump)
                next = target;
            break;
        }
        case 10:
            next = kHalted;
            break;
        case 11: {
            // Moved on before returning, so the next run continues behind the wait.
            c->pc = next;
            const int32_t ms = Pop(c);
            // A wait outside 1 to 300000 halts the script. Returning 1 brings one more call soon,
            // which then decides by what is still playing.
            if (ms < 1 || ms > 300000) {
                c->pc = kHalted;
                return 1;
            }
            return static_cast<uint32_t>(ms);
        }
        case 12: {
            const int32_t a = Pop(c), b = Pop(c);
            Push(c, static_cast<int32_t>(RandomRange(std::min(a, b), std::max(a, b))));
            break;
        }
        case 13:
            SndScriptPlaySound(c, Pop(c));
            r.flags = c->baseFlags;
            ClearEnvelopes(&r);
            break;
        case 14:
            r.pan = PopHundredths(c, -1.0f, 1.0f);
            r.flags |= kSndPanGiven;
            break;
        case 15:
            r.volumeOffset = SndVolumeToMb(PopHundredths(c, 0.0f, 1.0f));
            r.flags |= kSndVolumeOffsetGiven;
            break;
        case 16:
            r.pitch = PopHundredths(c, 0.2f, 2.0f);
            r.flags |= kSndPitchGiven;
            break;
        case 17: {
            const int32_t a = Pop(c);
            // A pan that is already set wins over 3D placement; SndCreate follows the same rule.
            if ((a == 1 || a == 2) && !(r.flags & kSndPanGiven))
                r.flags |= kMode3dFlags[a];
            break;
        }
        case 18:
            // The value has no effect but must still leave the stack, or the opcodes that follow
            // would read the wrong entries.
            PopInt(c, 0, 4);
            break;
        case 19: {
            const int32_t a = Pop(c);
            r.playTimeMs = static_cast<uint32_t>(a);
            // A time other than 0 loops for that long. 0 asks for an endless loop, which is set
            // only if the owner's flags lack kSndNoHandle.
            if (a != 0)
                r.flags |= kSndTimedLoop;
            else if (!(c->baseFlags & kSndNoHandle))
                r.flags |= kSndLoop;
            break;
        }
        case 20: {
            r.flags |= kSndVolumeEnvelope | kSndVolumeOffsetGiven;
            // The value lies on top and the time below it, so the two pops are separate statements
            // in a fixed order.
            const int32_t v = PopInt(c, -10000, 0);
            AppendPoint(&r.volumeEnvelope, v, static_cast<uint32_t>(Pop(c)));
            break;
        }
        case 21: {
            r.flags |= kSndPanEnvelope | kSndPanGiven;
            const float v = PopHundredths(c, -1.0f, 1.0f);
            AppendPoint(&r.panEnvelope, v, static_cast<uint32_t>(Pop(c)));
            break;
        }
        case 22: {
            r.flags |= kSndPitchEnvelope | kSndPitchGiven;
            const float v = PopHundredths(c, 0.2f, 2.0f);
            AppendPoint(&r.pitchEnvelope, v, static_cast<uint32_t>(Pop(c)));
            break;
        }
        case 23:
            r.volumeOffset = PopInt(c, -10000, 0);
            r.flags |= kSndVolumeOffsetGiven;
            break;
        case 24: {
            r.flags = (r.flags & ~kSndGroupMask) | kSndCategoryGiven;
            r.categoryId = static_cast<uint32_t>(Pop(c));
            r.flags |= SndCategoryLookup(r.categoryId)->soundType;
            break;
        }
        case 25:
            Push(c, static_cast<int32_t>(SndGetMusicKind()));
            break;
        case 26: {
            const int32_t index = Pop(c);
            uint32_t args[3];
            for (uint32_t &arg : args)
                arg = static_cast<uint32_t>(Pop(c));
            SndScriptPlayMusic(c, index, args);
            break;
        }
        case 27:
            if (Holds(c)) {
                // Stays on this instruction and looks again in 500 ms. An endless loop that the
                // script started keeps it waiting here until that sound is stopped.
                c->pc = pc;
                return 500;
            }
            break;
        case 28: {
            const int32_t a = Pop(c);
            Top(c) = Top(c) == a ? 1 : 0;
            break;
        }
        case 29:
            c->envPreset = Pop(c);
            c->envChanged = 1;
            break;
        case 30:
            Push(c, c->music && SndMusicIsAttached(c->music) ? 1 : 0);
            break;
        case 31:
            SndMusicStopAll();
            break;
        case 32:
            SndSetMusicContext(static_cast<uint32_t>(Pop(c)), 0);
            break;
        case 33:
            Push(c, static_cast<int32_t>(r.flags & kSndRaisedPriority));
            break;
        case 34:
            Push(c, SndGetGlobalVar(kMusicVar));
            break;
        case 35: {
            const int32_t a = Pop(c);
            // Pushes the bit in its place, not 1: for bit 3 and a variable of 12 the result is 8.
            // The mask keeps the shift below 32.
            Push(c, static_cast<int32_t>((1u << (a & 31)) & static_cast<uint32_t>(SndGetGlobalVar(kMusicVar))));
            break;
        }
        case 36:
            r.flags |= kSndLevelMeter;
            break;
        case 37:
            SndInvokeCallback(static_cast<uint32_t>(Pop(c)));
            break;
        case 38:
            SndMusicStop(static_cast<uint32_t>(Pop(c)));
            break;
        case 39: {
            const int64_t a = Pop(c), b = Pop(c), other = Pop(c);
            const int64_t lo = std::min(a, b), hi = std::max(a, b);
            int64_t v = RandomRange(lo, hi);
            // A hit on the unwanted value steps on by at least 1 and wraps past hi. In 1 to 4 with
            // other = 4, a step of 1 gives 5, then 5 + 1 - 4 - 1 = 1. The step is shorter than a
            // full turn, so other cannot come back, except when lo equals hi and there is no
            // second value.
            if (v == other) {
                v += RandomRange(1, std::max<int64_t>(hi - lo - 1, 1));
                if (v > hi)
                    v += lo - hi - 1;
            }
            Push(c, static_cast<int32_t>(v));
            break;
        }
        case 40: {
            const int32_t a = Pop(c);
            Top(c) = Top(c) != a ? 1 : 0;
            break;
        }
        case 41: {
            // Group and level are script data: a group the system lacks
            // fades nothing, a level beyond full or silence is held there.
            const int32_t group = Pop(c), level = Pop(c);
            // All three values are popped before the test, so an unknown group leaves the stack
            // just as a known one does.
            const uint32_t ms = static_cast<uint32_t>(Pop(c));
            if (group >= 0 && group < int32_t(kSndGroupCount))
                SndFadeVolume(static_cast<uint32_t>(group), ms, static_cast<float>(std::clamp(level, 0, 100)) * 0.01f);
            break;
        }
        case 42: {
            const int32_t level = Pop(c);
            const uint32_t ms = static_cast<uint32_t>(Pop(c));
            SndEnvFadeLevel(ms, static_cast<float>(level) * 0.01f);
            break;
        }
        case 43:
            r.distance = static_cast<float>(Pop(c)) * 12.0f;
            break;
        case 44: {
            // Popped in a statement of its own, because C++ does not fix the order in which the
            // arguments of a call are evaluated.
            const uint32_t id = static_cast<uint32_t>(Pop(c));
            SndScriptVarSet(c, id, Pop(c));
            break;
        }
        case 45: {
            int32_t value = 0;
            SndScriptVarGet(c, static_cast<uint32_t>(Pop(c)), &value);
            Push(c, value);
            break;
        }
        case 46: {
            const uint32_t id = static_cast<uint32_t>(Pop(c));
            SndSetGlobalVar(id, Pop(c));
            break;
        }
        case 47:
            Push(c, SndGetGlobalVar(static_cast<uint32_t>(Pop(c))));
            break;
        default:
            break;
        }
        c->pc = next;
        if (++count == kRunLimit) {
            c->pc = kHalted;
            break;
        }
    }
    // While something still plays, a finished script is asked again every 100 ms. Returning 0 too
    // early would have the owner deleted, and its loops would end with it.
    return Holds(c) ? 100 : 0;
}

#if VD_TEST_BUILD
void SndScriptSetPlayHookForTest(SndScriptPlayHook hook) {
    g_playHook = hook;
}

SndScriptStateForTest SndScriptStateOfForTest(HSndScriptContext context) {
    const CSndScriptContext *c = ContextKind::Get(context);
    SndScriptStateForTest state;
    state.pc = c->pc;
    state.depth = c->depth;
    std::copy(std::begin(c->stack), std::end(c->stack), state.stack);
    std::copy(std::begin(c->registers), std::end(c->registers), state.registers);
    // Points into the context, so the state is good only as long as the context lives.
    state.request = &c->request;
    state.sounds = static_cast<uint32_t>(c->sounds.size());
    state.hasMusic = c->music != nullptr;
    state.envPreset = c->envPreset;
    state.mode3d = c->mode3d;
    state.locals = static_cast<uint32_t>(c->locals.size());
    std::copy(std::begin(c->musicArgs), std::end(c->musicArgs), state.musicArgs);
    return state;
}

int32_t SndScriptLocalForTest(HSndScriptContext context, uint32_t id) {
    int32_t value = 0;
    SndScriptVarGet(ContextKind::Get(context), id, &value);
    return value;
}
#endif
