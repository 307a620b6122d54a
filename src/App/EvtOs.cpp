// Operating-system input events: the window layer's input records become
// typed events in the normal context's posted queue, once per frame, and
// are dispatched in the same frame.
//
// Two copies of the input state exist. The translation state (keys down,
// modifiers, buttons held, mouse-look, the last position, the window size)
// is what the translation needs and changes as records are translated. The
// delivered state changes as the events are delivered to a context, so the
// queries of the modules (EvtIsKeyDown, EvtIsMouseButtonDown,
// EvtGetWindowSize) agree with the events their handlers have seen.
//
// Thread rules: the pump, the translation and the tracking run on the
// thread that runs the normal context; the queries are meant for the
// handlers on that thread. No lock.
#include <cstring>
#include <limits>

#include "App/EvtContext.h"

namespace {

struct InputState {
    // Translation state.
    CBitArray keys{64};
    uint32_t modifiers = 0;     // bit k for KeyId k, k = 0..2
    uint32_t held = 0;          // bit b for mouse button b
    uint32_t lookButtons = 0;   // buttons that started mouse-look; on while not 0
    float lastX = 0.0f;
    float lastY = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t imeValue = 0;
    uint32_t imeFlags = 0;
    // Delivered state.
    CBitArray deliveredKeys{64};
    uint32_t deliveredHeld = 0;
    int32_t deliveredWidth = 0;
    int32_t deliveredHeight = 0;
};

InputState &Input() {
    static InputState *state = new InputState;  // never destroyed: a frame may run while statics end
    return *state;
}

void SetKeyBit(CBitArray *bits, uint32_t key) {
    const uint32_t word = key / 32;
    ArraySetCount(bits, word + 1, 1);
    (*bits)[word] |= 1u << (key % 32);
}

// Clears the bit; a last word that becomes 0 takes every trailing zero word
// with it, so an empty set has no words.
void ClearKeyBit(CBitArray *bits, uint32_t key) {
    const uint32_t word = key / 32;
    if (word >= bits->Count())
        return;
    (*bits)[word] &= ~(1u << (key % 32));
    if ((*bits)[word] == 0 && word == bits->Count() - 1) {
        uint32_t count = word;
        while (count && (*bits)[count - 1] == 0)
            --count;
        ArrayTruncate(bits, count);
    }
}

bool KeyBit(const CBitArray *bits, uint32_t key) {
    const uint32_t word = key / 32;
    return word < bits->Count() && ((*bits)[word] >> (key % 32)) & 1;
}

void Post(EvtQueue *queue, uint32_t type, uint32_t size = 0, const void *data = nullptr) {
    EvtQueuePost(queue, type, size, data, 0, nullptr);
}

void PostU32(EvtQueue *queue, uint32_t type, uint32_t value) {
    Post(queue, type, sizeof value, &value);
}

void PostKey(EvtQueue *queue, uint32_t type, uint32_t key, uint32_t flags, uint32_t modifiers) {
    const EvtKeyRecord record = {key, flags, modifiers};
    Post(queue, type, sizeof record, &record);
}

void PostMouse(EvtQueue *queue, uint32_t type, uint32_t button, uint32_t flags, float x, float y, uint32_t held) {
    const EvtMouseRecord record = {button, flags, x, y, held, Input().modifiers};
    Post(queue, type, sizeof record, &record);
}

// Client pixels to window units: x from 0 at the left edge towards 1, y from
// 1 - 1/height on the top row down to 0 on the bottom row.
void ToWindowUnits(int32_t x, int32_t y, float *outX, float *outY) {
    const InputState &s = Input();
    *outX = s.width ? static_cast<float>(x) / static_cast<float>(s.width) : 0.0f;
    *outY = s.height ? 1.0f - static_cast<float>(y + 1) / static_cast<float>(s.height) : 0.0f;
}

void StorePosition(const OsInputEvent *record) {
    InputState &s = Input();
    ToWindowUnits(record->x, record->y, &s.lastX, &s.lastY);
}

void KeyDown(EvtQueue *queue, uint32_t key, uint32_t flags) {
    InputState &s = Input();
    if (key >= kKeyIdCount)
        return;
    SetKeyBit(&s.keys, key);
    if (key <= kKeyShift)
        s.modifiers |= 1u << key;
    PostKey(queue, kEvtKeyDown, key, flags, s.modifiers);
}

void KeyUp(EvtQueue *queue, uint32_t key, uint32_t flags) {
    InputState &s = Input();
    if (key >= kKeyIdCount)
        return;
    if (!KeyBit(&s.keys, key)) {
        // The system reports Print Screen on release only.
        if (key != kKeyPrintScreen)
            return;
        KeyDown(queue, key, 0);
    }
    ClearKeyBit(&s.keys, key);
    if (key <= kKeyShift)
        s.modifiers &= ~(1u << key);
    PostKey(queue, kEvtKeyUp, key, flags, s.modifiers);
}

// Every key still down is released (lowest id first), as the game will not
// see those releases once the window is inactive.
void Deactivate(EvtQueue *queue) {
    InputState &s = Input();
    for (uint32_t key = 0; key < s.keys.Count() * 32; ++key)
        if (KeyBit(&s.keys, key))
            PostKey(queue, kEvtKeyUp, key, 0, 0);
    ArrayTruncate(&s.keys, 0);
    s.modifiers = 0;
}

void EndMouseLook(EvtQueue *queue) {
    OsInputMouseLookEnd();
    Input().lookButtons = 0;
    PostU32(queue, kEvtCapture, 1);
}

void ButtonDown(EvtQueue *queue, const OsInputEvent *record) {
    InputState &s = Input();
    const uint32_t button = record->value;
    if (button >= kOsInputButtonCount || (s.held & (1u << button)))
        return;
    if (s.lookButtons == 0)
        StorePosition(record);
    else
        s.lastX = std::numeric_limits<float>::infinity();  // no position while the pointer is captured
    s.held |= 1u << button;
    PostMouse(queue, kEvtMouseDown, button, record->flags, s.lastX, s.lastY, s.held);
}

void ButtonUp(EvtQueue *queue, const OsInputEvent *record) {
    InputState &s = Input();
    const uint32_t button = record->value;
    if (button >= kOsInputButtonCount || !(s.held & (1u << button)))
        return;
    if (s.lookButtons & (1u << button)) {
        s.lookButtons &= ~(1u << button);
        if (s.lookButtons == 0)
            EndMouseLook(queue);
        else
            PostU32(queue, kEvtCapture, 1);
    } else {
        StorePosition(record);
    }
    s.held &= ~(1u << button);
    PostMouse(queue, kEvtMouseUp, button, 0, s.lastX, s.lastY, s.held);
}

void CaptureChanged(EvtQueue *queue) {
    InputState &s = Input();
    if (s.lookButtons)
        EndMouseLook(queue);
    for (uint32_t button = 0; button < kOsInputButtonCount; ++button)
        if (s.held & (1u << button))
            PostMouse(queue, kEvtMouseUp, button, 0, s.lastX, s.lastY, 0);
    s.held = 0;
}

void MouseMove(EvtQueue *queue, const OsInputEvent *record) {
    InputState &s = Input();
    if (s.lookButtons) {
        // Motion since the last re-centring.
        const float x = s.width ? static_cast<float>(record->x) / static_cast<float>(s.width) : 0.0f;
        const float y = s.height ? -static_cast<float>(record->y) / static_cast<float>(s.height) : 0.0f;
        PostMouse(queue, kEvtMouseLook, kEvtButtonMove, 0, x, y, s.held);
        return;
    }
    float x, y;
    ToWindowUnits(record->x, record->y, &x, &y);
    if (x == s.lastX && y == s.lastY)
        return;
    s.lastX = x;
    s.lastY = y;
    PostMouse(queue, kEvtMouseMove, kEvtButtonMove, 0, x, y, s.held);
}

void Wheel(EvtQueue *queue, const OsInputEvent *record) {
    InputState &s = Input();
    if (s.lookButtons)
        return;
    StorePosition(record);
    PostMouse(queue, kEvtMouseWheel, record->value, 0, s.lastX, s.lastY, s.held);
}

void PostCharacter(EvtQueue *queue, uint32_t type, const OsInputEvent *record) {
    const EvtCharRecord character = {static_cast<uint16_t>(record->value), 0, record->flags, Input().modifiers};
    Post(queue, type, sizeof character, &character);
}

// IME records come as a heap record: a head of headWords words, then
// variable data whose size is head word sizeWord (or, with two size words,
// their sum, appended to the head as one more word). The record is freed.
void PostHeapRecord(EvtQueue *queue, uint32_t type, const OsInputEvent *record, uint32_t headWords,
                    uint32_t sizeWord, bool sumOfTwo) {
    auto *heap = static_cast<uint8_t *>(record->data);
    if (!heap)
        return;
    uint32_t head[9];
    memcpy(head, heap, headWords * 4);
    uint32_t dataSize = head[sizeWord];
    uint32_t headSize = headWords * 4;
    if (sumOfTwo) {
        const uint64_t sum = static_cast<uint64_t>(head[sizeWord - 1]) + head[sizeWord];
        // The queue refuses payloads beyond its record size anyway.
        dataSize = sum > kEvtMaxPayload ? kEvtMaxPayload : static_cast<uint32_t>(sum);
        head[headWords] = dataSize;
        headSize += 4;
    }
    EvtQueuePost(queue, type, headSize, head, dataSize, heap + headWords * 4);
    MemFree(heap);
}

void PostPositionValue(EvtQueue *queue, uint32_t type, const OsInputEvent *record) {
    const EvtImeStatusRecord payload = {record->x, record->value, record->flags};
    Post(queue, type, sizeof payload, &payload);
}

}  // namespace

