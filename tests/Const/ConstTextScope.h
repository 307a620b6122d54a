// A text context for the tests of constants that build encoded strings, and
// a way to compare such a string with the one expected.
#pragma once

#include <string>

#include "Base/rtl/Prop.h"
#include "Text/TextApi.h"

class ConstTextScope {
public:
    ConstTextScope() : m_context(PropContextCreate(kPropInteractive)) { PropSetContext(m_context); }
    ~ConstTextScope() {
        TextBufferReleaseAll();
        PropSetContext(nullptr);
        PropContextDestroy(m_context);
    }
    ConstTextScope(const ConstTextScope &) = delete;
    ConstTextScope &operator=(const ConstTextScope &) = delete;

private:
    CPropContext *m_context;
};

// The words of an encoded string, for comparisons.
inline std::u16string Words(const char16_t *encoded) {
    return encoded ? std::u16string(encoded) : std::u16string(u"(null)");
}
inline std::u16string Expected(uint32_t id, TextParams params = {}) {
    return Words(TextEncodeIdParams(id, params));
}
