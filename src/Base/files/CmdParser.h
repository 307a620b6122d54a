// The command-line parser: parses a UTF-16 command line against a table of
// option descriptors supplied by the caller.
//
// Accepted: named options introduced by "-" or "/", several switches in one
// word (-nosoundwindowed), values after "=" or ":", glued to the name
// (-fps60) or in the next word, "+" and "-" after a switch, positional
// arguments, and argument files named with an at sign (@args.txt): UTF-16
// text in the machine's byte order after a byte-order mark, parsed like the
// command line. Errors go to an optional callback; values are read back by id.
//
// Thread rules: a parser belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "Base/rtl/Handle.h"

VD_DECLARE_HANDLE(HCmdParser);

// Descriptor flags. Bits 0-7: positional kind. Bits 8-15: value type.
enum : uint32_t {
    kCmdNamed = 0x00,     // a named option
    kCmdRequired = 0x02,  // a required positional argument; any other nonzero
    kCmdOptional = 0x01,  // kind is an optional positional argument
    kCmdKindMask = 0xFF,

    kCmdSwitch = 0x000,
    kCmdFloat = 0x100,
    kCmdInt = 0x200,
    kCmdString = 0x300,
    kCmdUint = 0x400,
    kCmdTypeMask = 0xFF00,

    kCmdDefaultOn = 1u << 17,      // a switch that is on until given
    kCmdCaseSensitive = 1u << 24,  // otherwise A-Z and a-z match each other
};

struct CmdOption {
    uint32_t flags;
    const char16_t *name;  // without prefix; null for a positional argument
    uint32_t id;           // the caller's number for reading the value
};

// Error numbers given to the error callback.
enum : uint32_t {
    kCmdErrInvalidArgument = 0,  // "Invalid argument: %s"
    kCmdErrInvalidFile = 1,      // "Invalid file: %s"
    kCmdErrInvalidValue = 2,     // "Argument %s invalid value: %s"
    kCmdErrTooFew = 3,           // "Too few arguments"
    kCmdErrTooMany = 4,          // "Too many arguments: %s"
};

using CmdErrorProc = void (*)(const char16_t *message, uint32_t error, const char16_t *argument,
                              const char16_t *value, void *user);
// Offered every word that is neither an option nor fills a positional slot;
// returns nonzero to accept it.
using CmdExtraProc = uint32_t (*)(const char16_t *word, void *user);

// REQUIRES: no positional descriptor has a name.
HCmdParser CmdParserCreate(const CmdOption *table, uint32_t count);
// 1 when the whole text was accepted and every required positional argument
// was given, else 0. A null command line means the process's own, whose first
// word (the program) is skipped.
uint32_t CmdParse(HCmdParser parser, CmdExtraProc extra, CmdErrorProc error, const char16_t *commandLine,
                  void *user);
// The value of the option with that id: 0 or 1; the string (valid while the
// parser lives); the number, or a float's bits. An unknown id is a failed
// assertion.
uint32_t CmdGetFlag(HCmdParser parser, uint32_t id);
const char16_t *CmdGetString(HCmdParser parser, uint32_t id);
uint32_t CmdGetNumber(HCmdParser parser, uint32_t id);
// Nonzero when the option received a value in a parse.
uint32_t CmdWasSeen(HCmdParser parser, uint32_t id);
