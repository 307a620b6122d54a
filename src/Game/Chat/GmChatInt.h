// Inside the chat panel: the rules of a line (composing, local commands)
// and of the log's rewriting, as functions of their inputs, and the panel's
// services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Chat/GmChatApi.h"

// Messages the panel sends its log, tab strip and state button: the
// log's expanded flag, the panel's mode to the strip and the button.
enum : uint32_t {
    kGmChatLogMsgExpanded = 70,
    kGmChatPageMsgMode = 79,
    kGmChatBtnMsgMode = 81,
};

// The installed services, never null (the least form without any).
const GmChatServices &GmChatServicesGet();

// The line a tab sends for a message: the message as it is when it starts
// with a channel prefix or "/", else the tab's prefix (and for the whisper
// tab the name and ","), then the message. REQUIRES: tab < 6.
std::u16string GmChatComposeLine(uint32_t tab, const std::u16string &message, const std::u16string &name);
// The message edit's limit for a tab: 121, or 120 - name length for tab 5.
uint32_t GmChatMaxLength(uint32_t tab, uint32_t nameLength);
// 1 when everything after the first character is blank (9..13 or space).
uint32_t GmChatIsBlankAfterFirst(const std::u16string &line);

// A local slash word: the table (1 the mission table, 2 the always table,
// 0 none), its id in the table, and whether text follows the word.
struct GmChatCommand {
    uint32_t table = 0;
    uint32_t id = 5;  // 5: unknown
    std::u16string rest;
};
// Reads "/word rest": the word ends at the first blank (at most 122
// characters), compared without case; blanks after it are skipped.
GmChatCommand GmChatParseCommand(const std::u16string &line, uint32_t missionFlag);

// A template link found while rewriting a log line.
struct GmChatLink {
    uint32_t id;
    uint32_t kind;
    std::u16string code, name;
};
// What rewriting asks of the world: a code's kind (0 skills, 1 equipment,
// above 1 neither), the two kinds' names, and the word filter over a name.
struct GmChatRewriteEnv {
    uint32_t (*classify)(const std::u16string &code);
    const std::u16string *kindNames;  // two
    void (*filterName)(std::u16string &name);
};
// Rewrites a decoded line in place: the player's text after "<quote>" made
// safe as counted runs, "<p>" removed on channel 11, template links on every
// channel but 3 and 12 (ids from 2). The whole-text word filter is the
// caller's.
void GmChatRewriteLine(uint32_t channel, std::u16string &text, const GmChatRewriteEnv &env,
                       std::vector<GmChatLink> *links);
// The account module's classification of a template code.
uint32_t GmChatClassifyCode(const std::u16string &code);
