// The guild unit: the guild client's handlers of the 31 guild server
// messages (0x119-0x137) and the receive table that points at them. Every
// field is outside input: a message that names a guild index with no
// record is logged at level 2 and dropped without a broadcast; the
// connection stays. Scalars arrive as words (int8 and int16
// zero-extended); a string points into the record; a key is its 16 bytes.
// Only the guild client, its tests and fuzz targets include this header.
#pragma once

#include <cstdint>

#include "Client/Msg/CharMsgRead.h"

inline constexpr uint32_t kGuMsgRecvCount = 31;
inline constexpr uint32_t kGuMsgSendCount = 13;

using GuKeyBytes = CharMsgBytes<16>;

const MsgLayout *GuCliMsgRecvTable();
const MsgLayout *GuCliMsgSendTable();

#if VD_TEST_BUILD
// With a probe set, each stub hands it the handler and the fields flattened
// (CharMsgProbeWords' rules) and the handler does not run; null restores.
void GuCliMsgSetProbeForTest(CharMsgProbeFn probe);
#endif

// ---------------------------------------------------------------------------
// Handlers, one a server code; e1..e7 are the seven emblem fields.
// ---------------------------------------------------------------------------
void GuCliOnMsg119(uint32_t guildIndex, const GuKeyBytes *key, uint32_t kind, uint32_t value);
void GuCliOnMsg11a(const GuKeyBytes *key);
void GuCliOnMsg11b(uint32_t guildIndex, const GuKeyBytes *key, uint32_t rank);
void GuCliOnMsg11c();
void GuCliOnMsg11d(uint32_t mapId, uint32_t value, uint32_t allegiance, uint32_t factionPoints,
                   const char16_t *name, const char16_t *tag, uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4,
                   uint32_t e5, uint32_t e6, uint32_t e7);
void GuCliOnMsg11e(uint32_t batchValue, uint32_t border);
void GuCliOnMsg11f();
void GuCliOnMsg120(uint32_t rank);
void GuCliOnMsg121(uint32_t guildIndex, uint32_t figureB);
void GuCliOnMsg122(uint32_t time, const char16_t *text);
void GuCliOnMsg123(uint32_t guildIndex, const GuKeyBytes *key, const char16_t *name, const char16_t *tag,
                   uint32_t status, uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4, uint32_t e5, uint32_t e6,
                   uint32_t e7, uint32_t allegiance, uint32_t factionPoints, uint32_t serverFlags);
void GuCliOnMsg124(uint32_t guildIndex, const GuKeyBytes *key, const char16_t *name, const char16_t *tag,
                   uint32_t status, uint32_t territory, uint32_t e1, uint32_t e2, uint32_t e3, uint32_t e4,
                   uint32_t e5, uint32_t e6, uint32_t e7, uint32_t allegiance, uint32_t factionPoints,
                   uint32_t figureB, uint32_t figureA, uint32_t figureC, uint32_t serverFlags);
void GuCliOnMsg125(uint32_t guildIndex, uint32_t allegiance, uint32_t factionPoints);
void GuCliOnMsg126(const GuKeyBytes *key, const char16_t *name, const char16_t *tag, const char16_t *inviterName,
                   uint32_t valueA, uint32_t ageMinutes, uint32_t kind);
void GuCliOnMsg127(const GuKeyBytes *key, uint32_t kind);
void GuCliOnMsg128(uint32_t guildIndex, uint32_t figureC);
void GuCliOnMsg129(uint32_t guildIndex, uint32_t status);
void GuCliOnMsg12a(const char16_t *name, const char16_t *displayName, const char16_t *relatedName,
                   const char16_t *note, uint32_t unread, uint32_t statusMinutes, uint32_t date, uint32_t status,
                   uint32_t rank);
void GuCliOnMsg12b(const char16_t *name);
void GuCliOnMsg12c(const char16_t *displayName);
void GuCliOnMsg12d(const char16_t *name);
void GuCliOnMsg12e(uint32_t unread, const char16_t *note);
void GuCliOnMsg12f(uint32_t statusMinutes, uint32_t status);
void GuCliOnMsg130(uint32_t rank);
void GuCliOnMsg131(uint32_t mapId);
void GuCliOnMsg132(const char16_t *text, const char16_t *author);
void GuCliOnMsg133(uint32_t guildIndex, uint32_t figureA);
void GuCliOnMsg134();
void GuCliOnMsg135(uint32_t requestId, uint32_t result);
void GuCliOnMsg136(uint32_t stamp);
void GuCliOnMsg137();
