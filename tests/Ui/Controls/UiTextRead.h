// An encoded text read back as its pieces, for tests that check what a
// control was given without the language files: "id", "id(p,p)" with
// numbers, literals and nested lists "[...]", and "'literal'" runs, joined
// by blanks.
#pragma once

#include <string>

#include "Text/TextApi.h"

// One element list from s on, up to its TERM_FINAL or TERM_INTERMEDIATE
// (left unread).
inline std::string UiTextReadList(const char16_t *&s) {
    std::string out;
    auto value = [&s] {
        uint32_t v = 0;
        for (;;) {
            const uint32_t w = *s++;
            v = v * WORD_VALUE_RANGE + ((w & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
            if (!(w & WORD_BIT_MORE))
                return v;
        }
    };
    auto chars = [&s] {
        std::string text;
        while (*s != TERM_INTERMEDIATE)
            text += char(*s++);
        ++s;
        return text;
    };
    while (*s != TERM_FINAL && *s != TERM_INTERMEDIATE) {
        if (!out.empty())
            out += ' ';
        if (*s == CONCAT_LITERAL) {
            ++s;
            out += "'" + chars() + "'";
            continue;
        }
        if (*s == CONCAT_ENCODED)
            ++s;
        out += std::to_string(value());
        std::string params;
        while (*s >= WORD_VALUE_BASE + 1 && *s <= WORD_VALUE_BASE + kTextParamLast) {
            const uint32_t code = *s++ - WORD_VALUE_BASE;
            params += params.empty() ? "(" : ",";
            if (code >= kTextParamFirstLiteral && code < kTextParamFirstNested) {
                params += chars();
            } else if (code >= kTextParamFirstNested && code < kTextParamFirstReference) {
                params += "[" + UiTextReadList(s) + "]";
                ++s;  // the nested list's TERM_INTERMEDIATE
            } else {
                params += std::to_string(value());
            }
        }
        if (!params.empty())
            out += params + ")";
    }
    return out;
}

inline std::string UiTextRead(const char16_t *text) {
    return UiTextReadList(text);
}
