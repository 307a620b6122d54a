// A character client context of its own for one fuzz input: the module
// registered, a fresh property context current with the character context
// in it, and the context's UI posts sent to the fuzz target's reader. The
// previous context is current again at the scope's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Base/rtl/Prop.h"
#include "Client/Char/ChCliInt.h"

class ChCliFuzzScope {
public:
    explicit ChCliFuzzScope(void (*postUi)(uint32_t code, uintptr_t data))
        : m_previous(PropGetContext()), m_prop(nullptr) {
        ChCliModuleRegister();
        m_prop = PropContextCreate(0);
        PropSetContext(m_prop);
        ChCliContext *context = ChCliGetContext();
        m_world = *context->world;
        m_world.postUi = postUi;
        context->world = &m_world;
    }
    ~ChCliFuzzScope() {
        PropSetContext(m_previous);
        PropContextDestroy(m_prop);
    }
    ChCliFuzzScope(const ChCliFuzzScope &) = delete;
    ChCliFuzzScope &operator=(const ChCliFuzzScope &) = delete;

private:
    CPropContext *m_previous;
    CPropContext *m_prop;
    ChCliWorld m_world;
};

// The fuzz input of the character client's targets, read front to back:
// bytes, little-endian words (zeros past the end), numbers, which are words
// except that a top byte of 0xA5 keeps only the bits under a mask (the low
// byte unless a target asks for more), so that the few records a target's
// opening made are met often, floats of any bits, and short names.
struct ChCliFuzzInput {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    uint32_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t value = 0;
        for (int i = 0; i < 4 && at < size; ++i)
            value |= uint32_t(data[at++]) << (8 * i);
        return value;
    }
    uint32_t Number(uint32_t mask = 0xFF) {
        const uint32_t w = Word();
        return (w >> 24) == 0xA5 ? (w & mask) : w;
    }
    float Float() {
        const uint32_t w = Word();
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    // A name of up to 31 characters: the count from the next byte, each
    // character the low half of a word.
    void Name(char16_t (&name)[32]) {
        const uint32_t n = Byte() % 32;
        uint32_t i = 0;
        for (; i < n; ++i)
            name[i] = char16_t(Word() & 0xFFFF);
        name[i] = 0;
    }
};
