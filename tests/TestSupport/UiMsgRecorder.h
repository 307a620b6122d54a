// The tests' recorder of UI messages: each message as a flat row, its code
// and its record's fields in order, texts flattened to their characters and
// a 0 (kUiNullText for none). A payload lives for its post only, so the
// recorder flattens it at once, through a reader the test gives for the
// code and that receives the payload type of the code (no cast in a test).
// Codes whose payload is a value record the value; codes without data, and
// a null record, record no words; a record posted without a reader fails
// the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "App/UiMsgApi.h"

using UiWords = std::vector<uint32_t>;

inline constexpr uint32_t kUiNullText = 0xFFFFFFFFu;

// A text flattened: its characters and a 0, or kUiNullText.
inline UiWords UiText(const char16_t *text) {
    if (!text)
        return {kUiNullText};
    UiWords w;
    while (*text)
        w.push_back(*text++);
    w.push_back(0);
    return w;
}

inline uint32_t UiFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline UiWords UiJoin(std::initializer_list<UiWords> parts) {
    UiWords out;
    for (const UiWords &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct UiRow {
    uint32_t code;
    UiWords words;
    bool operator==(const UiRow &) const = default;
};
inline std::ostream &operator<<(std::ostream &out, const UiRow &row) {
    out << std::hex << "{0x" << row.code << ":";
    for (uint32_t w : row.words)
        out << " " << w;
    return out << "}" << std::dec;
}
using UiRows = std::vector<UiRow>;

// What a code's data word is, from the catalogue: nothing, the value
// itself, or the address of a record.
enum class UiPayloadKind { kNone, kValue, kRecord, kUnknown };
inline UiPayloadKind UiPayloadKindOf(uint32_t code) {
    switch (code) {
#define VD_UI_RECORDER_KIND(name, value, payload)                                   \
    case value:                                                                     \
        return std::is_same_v<payload, UiNoData> ? UiPayloadKind::kNone             \
               : std::is_pointer_v<payload>       ? UiPayloadKind::kRecord          \
                                                  : UiPayloadKind::kValue;
        VD_UI_MSG_TABLE(VD_UI_RECORDER_KIND)
#undef VD_UI_RECORDER_KIND
    default:
        return UiPayloadKind::kUnknown;
    }
}

class UiMsgRecorder {
public:
    // The reader of one code: gets the payload type of the code, returns the
    // record's fields in order.
    template <UiMsg Code, typename F>
    UiMsgRecorder &Read(F reader) {
        m_readers[Code] = [reader](uintptr_t data) { return UiWords(reader(UiArg<Code>(data))); };
        return *this;
    }
    // A code whose record is count words (32-bit, or pointer-wide kept as
    // their low 32 bits).
    template <UiMsg Code>
    UiMsgRecorder &Words(size_t count) {
        return Read<Code>([count](UiPayload<Code> words) {
            UiWords w;
            for (size_t i = 0; i < count; ++i)
                w.push_back(uint32_t(words[i]));
            return w;
        });
    }

    void Post(uint32_t code, uintptr_t data) {
        UiRows &rows = *m_into;
        const auto reader = m_readers.find(code);
        const UiPayloadKind kind = UiPayloadKindOf(code);
        if (reader != m_readers.end() && data) {
            rows.push_back({code, reader->second(data)});
            return;
        }
        switch (kind) {
        case UiPayloadKind::kNone:
            EXPECT_EQ(data, 0u) << std::hex << "UI message 0x" << code << " carries no data";
            rows.push_back({code, {}});
            return;
        case UiPayloadKind::kValue:
            rows.push_back({code, {uint32_t(data)}});
            return;
        case UiPayloadKind::kRecord:
        case UiPayloadKind::kUnknown:
            if (data)
                ADD_FAILURE() << std::hex << "UI message 0x" << code << " posted with no reader for its record";
            rows.push_back({code, {}});
            return;
        }
    }
    void PostRecord(uint32_t code, const void *record) { Post(code, reinterpret_cast<uintptr_t>(record)); }

    // Rows go to the given list (a scope's own) from now on.
    UiMsgRecorder &Into(UiRows *rows) {
        m_into = rows;
        return *this;
    }
    // The rows so far, and none after.
    UiRows Take() { return std::exchange(*m_into, {}); }
    const UiRows &Rows() const { return *m_into; }

    // The recorder that plain function seams post to, for one scope.
    class Current {
    public:
        explicit Current(UiMsgRecorder *recorder) : m_previous(std::exchange(s_current, recorder)) {}
        ~Current() { s_current = m_previous; }
        Current(const Current &) = delete;
        Current &operator=(const Current &) = delete;

    private:
        UiMsgRecorder *m_previous;
    };
    // Seams of (code, data word).
    static void PostToCurrent(uint32_t code, uintptr_t data) {
        ASSERT_NE(s_current, nullptr) << "a UI message posted outside a recorder's scope";
        s_current->Post(code, data);
    }
    static void PostRecordToCurrent(uint32_t code, const void *record) {
        PostToCurrent(code, reinterpret_cast<uintptr_t>(record));
    }

private:
    std::map<uint32_t, std::function<UiWords(uintptr_t)>> m_readers;
    UiRows m_rows;
    UiRows *m_into = &m_rows;
    static inline UiMsgRecorder *s_current = nullptr;
};
