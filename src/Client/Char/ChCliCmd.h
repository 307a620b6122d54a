// The player's commands: walking and turning the controlled character and
// the actions that each send one client message of the game protocol.
//
// Guards, as each declaration says: "live" commands do nothing unless there
// is a controlled character that can act (agent flag 0x10 clear); "result"
// commands return 0 without a controlled character, the complement of its
// agent flag word while it cannot act, and 1 once sent; "instance" commands
// send only while the mission's instance type is 1 and return the instance
// type; "cancel" commands end the controlled character's current action
// before they send. Texts are cut to their layout's room at a whole
// character. Counts above a layout's maximum are the caller's fault
// (asserted).
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Engine/Agent/AgApi.h"

// Live: walks the controlled character from its display position along
// direction * speed, facing by the signs of forward and side (backwards
// when forward < 0 and side = 0); a refused walk cancels its action (and
// resyncs every agent when no pathing data lies near it). With report,
// client message 67 {position, vector, facing kind}.
void ChCliWalkDirection(const float direction[2], float forward, float speed, float side, uint32_t report);
// The facing kind of a walk: forward > 0: 2, 1, 3; forward = 0: 7, 1, 8;
// forward < 0: 5, 4, 6 (side < 0, = 0, > 0).
uint32_t ChCliWalkFacingKind(float forward, float side);
// Live and inside the map rectangle: walks to the point (refusal as above)
// and sends client message 68 {x, y, plane} either way.
void ChCliWalkTo(const AgentPosition &point);
// Live: turns in place at abs(rate) * 2.0943952 rad/s (0 stops turning).
// REQUIRES: -1 <= rate <= 1.
void ChCliControlTurn(float rate);
void ChCliControlSetVector(float x, float y);
void ChCliControlSetFlag2(uint32_t set);
// Live: when the display position moved at least 1 unit in x or y from the
// last one sent, or changed plane, the agent stops locally and client
// message 77 {x, y, plane} goes out.
void ChCliSendStopPosition();
// Live and inside the map rectangle: client message 78 {x, y, plane}.
void ChCliSendMovePoint(const AgentPosition &point);

// The ChCliSendCmd family: one entry point per client code, arguments in
// message order.
void ChCliSendCmd23(uint32_t id, uint32_t value);
void ChCliSendCmd24(uint32_t id1, uint32_t id2);
void ChCliSendCmd25(uint32_t id);
void ChCliSendCmd28(uint32_t id, uint32_t value);
uint32_t ChCliSendCmd30(uint32_t id, const AgentPosition &point);  // instance
uint32_t ChCliSendCmd31(const AgentPosition &point);               // instance
void ChCliSendCmd38(uint32_t value1, uint32_t value2);
void ChCliSendCmd39(uint32_t id, uint32_t value);
void ChCliSendCmd40(uint32_t value, uint32_t id);
void ChCliSendCmd42(uint32_t value1, uint32_t value2);
void ChCliSendCmd43(uint32_t id, uint32_t value1, uint32_t value2);
// Instance; cancel; 0 and nothing sent without a controlled character.
uint32_t ChCliSendCmd44(uint32_t id, uint32_t value);
void ChCliSendCmd46();                   // live
void ChCliSendCmd47(uint32_t value);     // a controlled character exists
// count pairs {low 16 bits, high 16 bits} in 2 * count words; count <= 16.
void ChCliSendCmd49(uint32_t id, uint32_t count, const uint32_t *values);
uint32_t ChCliSendCmd50(uint32_t id, uint32_t value);  // instance
uint32_t ChCliSendCmd50(uint32_t id);                  // value 1
// 1 when sent: the controlled character holds a bundle; else 0.
uint32_t ChCliSendDropBundle();
void ChCliSendCmd53(uint32_t value);
void ChCliSendCmd56(uint32_t value);
void ChCliSendCmd57(uint32_t id);  // live, cancel
// Live; count <= 4.
void ChCliSendCmd58(uint32_t value1, uint32_t value2, uint32_t count, const uint32_t *values);
uint32_t ChCliSendCmd59(uint32_t value1, uint32_t value2, uint32_t value3);  // live, result
// Live; texts of at most 31 and 5 characters.
void ChCliSendCmd60(uint32_t value, const char16_t *text1, const char16_t *text2);
void ChCliSendCmd62(uint32_t value, const uint32_t record[7]);  // live
void ChCliSendCmd63(uint32_t id, uint32_t value);               // live, cancel
uint32_t ChCliSendNpcDialog(uint32_t dialogId);                 // live, result (code 65)
uint32_t ChCliSendCmd66(uint32_t value);                        // live, result
void ChCliSendCmd69(uint32_t id, uint32_t value);               // live, cancel
void ChCliSendCmd72(uint32_t id);
void ChCliSendCmd73(uint32_t value);
// A controlled character exists (code 75). REQUIRES: count <= 256.
void ChCliSendBlob(uint32_t count, const uint8_t *bytes);
uint32_t ChCliSendCmd79(uint32_t id);  // live, result, cancel
// Live. Client message 80 {a, b, count, items, c, n, p}, or 83 with a byte
// per entry when quantities (dropped when every item already has its given
// quantity) or q are given. REQUIRES: count, n <= 16.
void ChCliSendItemLists(uint32_t a, uint32_t b, uint32_t count, const uint32_t *items, const uint8_t *quantities,
                        uint32_t c, uint32_t n, const uint32_t *p, const uint8_t *q);
uint32_t ChCliSendCmd81(uint32_t value);  // live, result
// Live; counts <= 16.
void ChCliSendCmd82(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t count1, const uint32_t *values1,
                    uint32_t value4, uint32_t count2, const uint32_t *values2);
// Live, result; a text of at most 121 characters.
uint32_t ChCliSendCmd84(uint32_t value, const char16_t *text);
void ChCliSendCmd85(uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliSendCmd86(uint32_t id, uint32_t value1, uint32_t value2, uint32_t value3);
void ChCliSendCmd87(uint32_t id, uint32_t value);     // live, cancel
uint32_t ChCliSendCmd88(uint32_t id1, uint32_t id2);  // live, result, cancel
void ChCliSendCmd89(uint32_t value);                  // live
void ChCliSendCmd93(uint32_t value1, uint32_t value2);
void ChCliSendCmd94(uint32_t value);
void ChCliSendCmd95();
void ChCliSendCmd96();
void ChCliSendCmd97(uint32_t value);
// A name of at most 31 characters, value 0..5.
void ChCliSendCmd199(const char16_t *name, uint32_t value);