void EvtOsTranslate(const OsInputEvent *record, EvtQueue *queue) {
    InputState &s = Input();
    switch (record->type) {
    case kOsInputChar:
        PostCharacter(queue, kEvtChar, record);
        break;
    case kOsInputApp:
        Post(queue, kEvtDeviceError);
        break;
    case kOsInputDeviceReset:
        Post(queue, kEvtDeviceReset);
        break;
    case kOsInputCandidateChange:
        PostHeapRecord(queue, 15, record, 8, 7, false);
        break;
    case kOsInputCandidateOpen:
        PostHeapRecord(queue, 17, record, 8, 7, false);
        break;
    case kOsInputCandidateClose:
        Post(queue, 16);
        break;
    case kOsInputImeChar:
        PostCharacter(queue, 18, record);
        break;
    case kOsInputImeStatus:
        s.imeValue = record->value;
        s.imeFlags = record->flags;
        PostPositionValue(queue, 19, record);
        break;
    case kOsInputReading:
        PostHeapRecord(queue, 20, record, 4, 3, false);
        break;
    case kOsInputReadingClose:
        Post(queue, 21);
        break;
    case kOsInputSelection:
        PostPositionValue(queue, 22, record);
        break;
    case kOsInputComposition:
        PostHeapRecord(queue, 23, record, 8, 7, true);
        break;
    case kOsInputKeyDown:
        KeyDown(queue, record->value, record->flags);
        break;
    case kOsInputKeyUp:
        KeyUp(queue, record->value, record->flags);
        break;
    case kOsInputKillFocus:
        Post(queue, kEvtBlur);
        break;
    case kOsInputButtonDown:
        ButtonDown(queue, record);
        break;
    case kOsInputMouseLeave:
        Post(queue, kEvtMouseLeave);
        break;
    case kOsInputMouseMove:
        MouseMove(queue, record);
        break;
    case kOsInputButtonUp:
        ButtonUp(queue, record);
        break;
    case kOsInputCaptureChanged:
        CaptureChanged(queue);
        break;
    case kOsInputWheel:
        Wheel(queue, record);
        break;
    case kOsInputMove: {
        const int32_t position[2] = {record->x, record->y};
        Post(queue, kEvtWindowMove, sizeof position, position);
        break;
    }
    case kOsInputActivateApp:
        PostU32(queue, kEvtActivate, record->value != 0 ? 1 : 0);
        break;
    case kOsInputActivate:
        if (record->value == 0)
            Deactivate(queue);
        break;
    case kOsInputSetFocus:
        Post(queue, kEvtFocus);
        break;
    case kOsInputSize: {
        s.width = record->x;
        s.height = record->y;
        const EvtWindowSize size = {record->x, record->y};
        Post(queue, kEvtResize, sizeof size, &size);
        break;
    }
    default:  // device changes, timers
        break;
    }
}

