// The client's cross-module floor: where one client-state module's queries
// read another module's state. The modules below it name only the modules
// under their own floor (src/Client/Floors.md); what they ask of a module
// above them comes from here, installed once at start-up, before the first
// context exists.
//
// Thread rules: start-up, on the main thread.
#pragma once

// Installs in every client-state module the queries it makes of the modules
// above it: the communication client's player names, the party client's
// tournaments, players' agents and current map, the guild client's
// character name and the game flow's reset of the character client.
// Installing again changes nothing.
void CliQueryInstall();
