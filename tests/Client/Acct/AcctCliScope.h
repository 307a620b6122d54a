// An account client context, current for one scope, on an event clock the
// test advances, with every UI message it posts recorded (its data copied
// while the broadcast lasts).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctCliInt.h"

struct AcctUiMsg {
    uint32_t code;
    std::vector<uint64_t> words;  // the data block's words (pointer-sized for the PvP item message)
    std::u16string text;          // the account text; the PvP item's text

    bool operator==(const AcctUiMsg &) const = default;
};

inline void PrintTo(const AcctUiMsg &m, std::ostream *os) {
    *os << std::hex << "{0x" << m.code << std::dec;
    for (uint64_t w : m.words)
        *os << " " << w;
    if (!m.text.empty()) {
        *os << " \"";
        for (char16_t c : m.text)
            *os << (c >= 32 && c < 127 ? char(c) : '?');
        *os << "\"";
    }
    *os << "}";
}

inline std::vector<AcctUiMsg> *g_acctUi = nullptr;

inline void AcctUiRecord(uint32_t code, uintptr_t data) {
    AcctUiMsg m{code, {}, {}};
    auto words32 = [&](uint32_t n) {
        const auto *w = reinterpret_cast<const uint32_t *>(data);
        for (uint32_t i = 0; i < n; ++i)
            m.words.push_back(w[i]);
    };
    switch (code) {
    case UI_MSG_ACCOUNT_FEATURE:
    case UI_MSG_CHAT_NOTICE:
        words32(3);
        break;
    case UI_MSG_PROMOTION:
    case UI_MSG_UNLOCK_SET:
        words32(4);
        break;
    case UI_MSG_PROMOTION_ENDED:
    case UI_MSG_UNLOCK_CLEARED:
    case UI_MSG_PVP_ITEM_UNLOCK_REMOVED:
    case UI_MSG_SKILL_UNLOCK_CLEARED:
    case UI_MSG_SKILL_UNLOCK:
        words32(1);
        break;
    case UI_MSG_ACCOUNT_TEXT:
        m.text = reinterpret_cast<const char16_t *>(data);
        break;
    case UI_MSG_PVP_ITEM_UNLOCK: {
        const auto *w = reinterpret_cast<const uintptr_t *>(data);
        m.words = {w[0], w[2], w[3]};  // id, length, first record word
        m.text.assign(reinterpret_cast<const char16_t *>(w[1]), w[2]);
        break;
    }
    default:
        if (data)
            m.words.push_back(0xBADDA7A);  // a message that should carry no data
        break;
    }
    g_acctUi->push_back(m);
}

// A message as the recorder writes it.
inline AcctUiMsg AcctUi(uint32_t code, std::vector<uint64_t> words = {}) {
    return AcctUiMsg{code, std::move(words), {}};
}

class AcctCliScope {
public:
    // now: the clock's seconds since 2001.
    explicit AcctCliScope(uint32_t now = 800000000) {
        TimeRegister();
        AcctCliModuleRegister();
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        TimeContextEnable();
        TimeContextStart(1, TimeSecondsToFileTime(now));
        context = AcctCliGetContext();
        g_acctUi = &ui;
        AcctCliSetUiSinkForTest(AcctUiRecord);
    }
    ~AcctCliScope() {
        AcctCliSetUiSinkForTest(nullptr);
        g_acctUi = nullptr;
        TimeContextDisable();
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
    }
    AcctCliScope(const AcctCliScope &) = delete;
    AcctCliScope &operator=(const AcctCliScope &) = delete;

    static void Advance(uint32_t seconds) { TimeContextAdvance(seconds * 1000); }
    // The messages posted since the last call.
    std::vector<AcctUiMsg> Take() {
        std::vector<AcctUiMsg> out;
        out.swap(ui);
        return out;
    }

    AcctCliContext *context = nullptr;
    std::vector<AcctUiMsg> ui;

private:
    CPropContext *m_previous;
    CPropContext *m_context;
};