void EvtOsPump(EvtQueue *queue) {
    int32_t quit = 0;
    while (OsInputPump(&quit) && quit == 0) {
    }
    OsInputEvent record;
    memset(&record, 0, sizeof record);
    while (OsInputGetEvent(&record))
        EvtOsTranslate(&record, queue);
    if (quit)
        Post(queue, kEvtQuit);
}

void EvtOsTrack(uint32_t type, uint32_t size, const void *payload) {
    InputState &s = Input();
    switch (type) {
    case kEvtKeyDown:
    case kEvtKeyUp: {
        EvtKeyRecord record;
        if (size < sizeof record)
            return;
        memcpy(&record, payload, sizeof record);
        if (record.key >= kKeyIdCount)
            return;
        if (type == kEvtKeyDown)
            SetKeyBit(&s.deliveredKeys, record.key);
        else
            ClearKeyBit(&s.deliveredKeys, record.key);
        break;
    }
    case kEvtMouseDown:
    case kEvtMouseMove:
    case kEvtMouseUp:
    case kEvtMouseWheel: {
        EvtMouseRecord record;
        if (size < sizeof record)
            return;
        memcpy(&record, payload, sizeof record);
        s.deliveredHeld = record.held;
        break;
    }
    case kEvtResize: {
        EvtWindowSize record;
        if (size < sizeof record)
            return;
        memcpy(&record, payload, sizeof record);
        s.deliveredWidth = record.width;
        s.deliveredHeight = record.height;
        break;
    }
    default:
        break;
    }
}

void EvtSetMouseLook(uint32_t button) {
    ASSERTMSG(PropGetContext(), "no current context");
    EvtContext *context = static_cast<EvtContext *>(PropGet(kEvtPropSlot));
    ASSERTMSG(context, "no event context");
    InputState &s = Input();
    ASSERTMSG(s.deliveredHeld != 0, "mouse-look needs a held button");
    if (button >= kOsInputButtonCount || !(s.held & (1u << button)))
        return;
    if (!OsInputMouseLookBegin())
        return;
    s.lookButtons |= 1u << button;
    PostU32(&context->queue, kEvtCapture, 0);
}

uint32_t EvtIsKeyDown(uint32_t key) {
    if (key >= kKeyIdCount) {
        ASSERTMSG(false, "no such key");
        return 0;
    }
    return KeyBit(&Input().deliveredKeys, key) ? 1 : 0;
}

uint32_t EvtIsCapsLockOn(uint32_t key) {
    if (key >= kKeyIdCount) {
        ASSERTMSG(false, "no such key");
        return 0;
    }
    return OsInputCapsLockIsOn(key);
}

uint32_t EvtIsMouseButtonDown(uint32_t button) {
    if (button >= kOsInputButtonCount) {
        ASSERTMSG(false, "no such button");
        return 0;
    }
    return (Input().deliveredHeld >> button) & 1;
}

void EvtGetWindowSize(EvtWindowSize *out) {
    ASSERT(out);
    out->width = Input().deliveredWidth;
    out->height = Input().deliveredHeight;
}

uint32_t EvtGetImeStatus() {
    return Input().imeValue;
}

uint32_t EvtGetImeLanguageKind() {
    return Input().imeFlags;
}

void EvtSetImeStatus(const EvtImeStatusRecord *record) {
    ASSERT(record);
    Input().imeValue = record->value;
    Input().imeFlags = record->flags;
}

#if VD_TEST_BUILD
void EvtOsResetForTest() {
    InputState &s = Input();
    ArrayTruncate(&s.keys, 0);
    ArrayTruncate(&s.deliveredKeys, 0);
    s.modifiers = s.held = s.lookButtons = 0;
    s.lastX = s.lastY = 0.0f;
    s.width = s.height = 0;
    s.imeValue = s.imeFlags = 0;
    s.deliveredHeld = 0;
    s.deliveredWidth = s.deliveredHeight = 0;
}
#endif
