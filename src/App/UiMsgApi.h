// The UI message catalogue: every UI message, one row each with its name,
// its code and the type of its data word. The client-state modules, the
// avatars and the preferences broadcast them (FrSendUiMsg); frames that
// registered for a code (FrRegisterMsg) receive them. A sender posts the
// payload type of its code and a receiver reads it back through UiArg, so
// nobody casts a data word by hand and a changed payload fails to compile
// at every reader.
//
// The same typed reading serves the frame system's and the controls' own
// messages: each family keys UiPayloadOf by its own enum type, so ids that
// coincide across families never meet.
//
// Two names for one code do not compile (the enum refuses a name twice;
// the static_assert below refuses a code twice). Where two senders post
// one code they post one payload struct. docs/windows.md keeps the names
// that were merged.
//
// Thread rules: constants and conversions only; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Payload records live with the module that sends them; readers include
// that module's header to see the fields.
template <typename T>
struct CArray;
struct ActiveHero;
struct AgentPosition;
struct AvNamePlateMsg;
struct AvObservedMarkerMsg;
struct ChCliAgentMessageMsg;
struct ChCliAgentSpeechMsg;
struct ChCliAttribChangedMsg;
struct ChCliAttribPanel;
struct ChCliBuffAddedMsg;
struct ChCliChatTextExtraMsg;
struct ChCliChatTextMsg;
struct ChCliChatTextNamedMsg;
struct ChCliChatTextPlayerMsg;
struct ChCliCompassPoint;
struct ChCliCompassPoints;
struct ChCliDamageLineMsg;
struct ChCliDialogRecord;
struct ChCliEntryList;
struct ChCliIdMsg;
struct ChCliLocationList;
struct ChCliLocationValues;
struct ChCliMinionNameMsg;
struct ChCliNameNotice;
struct ChCliNamedTextMsg;
struct ChCliNpcTextMsg;
struct ChCliObjectiveMsg;
struct ChCliObserverRankingMsg;
struct ChCliOfferListMsg;
struct ChCliOfferListsMsg;
struct ChCliOfferPairsMsg;
struct ChCliOfferPricesMsg;
struct ChCliPointsEntryList;
struct ChCliQuestMsg;
struct ChCliScreenMessageMsg;
struct ChCliTextPairNotice;
struct ChCliTimedNotice;
struct CiCliMsgCameraQuery;
struct CiCliMsgOverlay;
struct CiCliMsgSignal;
struct CiCliMsgSubtitle;
struct CiCliMsgTitle;
struct CiCliMsgViewEffectB;
struct GdCliTextMsg;
struct GmHudTableDesc;
struct HeroRecord;
struct MsCliCharCreateData;
struct MsCliCountdownShown;
struct MsCliLoadScreenMsg;
struct MsCliMapLoadMsg;
struct MsCliReconnectMsg;
struct MsCliScoreSetMsg;
struct MsCliTournNotice;
struct MsnSkillFilesMsg;
struct PrefWindowMsg;
struct PrefWindowMsg;
struct UiDistrictCountsMsg;
struct TemplatesCodeParam;

// The data word of a message that carries nothing: 0.
struct UiNoData {};

// X(name, code, payload): payload is the data word's type, a pointer to a
// record (valid for the broadcast only), the 32-bit value itself, or
// UiNoData. Rows are in code order.
#define VD_UI_MSG_TABLE(X) \
    X(UI_MSG_ACCOUNT_FEATURE, 0x10000001, const uint32_t *)            /* {feature id, quantity, used} */ \
    X(UI_MSG_TEMPLATE_ADDED, 0x10000002, uint32_t)                     /* template id */ \
    X(UI_MSG_TEMPLATE_REMOVED, 0x10000003, uint32_t)                   /* template id */ \
    X(UI_MSG_TEMPLATES_LOADED, 0x10000004, uint32_t)                   /* kind */ \
    X(UI_MSG_TEMPLATE_CHANGED, 0x10000005, uint32_t)                   /* template id */ \
    X(UI_MSG_CHAPTERS_CHANGED, 0x10000006, UiNoData) \
    /* the agent id itself (the avatar interface posts it when an avatar is created) */ \
    X(UI_MSG_CONTROLLED_LOOK, 0x10000007, uint32_t) \
    X(UI_MSG_CHAR_AVATAR_REMOVED, 0x10000008, uint32_t)                /* the agent id itself */ \
    X(UI_MSG_CHAR_STATE_BITS, 0x10000009, const uint32_t *)            /* {agent id, bits, changed bits} */ \
    X(UI_MSG_CHAR_STATUS_DOT, 0x1000000a, const uint32_t *)            /* {agent, dot} */ \
    X(UI_MSG_CHAR_HEALTH_CHANGE, 0x1000000b, const uint32_t *)         /* {-d, value, maximum, d, observer} */ \
    /* {value, name, text, 0, byte value}; the name is plain text */ \
    X(UI_MSG_NAMED_TEXT, 0x1000000c, const ChCliNamedTextMsg *) \
    X(UI_MSG_AGENT_FLOAT_TEXT, 0x1000000d, const uintptr_t *)          /* {agent, value, record, word, d, e} */ \
    X(UI_MSG_AGENT_FLOAT_TEXT_END, 0x1000000e, const uint32_t *)      /* {agent}: its floating texts ended */ \
    X(UI_MSG_AGENT_FLOAT_NUMBER, 0x1000000f, const uintptr_t *)        /* ten words {agent, ...} */ \
    X(UI_MSG_AGENT_FLOAT_NUMBER_END, 0x10000010, const uint32_t *)    /* {agent} */ \
    X(UI_MSG_AGENT_FLOAT_LABEL, 0x10000011, const uintptr_t *)         /* ten words {agent, ...} */ \
    X(UI_MSG_AGENT_FLOAT_LABEL_END, 0x10000012, const uint32_t *)     /* {agent} */ \
    X(UI_MSG_AGENT_INIT_REPORTING, 0x10000013, UiNoData) \
    X(UI_MSG_CHAR_LEVEL, 0x10000014, const uint32_t *)                 /* {agent id, level} */ \
    /* {agent id, name, sequence, animation}: encoded texts (the animation monitor) */ \
    X(UI_MSG_AGENT_ANIMATION, 0x10000015, const uintptr_t *) \
    X(UI_MSG_AGENT_ANIMATION_GONE, 0x10000016, uint32_t)              /* the agent id itself */ \
    X(UI_MSG_AGENT_MESSAGE, 0x10000017, const ChCliAgentMessageMsg *)  /* {agent, text, 0, 0} */ \
    X(UI_MSG_AGENT_MESSAGE_END, 0x10000018, const uint32_t *)         /* {agent}: its speech ended */ \
    X(UI_MSG_NAME_PLATE_SHOW, 0x10000019, const AvNamePlateMsg *) \
    X(UI_MSG_NAME_PLATE_HIDE, 0x1000001a, uint32_t)                    /* the agent id itself */ \
    X(UI_MSG_NAME_PLATE_UPDATE, 0x1000001b, const AvNamePlateMsg *) \
    X(UI_MSG_NAME_PLATE_REFRESH, 0x1000001c, const AvNamePlateMsg *) /* the game view to the agent's plate */ \
    X(UI_MSG_CHAR_PROFESSIONS, 0x1000001d, const uint32_t *)           /* {agent id, primary, secondary} */ \
    X(UI_MSG_MINION_NAME, 0x1000001e, const ChCliMinionNameMsg *) \
    X(UI_MSG_SCREEN_FLASH, 0x1000001f, const uint32_t *)               /* {colour, 1} */ \
    X(UI_MSG_SELECTION_CHANGED, 0x10000020, const uint32_t *)          /* six words */ \
    X(UI_MSG_OWN_CHARACTER_ASSIGNED, 0x10000021, uint32_t)             /* the own player number itself */ \
    X(UI_MSG_PLAYER_AGENT_SET, 0x10000022, uint32_t)                   /* the agent id itself */ \
    X(UI_MSG_SKILL_ACTIVATION_CANCEL, 0x10000023, const uint32_t *)    /* {agent, skill} */ \
    X(UI_MSG_SKILL_ACTIVATION_STOP, 0x10000024, const uint32_t *)      /* {agent, skill} */ \
    /* Stat kind 48 of an agent, {agentId, value}; other kinds post nothing */ \
    X(UI_MSG_AGENT_STAT_48, 0x10000025, const uint32_t *) \
    X(UI_MSG_SKILL_ACTIVATION_END, 0x10000026, const uint32_t *)       /* {agent, skill} */ \
    X(UI_MSG_SKILL_ACTIVATION_BEGIN, 0x10000027, const uint32_t *)     /* {agent, skill, x, y} */ \
    X(UI_MSG_SERVER_TEXT, 0x10000028, const char16_t *)                /* the text */ \
    X(UI_MSG_SCREEN_MESSAGE, 0x10000029, const ChCliScreenMessageMsg *) \
    X(UI_MSG_ATTRIB_PANEL_NEW, 0x1000002a, const ChCliAttribPanel *)   /* the panel */ \
    X(UI_MSG_ATTRIB_PANEL_NAME, 0x1000002b, const ChCliAttribPanel *)  /* the panel */ \
    X(UI_MSG_ATTRIB_PANEL_VALUES, 0x1000002c, const ChCliAttribPanel *) /* the panel */ \
    X(UI_MSG_ATTRIBUTE_REMOVED, 0x1000002d, const uint32_t *)          /* {agent, attribute} */ \
    X(UI_MSG_ATTRIBUTE_POINTS_CHANGED, 0x1000002e, const uint32_t *)   /* {agent, free points} */ \
    X(UI_MSG_ATTRIBUTE_SECOND_POINTS_CHANGED, 0x1000002f, const uint32_t *) /* {agent, value} */ \
    X(UI_MSG_ATTRIBUTE_CHANGED, 0x10000030, const ChCliAttribChangedMsg *) \
    /* {agent, item id}; the message's value is the slot (0) */ \
    X(UI_MSG_BUNDLE_TAKEN, 0x10000031, const uint32_t *) \
    X(UI_MSG_BUNDLE_DROPPED, 0x10000032, const uint32_t *)             /* {agent} */ \
    X(UI_MSG_SERVER_SCALED, 0x10000034, const uint32_t *)              /* {b, float, a, 0} */ \
    X(UI_MSG_FORMATION, 0x10000035, const uint32_t *)                  /* {value} */ \
    X(UI_MSG_AVAILABLE_ADDED, 0x10000036, const uint32_t *)            /* {agent} */ \
    X(UI_MSG_AVAILABLE_REMOVED, 0x10000037, const uint32_t *)          /* {agent} */ \
    X(UI_MSG_HERO_ACTIVATED, 0x10000038, const ActiveHero *) \
    X(UI_MSG_HERO_ADDED, 0x10000039, const HeroRecord *) \
    X(UI_MSG_HERO_AI_MODE_CHANGED, 0x1000003a, const ActiveHero *) \
    X(UI_MSG_HERO_DEACTIVATED, 0x1000003b, const ActiveHero *)         /* a copy of the removed hero */ \
    X(UI_MSG_HERO_DISABLED, 0x1000003c, const HeroRecord *) \
    X(UI_MSG_HERO_ENABLED, 0x1000003d, const HeroRecord *) \
    X(UI_MSG_HERO_POOL_VALUE_CHANGED, 0x1000003e, const HeroRecord *) \
    X(UI_MSG_HERO_VALUE_CHANGED, 0x1000003f, const ActiveHero *) \
    X(UI_MSG_AGENT_EVENT_0, 0x10000040, const uint32_t *)              /* {agent, value & 1, value & 2} */ \
    X(UI_MSG_AGENT_EVENT_1, 0x10000041, const uint32_t *)              /* {agent} */ \
    X(UI_MSG_AGENT_EVENT_2, 0x10000042, const uint32_t *)              /* {agent, value} */ \
    X(UI_MSG_AGENT_EVENT_3, 0x10000043, UiNoData) \
    X(UI_MSG_AGENT_EVENT_4, 0x10000044, UiNoData) \
    X(UI_MSG_AGENT_EVENT_5, 0x10000045, UiNoData) \
    X(UI_MSG_AGENT_VALUE, 0x10000046, const uint32_t *)                /* {agent, value} */ \
    X(UI_MSG_AGENT_MORALE, 0x10000047, const uint32_t *)               /* {agent, value} */ \
    X(UI_MSG_PLAYER_LINK_CHANGED, 0x10000048, uint32_t)                /* the player number itself itself */ \
    X(UI_MSG_PET_ADDED, 0x10000049, const uint32_t *)                  /* {agent, AI mode} */ \
    X(UI_MSG_PET_REMOVED, 0x1000004a, uint32_t)                        /* the agent id itself */ \
    X(UI_MSG_PET_AI_MODE_CHANGED, 0x1000004b, const uint32_t *)        /* {agent, AI mode} */ \
    X(UI_MSG_PET_VALUE_CHANGED, 0x1000004c, const uint32_t *)          /* {agent, value} */ \
    X(UI_MSG_PROFESSION_BITS_CHANGED, 0x1000004d, const uint32_t *)    /* {agent, bits} */ \
    X(UI_MSG_PROFESSIONS_CHANGED, 0x1000004e, const uint32_t *)        /* {agent, primary, secondary} */ \
    X(UI_MSG_CONTROLLED_MOVE_CANCELLED, 0x1000004f, UiNoData) \
    X(UI_MSG_CHAT_LOG_STATE, 0x10000050, const uint32_t *)              /* {a, b}: the chat log open when either is set */ \
    X(UI_MSG_SKILL_LEARNED, 0x10000051, const uint32_t *)              /* {skill, copy index, -1} */ \
    X(UI_MSG_OFFER_LISTS, 0x10000052, const ChCliOfferListsMsg *)      /* {count B, entries B, count A, entries A} */ \
    X(UI_MSG_SKILL_CAPTURE, 0x10000053, UiNoData) \
    X(UI_MSG_SKILL_REPLACED, 0x10000054, uint32_t)                     /* the new skill itself */ \
    X(UI_MSG_BUFF_TARGET_ADDED, 0x10000055, const ChCliBuffAddedMsg *) \
    X(UI_MSG_BUFF_TARGET_EXTENDED, 0x10000056, const uint32_t *)       /* {buff id, value, duration} */ \
    X(UI_MSG_BUFF_TARGET_REMOVED, 0x10000057, uint32_t)                /* the buff id itself */ \
    X(UI_MSG_SKILL_CHARGE_GAINED, 0x10000058, const uint32_t *)        /* {agent, 25.0f} */ \
    X(UI_MSG_SKILL_CHARGE_CHANGED, 0x10000059, const uint32_t *)       /* {agent} */ \
    X(UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED, 0x1000005a, const uint32_t *) /* {agent, slot, bit} */ \
    X(UI_MSG_SKILL_PENDING_CHANGED, 0x1000005b, const uint32_t *)      /* {agent, skill, copy, added} */ \
    X(UI_MSG_SKILL_ACTIVE_CHANGED, 0x1000005c, const uint32_t *)       /* {agent, skill, copy, active} */ \
    /* {agent, skill, copy, remaining f, total f} */ \
    X(UI_MSG_SKILL_RECHARGE_CHANGED, 0x1000005d, const uint32_t *) \
    X(UI_MSG_SKILLBAR_CHANGED, 0x1000005e, const uint32_t *)           /* {agent} */ \
    X(UI_MSG_KNOWN_SKILLS_CHANGED, 0x1000005f, UiNoData) \
    X(UI_MSG_SKILL_FORGOTTEN, 0x10000060, const uint32_t *)            /* {skill, copy} */ \
    X(UI_MSG_DECK_RESET, 0x10000061, uint32_t)                         /* the value itself */ \
    X(UI_MSG_BUFF_SOURCE_ADDED, 0x10000062, const ChCliBuffAddedMsg *) \
    X(UI_MSG_BUFF_SOURCE_REMOVED, 0x10000063, const uint32_t *)        /* {agent, buff id} */ \
    X(UI_MSG_PLAYER_TITLE, 0x10000064, const uint32_t *)               /* {u32 player number, u32 title value} */ \
    X(UI_MSG_TITLE_CHANGED, 0x10000065, uint32_t)                      /* the title index itself */ \
    X(UI_MSG_POINTS_CHANGED, 0x10000066, uint32_t)                     /* the kind itself */ \
    X(UI_MSG_VALUE_1_CHANGED, 0x10000067, UiNoData) \
    X(UI_MSG_VALUE_2_CHANGED, 0x10000068, UiNoData) \
    X(UI_MSG_VALUE_3_CHANGED, 0x10000069, UiNoData) \
    X(UI_MSG_VALUE_4_CHANGED, 0x1000006a, UiNoData) \
    X(UI_MSG_PLAYER_FLAGS, 0x1000006b, const uint32_t *)               /* {mask, flag word} */ \
    X(UI_MSG_VALUE_PAIR, 0x1000006c, const uint32_t *)                 /* {first, second} */ \
    X(UI_MSG_NAME_NOTICE, 0x1000006d, const ChCliNameNotice *) \
    X(UI_MSG_CINEMATIC_CAMERA_QUERY, 0x1000006e, const CiCliMsgCameraQuery *) /* the game view fills in its camera */ \
    X(UI_MSG_OBSERVED_AGENT_SET, 0x1000006f, const AvObservedMarkerMsg *) \
    /* {first, second}; the cinematic script posts a view effect */ \
    X(UI_MSG_SERVER_PAIR, 0x10000070, const uint32_t *) \
    X(UI_MSG_VIEW_EFFECT_B, 0x10000071, const CiCliMsgViewEffectB *) \
    /* {first, second, third}; the avatars post a shake {magnitude, duration, agent} */ \
    X(UI_MSG_SERVER_TRIPLE, 0x10000072, const uint32_t *) \
    X(UI_MSG_SERVER_POSITION, 0x10000073, const uint32_t *)            /* {first, second, x, y, plane, 0} */ \
    X(UI_MSG_CINEMATIC_SIGNAL, 0x10000074, const CiCliMsgSignal *) \
    X(UI_MSG_CINEMATIC_START, 0x10000075, uint32_t)                    /* the start value itself */ \
    X(UI_MSG_CINEMATIC_SUBTITLE, 0x10000076, const CiCliMsgSubtitle *) \
    X(UI_MSG_CINEMATIC_TITLE, 0x10000077, const CiCliMsgTitle *) \
    X(UI_MSG_CINEMATIC_LETTERBOX, 0x10000078, const uint32_t *)       /* {on} */ \
    X(UI_MSG_CINEMATIC_END, 0x10000079, UiNoData) \
    X(UI_MSG_CINEMATIC_QUICK_START, 0x1000007a, UiNoData) \
    X(UI_MSG_CINEMATIC_OVERLAY_CLEAR, 0x1000007b, const float *)            /* the seconds */ \
    X(UI_MSG_CINEMATIC_OVERLAY, 0x1000007c, const CiCliMsgOverlay *) \
    X(UI_MSG_CHAT_NAMES_CHANGED, 0x1000007d, const CArray<char16_t> *) /* the completions */ \
    /* {channel, text}; the communication client posts it too */ \
    X(UI_MSG_CHAT_TEXT, 0x1000007e, const ChCliChatTextMsg *) \
    /* {channel, text, the message's short text, its 32-bit value, 0} */ \
    X(UI_MSG_CHAT_TEXT_EXTRA, 0x1000007f, const ChCliChatTextExtraMsg *) \
    /* {channel, text, sender name, the message's short text} */ \
    X(UI_MSG_CHAT_TEXT_NAMED, 0x10000080, const ChCliChatTextNamedMsg *) \
    X(UI_MSG_CHAT_TEXT_PLAYER, 0x10000081, const ChCliChatTextPlayerMsg *) /* {channel, text, player number} */ \
    /* {the dialog's frame handle}: the user moved or resized a dialog */ \
    X(UI_MSG_DIALOG_PLACED, 0x10000083, const uint32_t *) \
    X(UI_MSG_FEATS_READY, 0x10000084, const uint32_t *)                /* {a, b} */ \
    X(UI_MSG_FRIEND_ADDED, 0x10000085, const uintptr_t *)              /* {entry} */ \
    X(UI_MSG_FRIEND_ERROR, 0x10000086, UiNoData) \
    X(UI_MSG_FRIEND_REMOVED, 0x10000087, const uintptr_t *)            /* {slot} */ \
    X(UI_MSG_FRIEND_CHANGED, 0x10000088, const uintptr_t *)            /* {entry, previous type, previous status} */ \
    X(UI_MSG_INSTANCE_FLAGS_CHANGED, 0x10000089, UiNoData) \
    X(UI_MSG_PLAYER_DIED, 0x1000008a, UiNoData) \
    X(UI_MSG_PLAYER_RESURRECTED, 0x1000008b, UiNoData) \
    X(UI_MSG_MAP_CONNECT_CANCEL, 0x1000008c, UiNoData) \
    X(UI_MSG_EXPLORED_CHANGED, 0x1000008d, UiNoData) \
    X(UI_MSG_MAP_MARKER, 0x1000008e, uint32_t)                         /* the marker index itself itself */ \
    X(UI_MSG_CHAT_WHISPER, 0x1000008f, const char16_t *)             /* a name for the chat's input */ \
    X(UI_MSG_COUNTDOWN_REMOVED, 0x10000090, UiNoData) \
    X(UI_MSG_COUNTDOWN_CHANGED, 0x10000091, const MsCliCountdownShown *) \
    X(UI_MSG_CHAR_CREATE_OPEN, 0x10000092, UiNoData) \
    X(UI_MSG_CHAR_CREATE_DATA, 0x10000093, const MsCliCharCreateData *) \
    X(UI_MSG_CHAR_CREATE_RESULT, 0x10000094, const int32_t *) \
    X(UI_MSG_MAP_LOAD_BEGIN, 0x10000095, const MsCliMapLoadMsg *) \
    X(UI_MSG_GAME_VIEW_NOTICE, 0x10000096, const uint32_t *) \
    X(UI_MSG_MISSION_OUTCOME, 0x10000097, const uint32_t *)            /* two words {0, value == 2} */ \
    X(UI_MSG_MISSION_NOTICE, 0x10000098, const int32_t *)              /* {value16, value8, value32} */ \
    X(UI_MSG_QUEUE_FRAME_SHOWN, 0x10000099, const uint32_t *)          /* {1 a queued panel shown, 0 one hidden} */ \
    X(UI_MSG_LEAVE_REQUEST, 0x1000009a, const uint32_t *)               /* {active, toCharacterSelect} */ \
    X(UI_MSG_COMPASS_POINTS, 0x1000009b, const ChCliCompassPoints *) \
    X(UI_MSG_COMPASS_POINT, 0x1000009c, const ChCliCompassPoint *) \
    X(UI_MSG_HERO_COMMAND_POINT, 0x1000009d, const uint32_t *)         /* {agent, x, y, plane, word} */ \
    X(UI_MSG_MAP_VIEW_POSITION, 0x1000009e, const AgentPosition *) \
    X(UI_MSG_DIALOG_TEXT, 0x1000009f, const char16_t *const *)         /* {text} */ \
    /* {byte value, text, value 1, value 2} (the gadget client posts it too) */ \
    X(UI_MSG_NPC_TEXT, 0x100000a0, const ChCliNpcTextMsg *) \
    X(UI_MSG_GADGET_TEXT, 0x100000a1, const GdCliTextMsg *)            /* {value, text}: a gadget's text */ \
    X(UI_MSG_SKILL_BIT, 0x100000a2, const uint32_t *)                  /* {skill, agent, flag} */ \
    X(UI_MSG_AGENT_SPEECH, 0x100000a3, const ChCliAgentSpeechMsg *) \
    X(UI_MSG_UNLOCK_CLEARED, 0x100000a4, const uint32_t *)             /* {bit} */ \
    X(UI_MSG_PVP_ITEM_UNLOCK_REMOVED, 0x100000a5, const uint32_t *)    /* {item id} */ \
    X(UI_MSG_SKILL_UNLOCK_CLEARED, 0x100000a6, const uint32_t *)       /* {bit} */ \
    X(UI_MSG_MISSION_SERVER_TEXT, 0x100000a7, const char16_t *const *) /* {text}; the party client posts it too */ \
    X(UI_MSG_PET_NAME_CHANGED, 0x100000aa, uint32_t)                   /* the agent id itself */ \
    X(UI_MSG_PROGRESS_ADDED, 0x100000ab, const uint32_t *)             /* {index} */ \
    X(UI_MSG_PROGRESS_REMOVED, 0x100000ac, const uint32_t *)           /* {index}, before the bar goes */ \
    X(UI_MSG_PROGRESS_CHANGED, 0x100000ad, const uint32_t *)           /* {index} */ \
    /* MsCliScoreSetMsg *; the character client's score table has UI_MSG_SCORE_SET */ \
    X(UI_MSG_SCORE_BOX_SET, 0x100000ae, const MsCliScoreSetMsg *) \
    X(UI_MSG_SCORE_REMOVED, 0x100000af, const uint32_t *)              /* {index} */ \
    /* {flags, agent}: select the agent as the target (0x2 a selection for the camera, 0x4 no interaction) */ \
    X(UI_MSG_AGENT_SELECT, 0x100000b0, const uint32_t *) \
    X(UI_MSG_PLAYER_SELECT, 0x100000b1, const uint32_t *) /* {flags, player number}: the same for a player */ \
    /* pending flag}, then the step's own words in the records below */ \
    X(UI_MSG_NPC_DIALOG, 0x100000b2, const ChCliDialogRecord *) \
    /* {byte value, value}; the pending flag is left alone */ \
    X(UI_MSG_NPC_DIALOG_VALUE, 0x100000b3, const uint32_t *) \
    X(UI_MSG_HERO_OFFERS, 0x100000b4, const ChCliOfferListMsg *) \
    /* {byte value, count, entries}: list A (0x85), the hero offers (0x78) */ \
    X(UI_MSG_OFFER_LIST, 0x100000b5, const ChCliOfferListMsg *) \
    /* {byte value, count, entries A, entries B}: lists of equal length */ \
    X(UI_MSG_OFFER_PRICES, 0x100000b6, const ChCliOfferPricesMsg *) \
    /* {byte value, count A, entries A, count B, entries B} */ \
    X(UI_MSG_OFFER_PAIRS, 0x100000b7, const ChCliOfferPairsMsg *) \
    X(UI_MSG_NPC_DIALOG_CLOSE, 0x100000b8, const uint32_t *)           /* {byte value} */ \
    X(UI_MSG_NPC_UNLOCK, 0x100000b9, const uint32_t *)                 /* {15, value 1, value 2} */ \
    X(UI_MSG_OFFER_VALUES, 0x100000ba, const uint32_t *)               /* {first, second} */ \
    X(UI_MSG_UNLOCK_SET, 0x100000bb, const uint32_t *)                 /* {bit, value 1, value 2, value 3} */ \
    X(UI_MSG_UNLOCKS, 0x100000bc, UiNoData) \
    /* {item id, text, text length, first word of the item's record} */ \
    X(UI_MSG_PVP_ITEM_UNLOCK, 0x100000bd, const uintptr_t *) \
    X(UI_MSG_LOCATION_BIT_SET, 0x100000bf, const uint32_t *)           /* {u32 bit number, u32 byte value} */ \
    X(UI_MSG_SKILL_UNLOCK, 0x100000c0, const uint32_t *)               /* {bit} */ \
    X(UI_MSG_SKILL_UNLOCKS, 0x100000c1, UiNoData) \
    X(UI_MSG_DISTRICT_CHANGED, 0x100000c2, uint32_t)                   /* the district itself */ \
    X(UI_MSG_ACCOUNT_TEXT, 0x100000c3, const char16_t *)               /* the text */ \
    X(UI_MSG_LOCATION_BITS, 0x100000c4, UiNoData) \
    X(UI_MSG_GUILD_ALLIANCE_ADD, 0x100000c5, const uintptr_t *)        /* {entry} */ \
    X(UI_MSG_GUILD_ALLIANCE_REMOVE, 0x100000c6, const uintptr_t *)     /* {guildIndex} */ \
    X(UI_MSG_GUILD_ALLIANCE_CLEAR, 0x100000c7, UiNoData) \
    X(UI_MSG_GUILD_JOINED, 0x100000c8, const uintptr_t *)              /* {name, tag, seven emblem values} */ \
    X(UI_MSG_GUILD_LEFT, 0x100000c9, UiNoData) \
    X(UI_MSG_GUILD_MAP_HOLDERS, 0x100000ca, UiNoData) \
    X(UI_MSG_GUILD_READY, 0x100000cb, UiNoData) \
    X(UI_MSG_GUILD_OWN_RANK, 0x100000cc, const uintptr_t *)            /* {rank} */ \
    X(UI_MSG_GUILD_DETAILS, 0x100000cd, const uintptr_t *)             /* {guildIndex} */ \
    X(UI_MSG_GUILD_SUMMARY, 0x100000ce, const uintptr_t *)             /* {guildIndex} */ \
    X(UI_MSG_GUILD_FIGURE_B, 0x100000cf, const uintptr_t *)            /* {figureB} */ \
    X(UI_MSG_GUILD_EVENT_ADD, 0x100000d0, const uintptr_t *)           /* {event} */ \
    X(UI_MSG_GUILD_ALLEGIANCE, 0x100000d1, const uintptr_t *)          /* {allegiance, factionPoints} */ \
    X(UI_MSG_GUILD_INVITE_ADD, 0x100000d2, const uintptr_t *)          /* {invitation} */ \
    X(UI_MSG_GUILD_INVITE_REMOVE, 0x100000d3, const uintptr_t *)       /* {slot} */ \
    X(UI_MSG_GUILD_STATUS, 0x100000d4, const uintptr_t *)              /* {guildIndex, status} */ \
    X(UI_MSG_GUILD_MEMBER_ADD, 0x100000d5, const uintptr_t *)          /* {member view} */ \
    X(UI_MSG_GUILD_MEMBER_REMOVE, 0x100000d6, const uintptr_t *)       /* {slot} */ \
    X(UI_MSG_GUILD_MEMBER_UPDATE, 0x100000d7, const uintptr_t *)       /* {member view, old receivedMs, old status} */ \
    X(UI_MSG_GUILD_HALL_MAP, 0x100000d8, const uintptr_t *)            /* {mapId} */ \
    X(UI_MSG_GUILD_ANNOUNCEMENT, 0x100000d9, const uintptr_t *)        /* {text, author} */ \
    X(UI_MSG_GUILD_FIGURE_C, 0x100000da, const uintptr_t *)            /* {figureC} */ \
    X(UI_MSG_GUILD_FIGURE_A, 0x100000db, const uintptr_t *)            /* {figureA} */ \
    X(UI_MSG_GUILD_REQUEST_RESULT, 0x100000dc, const uintptr_t *)      /* {requestId, result} */ \
    X(UI_MSG_GUILD_TABARD_REFRESH, 0x100000dd, UiNoData) \
    X(UI_MSG_TIMED_NOTICE, 0x100000de, const ChCliTimedNotice *) \
    X(UI_MSG_TIMED_NOTICE_END, 0x100000df, const uint32_t *)           /* {value} */ \
    X(UI_MSG_ITEM_BAG_ADDED, 0x100000e0, const uint32_t *)             /* {owner, bag index, container item or 0} */ \
    X(UI_MSG_ITEM_BAG_COMPACTED, 0x100000e1, const uint32_t *)         /* {owner, bag index} */ \
    X(UI_MSG_ITEM_BAGS_SWAPPED, 0x100000e2, const uint32_t *)          /* {owner, a, b} */ \
    X(UI_MSG_ITEM_BAG_REMOVED, 0x100000e3, const uint32_t *)           /* {owner, bag index} */ \
    X(UI_MSG_ITEM_BAG_RESIZED, 0x100000e4, const uint32_t *)           /* {owner, bag index, slot count} */ \
    X(UI_MSG_ITEM_WEAPON_SET_SELECTED, 0x100000e6, const uint32_t *)   /* {owner, set} */ \
    X(UI_MSG_ITEM_WEAPON_BAR_NOTICE, 0x100000e7, const uint32_t *)     /* {0, value} */ \
    X(UI_MSG_ITEM_WEAPON_SET_CHANGED, 0x100000e8, const uint32_t *)    /* {owner, set} */ \
    X(UI_MSG_ITEM_GOLD_CHARACTER, 0x100000e9, const uint32_t *)        /* {owner, gold} */ \
    X(UI_MSG_ITEM_GOLD_STORAGE, 0x100000ea, const uint32_t *)          /* {owner, gold} */ \
    X(UI_MSG_ITEM_PLACED, 0x100000eb, const uint32_t *)                /* {owner, item, bag index, slot} */ \
    X(UI_MSG_ITEM_EQUIPPED, 0x100000ec, const uint32_t *)              /* {owner, item, slot, shown} */ \
    X(UI_MSG_ITEM_WEAPON_SET_MASK, 0x100000ed, const uint32_t *)       /* {owner, item, mask} */ \
    X(UI_MSG_ITEM_REMOVED, 0x100000ee, const uint32_t *)               /* {owner, item, bag index, slot} */ \
    X(UI_MSG_ITEM_UNEQUIPPED, 0x100000ef, const uint32_t *)            /* {owner, item, slot} */ \
    X(UI_MSG_ITEM_BOOK_NOTICE, 0x100000f0, const uint32_t *)           /* {value} */ \
    X(UI_MSG_ITEM_VIEW_NOTICE, 0x100000f1, const uint32_t *)           /* {a, b} */ \
    /* {list, entries moved} after a fill; {list} after a removal or the reset */ \
    X(UI_MSG_ITEM_MARKET_LIST, 0x100000f2, const uint32_t *) \
    X(UI_MSG_ITEM_PICKED_UP, 0x100000f3, const uint32_t *)             /* {item, carrier} */ \
    X(UI_MSG_ITEM_CONFIRM, 0x100000f4, const uint32_t *)               /* {item} */ \
    X(UI_MSG_ITEM_REPLACED, 0x100000f5, const uint32_t *)              /* {item} */ \
    X(UI_MSG_ITEM_DESTROYED, 0x100000f6, const uint32_t *)             /* {item} */ \
    X(UI_MSG_ITEM_TEMPLATES, 0x100000f7, const uint32_t *)             /* {owner} */ \
    X(UI_MSG_ITEM_KEPT, 0x100000f8, const uint32_t *)                  /* {item} */ \
    X(UI_MSG_PVP_ITEM_UNLOCKS, 0x100000f9, UiNoData) \
    X(UI_MSG_ITEM_SALVAGE_OFFER, 0x100000fa, const uint32_t *)         /* {a, b, value 0, value 1, value 2} */ \
    X(UI_MSG_ITEM_SALVAGE_CLOSE, 0x100000fb, UiNoData) \
    X(UI_MSG_ITEM_SALVAGE_DONE, 0x100000fc, UiNoData) \
    X(UI_MSG_ITEM_SALVAGE_STEP, 0x100000fd, UiNoData) \
    X(UI_MSG_ITEM_SALVAGE_RESULT, 0x100000fe, const uint32_t *)        /* {value} */ \
    X(UI_MSG_ITEM_SALVAGE_KIT, 0x100000ff, const uint32_t *)          /* {kit item, value} */ \
    X(UI_MSG_ITEM_SKILL_TOME_OFFER, 0x10000100, const uint32_t *)      /* {item, a, b} */ \
    X(UI_MSG_TRADE_ITEM_OFFERED, 0x10000101, const uint32_t *)         /* {itemId} */ \
    X(UI_MSG_TRADE_ITEM_WITHDRAWN, 0x10000102, const uint32_t *)       /* {itemId} */ \
    X(UI_MSG_ITEM_CHANGED, 0x10000103, const uint32_t *)               /* {item} */ \
    X(UI_MSG_ITEM_FILES_READY, 0x10000104, const uint32_t *)           /* {value} */ \
    X(UI_MSG_ITEM_UPGRADE_OFFER, 0x10000105, const uint32_t *)         /* {a, b, value 0, value 1, value 2} */ \
    X(UI_MSG_ITEM_UPGRADE_OPEN, 0x10000106, const uint32_t *)          /* {a, b} */ \
    X(UI_MSG_ITEM_UPGRADE_CLOSE, 0x10000107, UiNoData) \
    X(UI_MSG_ITEM_UPGRADE_DONE, 0x10000108, UiNoData) \
    X(UI_MSG_ITEM_UPGRADE_RESULT, 0x10000109, const uint32_t *)        /* {value} */ \
    X(UI_MSG_OBSERVE_REQUEST_DONE, 0x1000010a, UiNoData) \
    X(UI_MSG_OBSERVER_RANKING, 0x1000010b, const ChCliObserverRankingMsg *) \
    X(UI_MSG_OBSERVE_LIST_READY, 0x1000010c, UiNoData) \
    X(UI_MSG_GAME_LEAVE, 0x1000010d, const uint32_t *)                 /* {reason} */ \
    X(UI_MSG_LOAD_SCREEN_SHOW, 0x1000010e, const MsCliLoadScreenMsg *) \
    X(UI_MSG_RECONNECT_SHOW, 0x1000010f, const MsCliReconnectMsg *) \
    /* manifest, posted when its kind-0 download completed */ \
    X(UI_MSG_MANIFEST_SKILL_FILES, 0x10000110, const MsnSkillFilesMsg *) \
    X(UI_MSG_PARTY_OWN_SET, 0x10000111, const uintptr_t *) \
    X(UI_MSG_PARTY_CALLED_TARGET, 0x10000112, const uintptr_t *) \
    /* the party client posts it when its battle list changes */ \
    X(UI_MSG_TOURNAMENTS_CHANGED, 0x10000113, UiNoData) \
    X(UI_MSG_PARTY_LAUNCH_RESULT, 0x10000114, const uintptr_t *) \
    X(UI_MSG_PARTY_LAUNCHED, 0x10000115, const uintptr_t *) \
    X(UI_MSG_PARTY_REFUSED, 0x10000116, const uintptr_t *) \
    X(UI_MSG_PARTY_STATE_BIT4, 0x10000117, const uintptr_t *) \
    X(UI_MSG_PARTY_HERO_ADDED, 0x10000118, const uintptr_t *) \
    X(UI_MSG_PARTY_HERO_REMOVED, 0x10000119, const uintptr_t *) \
    X(UI_MSG_PARTY_HEROES_CLEARED, 0x1000011a, const uintptr_t *) \
    X(UI_MSG_PARTY_HENCHMAN_ADDED, 0x1000011b, const uintptr_t *) \
    X(UI_MSG_PARTY_HENCHMAN_REMOVED, 0x1000011c, const uintptr_t *) \
    X(UI_MSG_PARTY_INCOMING_ADDED, 0x1000011d, const uintptr_t *) \
    X(UI_MSG_PARTY_OUTGOING_ADDED, 0x1000011e, const uintptr_t *) \
    X(UI_MSG_PARTY_LEADER_CHANGED, 0x1000011f, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_ADDED, 0x10000120, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_BIT0_SET, 0x10000121, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_BIT2_CLEARED, 0x10000122, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_BIT0_CLEARED, 0x10000123, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_BIT2_SET, 0x10000124, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_REMOVED, 0x10000125, const uintptr_t *) \
    X(UI_MSG_PARTY_PLAYER_TOGGLE, 0x10000126, const uintptr_t *) \
    X(UI_MSG_PARTY_LOCK_CHANGED, 0x10000127, const uintptr_t *) \
    X(UI_MSG_PARTY_STATE_BIT8, 0x10000128, const uintptr_t *) \
    X(UI_MSG_PARTY_REQUEST_RESULT, 0x10000129, const uintptr_t *) \
    X(UI_MSG_PARTY_NOTICE, 0x1000012a, const uintptr_t *) \
    X(UI_MSG_PARTY_FORMATION_LISTS, 0x1000012b, const uintptr_t *) \
    X(UI_MSG_PARTY_STATE_BIT5, 0x1000012c, const uintptr_t *) \
    X(UI_MSG_PARTY_MATCH_ACTIVE, 0x1000012d, const uintptr_t *) \
    X(UI_MSG_PARTY_REQUEST_REMOVED, 0x1000012e, const uintptr_t *) \
    X(UI_MSG_PARTY_VALUE_CHANGED, 0x1000012f, const uintptr_t *) \
    X(UI_MSG_PARTY_SEARCH_ADDED, 0x10000130, const uintptr_t *)        /* {entry} */ \
    X(UI_MSG_PARTY_SEARCH_OWN_SET, 0x10000131, const uintptr_t *)      /* {id} */ \
    X(UI_MSG_PARTY_SEARCH_REMOVED, 0x10000132, const uintptr_t *)      /* {id} */ \
    X(UI_MSG_PARTY_SEARCH_CHANGED, 0x10000133, const uintptr_t *)      /* {entry, change mask} */ \
    X(UI_MSG_PARTY_SEARCH_INCOMING_ADDED, 0x10000134, const uintptr_t *) /* {id} */ \
    X(UI_MSG_PARTY_SEARCH_LINK_REMOVED, 0x10000135, const uintptr_t *) /* {id} */ \
    X(UI_MSG_PARTY_SEARCH_OUTGOING_ADDED, 0x10000136, const uintptr_t *) /* {id} */ \
    X(UI_MSG_PARTY_BATTLE_RESULT, 0x10000137, const uintptr_t *) \
    X(UI_MSG_PARTY_MINION_ADDED, 0x10000138, const uintptr_t *) \
    X(UI_MSG_PARTY_MINION_REMOVED, 0x10000139, const uintptr_t *) \
    X(UI_MSG_TOURNAMENT_NOTICE, 0x1000013a, const MsCliTournNotice *) \
    X(UI_MSG_PARTY_SUCCESS_NOTICE, 0x1000013b, const uintptr_t *) \
    X(UI_MSG_CHAT_FILTER_CHANGED, 0x1000013c, const uint32_t *)        /* {the new chat filter level} */ \
    X(UI_MSG_PREF_VALUE, 0x1000013d, const uint32_t *)                 /* {index, new value} */ \
    X(UI_MSG_PREF_FLAG, 0x1000013e, const uint32_t *)                  /* {index, new value} */ \
    X(UI_MSG_PREF_ENUM, 0x1000013f, const uint32_t *)                  /* {index, new value} */ \
    X(UI_MSG_PREF_WINDOW, 0x10000140, const PrefWindowMsg *) \
    X(UI_MSG_RATING_NOTICE_START, 0x10000141, UiNoData) \
    X(UI_MSG_RATING_NOTICE_STOP, 0x10000142, UiNoData) \
    X(UI_MSG_PROMOTION_ENDED, 0x10000143, const uint32_t *)            /* {promotion id} */ \
    /* {promotion id, seconds, seconds to the deadline, deadline} */ \
    X(UI_MSG_PROMOTION, 0x10000144, const uint32_t *) \
    X(UI_MSG_CHAT_NOTICE, 0x10000145, const uint32_t *)                /* {promotion id, seconds left, 0} */ \
    X(UI_MSG_DAMAGE_LINE, 0x10000146, const ChCliDamageLineMsg *) \
    X(UI_MSG_DAMAGE_CLEARED, 0x10000147, UiNoData) \
    X(UI_MSG_QUEST_ADD, 0x10000148, const ChCliQuestMsg *)             /* ChCliQuestMsg, the message's flags */ \
    X(UI_MSG_QUEST_DETAILS, 0x10000149, const ChCliQuestMsg *) \
    X(UI_MSG_QUEST_ACTIVE_CLEARED, 0x1000014a, UiNoData) \
    X(UI_MSG_QUEST_ACTIVE_MOVED, 0x1000014b, const ChCliQuestMsg *) \
    X(UI_MSG_QUEST_REMOVED, 0x1000014c, const ChCliIdMsg *) \
    X(UI_MSG_QUEST_ACTIVE_SET, 0x1000014d, const ChCliQuestMsg *) \
    X(UI_MSG_QUEST_MARKER, 0x1000014e, const ChCliQuestMsg *) \
    X(UI_MSG_QUEST_VALUES, 0x1000014f, const ChCliEntryList *) \
    X(UI_MSG_GAIN_VALUES, 0x10000150, const ChCliPointsEntryList *) \
    X(UI_MSG_LOCATION_LIST, 0x10000151, const ChCliLocationList *) \
    X(UI_MSG_LOCATION_VALUES, 0x10000152, const ChCliLocationValues *) \
    X(UI_MSG_SERVER_BIT_SET, 0x10000153, const ChCliPointsEntryList *) \
    X(UI_MSG_OBJECTIVE_ADDED, 0x10000154, const ChCliObjectiveMsg *) \
    X(UI_MSG_OBJECTIVE_DONE, 0x10000155, const ChCliIdMsg *) \
    X(UI_MSG_OBJECTIVE_TEXT, 0x10000156, const ChCliIdMsg *) \
    X(UI_MSG_TEXT_PAIR_NOTICE, 0x10000157, const ChCliTextPairNotice *) \
    X(UI_MSG_SCORE_SET, 0x10000158, UiNoData) \
    X(UI_MSG_SCORE_UPDATE, 0x10000159, const uint32_t *)               /* {the new row count} */ \
    X(UI_MSG_TOURNAMENT_TABLE_READY, 0x1000015a, UiNoData) \
    X(UI_MSG_TOURNAMENT_MATCHES, 0x1000015b, const uint32_t *)         /* {tournament, list} */ \
    X(UI_MSG_TRADE_CLOSED, 0x1000015c, UiNoData) \
    X(UI_MSG_TRADE_PARTNER_MONEY, 0x1000015d, UiNoData) \
    X(UI_MSG_TRADE_ENDED, 0x1000015e, UiNoData) \
    X(UI_MSG_TRADE_STARTED, 0x1000015f, const uint32_t *)              /* {1 asked / 0 asking, value} */ \
    X(UI_MSG_TRADE_SERVER6, 0x10000160, UiNoData) \
    X(UI_MSG_TRADE_PARTNER_OFFER_CLEARED, 0x10000161, UiNoData) \
    X(UI_MSG_TRADE_NOTICE, 0x10000162, UiNoData) \
    X(UI_MSG_TRADE_VALUE, 0x10000163, const uint32_t *)                /* {value} */ \
    X(UI_MSG_TRADE_REQUEST_FAILED, 0x10000164, UiNoData) \
    X(UI_MSG_TRADE_REQUEST_DONE, 0x10000165, UiNoData) \
    X(UI_MSG_CHAR_CREATE_QUERY_CANCELLED, 0x10000166, UiNoData)         /* out: non-zero when creation was cancelled */ \
    X(UI_MSG_CHAR_CREATE_QUERY_KEEP, 0x10000167, UiNoData)              /* out: non-zero when creation stays */ \
    X(UI_MSG_HUD_LAYOUT_QUERY, 0x10000168, GmHudTableDesc *)           /* the game view fills in its HUD table */ \
    X(UI_MSG_AUTO_TOURN_TOGGLE, 0x10000169, UiNoData) \
    X(UI_MSG_CREDITS_SHOW, 0x1000016a, UiNoData) \
    X(UI_MSG_EXIT_DIALOG_OPEN, 0x1000016b, UiNoData) \
    X(UI_MSG_OPTIONS_TOGGLE, 0x1000016c, UiNoData) \
    X(UI_MSG_DISTRICT_COUNTS, 0x1000016d, const UiDistrictCountsMsg *) /* the (map, region) pair answered */ \
    X(UI_MSG_SCREEN_STATE_QUERY, 0x1000016f, UiNoData)                 /* out: the screen-state word, preset to 10 */ \
    X(UI_MSG_TRAVEL_CANCELLED, 0x10000170, UiNoData) \
    X(UI_MSG_ITEM_ICON_CHANGED, 0x10000171, uint32_t)                  /* the item id */ \
    X(UI_MSG_CUSTOMIZE_END, 0x10000173, UiNoData)                      /* the customisation tab went */ \
    X(UI_MSG_CUSTOMIZE_MODE, 0x10000174, uint32_t)                     /* 1 while the customisation tab shows */ \
    X(UI_MSG_TRAVEL_MAP_549, 0x10000175, UiNoData) \
    X(UI_MSG_TRAVEL_BY_KEY, 0x10000176, const uint8_t *)                /* the 16-byte key */ \
    X(UI_MSG_TRAVEL_PENDING, 0x10000177, UiNoData) \
    X(UI_MSG_TRAVEL_RETURN, 0x10000178, UiNoData) \
    X(UI_MSG_TRAVEL_DISTRICT, 0x10000179, const int32_t *)              /* {mapId, region, language, district} */ \
    X(UI_MSG_OPEN_URL, 0x1000017a, const char *)                       /* the address, UTF-8 */ \
    X(UI_MSG_URL_DECLINED, 0x1000017b, const char *)                    /* the address, UTF-8 */ \
    X(UI_MSG_URL_OPENED, 0x1000017c, const char *)                      /* the address, UTF-8 */ \
    X(UI_MSG_RETURN_PROMPT, 0x1000017d, uint32_t)                       /* the value itself */ \
    X(UI_MSG_RETURN_PROMPT_STATE, 0x1000017f, UiNoData)                 /* out: the stored value */ \
    X(UI_MSG_AGENT_COMMANDER_CLOSED, 0x10000180, uint32_t)            /* the commanded agent */ \
    X(UI_MSG_HERO_COMMANDER_QUERY, 0x10000181, uint32_t)              /* the agent; out: uint32_t, 1 when one commands it */ \
    X(UI_MSG_AGENT_COMMANDER_SET, 0x10000182, uint32_t)               /* the commanded agent */ \
    X(UI_MSG_HERO_COMMANDER_MOVED, 0x10000183, uint32_t)               /* the hero's agent word */ \
    X(UI_MSG_AGENT_TEXT_HOVER, 0x10000184, uint32_t)                 /* the agent under an agent text, 0 none */ \
    X(UI_MSG_MISSION_STATUS_QUERY_LOCK, 0x10000185, uint32_t *)       /* out: non-zero while the tournament button is locked */ \
    X(UI_MSG_TOURNAMENT_SHOW, 0x10000186, uint32_t)          /* the tournament to show */ \
    X(UI_MSG_MISSION_STATUS_LOCK, 0x10000187, uint32_t)               /* 0: the tournament button enabled */ \
    X(UI_MSG_CHAT_INSERT_TEXT, 0x10000188, const char16_t *)            /* appended to the chat's message edit */ \
    X(UI_MSG_SKILLS_WINDOW_AGENT, 0x1000018a, uint32_t)                 /* the agent the skills window edits, 0 closed */ \
    X(UI_MSG_SKILLBAR_QUERY_DECK_AGENT, 0x1000018b, uint32_t *)         /* out: the agent the skills window edits */ \
    X(UI_MSG_SKILLBAR_OPEN_DECK_BUILDER, 0x1000018c, uint32_t)          /* the agent whose skills to edit */ \
    X(UI_MSG_SEALED_DECK_CHANGED, 0x1000018e, const uint32_t *)        /* {seed, count, five class flags, value} */ \
    X(UI_MSG_DYE_OPEN, 0x1000018f, uint32_t)                         /* the dye item */ \
    X(UI_MSG_CHAT_EXAMINE_TARGET, 0x10000190, UiNoData) \
    X(UI_MSG_CHAT_TOGGLE_EXAMINE, 0x10000191, UiNoData) \
    X(UI_MSG_HAIR_STYLE_OPEN, 0x10000192, UiNoData) \
    X(UI_MSG_HELP_GUIDE_MISSIONS, 0x10000193, UiNoData)               /* the recent missions changed */ \
    X(UI_MSG_HELP_GUIDE_SKILLS, 0x10000194, UiNoData)                 /* the recent skills changed */ \
    X(UI_MSG_CHAT_HELP, 0x10000195, UiNoData) \
    X(UI_MSG_HERO_COMMANDER_CLOSE, 0x10000196, uint32_t)               /* the hero agent */ \
    X(UI_MSG_HERO_COMMANDER_OPEN, 0x10000197, uint32_t)                /* the hero agent */ \
    X(UI_MSG_HERO_COMMANDER_TOGGLE, 0x10000198, uint32_t)               /* the hero's agent */ \
    X(UI_MSG_HINT_SHOWN, 0x10000199, uint32_t)                          /* the hint kind */ \
    X(UI_MSG_SKILLBAR_QUERY_TOGGLE_KEY, 0x1000019a, uint32_t *)         /* out: 1 while the hero toggle key is held */ \
    X(UI_MSG_INVENTORY_SHOWN_AGENT, 0x1000019b, uint32_t *)           /* in: the controlled agent; out: the agent the equipment page shows */ \
    X(UI_MSG_ITEM_EQUIP, 0x1000019c, const uint32_t *)               /* {item, agent} */ \
    X(UI_MSG_ITEM_MOVE, 0x1000019d, const uint32_t *)                /* {item, bag, slot, split} */ \
    X(UI_MSG_ITEM_MOVE_ENDED, 0x1000019e, UiNoData) \
    X(UI_MSG_CORE_ACTION_PLAYER, 0x1000019f, uint32_t)                  /* the player's agent to trade with */ \
    X(UI_MSG_ITEM_UPGRADE_START, 0x100001a0, const uint32_t *)       /* {0, value, item, value} */ \
    X(UI_MSG_MISSION_STATUS_CONFIRM, 0x100001a1, const uint32_t *)   /* {the entry's context} */ \
    X(UI_MSG_PARTY_BATTLE_SHOW, 0x100001a2, const uint32_t *)        /* {show} */ \
    X(UI_MSG_PET_COMMANDER_NUMBER, 0x100001a3, uint32_t)            /* the pet's agent; out: uint32_t, its number in the party */ \
    X(UI_MSG_PARTY_SEARCH_CLOSED, 0x100001a4, UiNoData) \
    X(UI_MSG_PARTY_SEARCH_QUERY, 0x100001a5, UiNoData)                /* out: uint32_t, 1 while the window is open */ \
    X(UI_MSG_PARTY_SEARCH_OPENED, 0x100001a6, UiNoData) \
    X(UI_MSG_PARTY_SEARCH_TOGGLE, 0x100001a7, UiNoData) \
    X(UI_MSG_PARTY_TINT_RANDOM, 0x100001a8, UiNoData)               /* the party panel takes a random team colour */ \
    X(UI_MSG_PET_COMMANDER_CLOSE, 0x100001a9, uint32_t)               /* the pet's agent */ \
    X(UI_MSG_PET_COMMANDER_CLOSED, 0x100001aa, uint32_t)            /* the pet's agent */ \
    X(UI_MSG_PET_COMMANDER_QUERY, 0x100001ab, uint32_t)             /* the pet's agent; out: uint32_t, non-zero when one shows it */ \
    X(UI_MSG_PET_COMMANDER_OPEN, 0x100001ac, uint32_t)                 /* the pet's agent */ \
    X(UI_MSG_PET_COMMANDER_OPENED, 0x100001ad, uint32_t)            /* the pet's agent */ \
    X(UI_MSG_PET_COMMANDER_TOGGLE, 0x100001ae, uint32_t)                /* the pet's agent */ \
    X(UI_MSG_POSSE_SELECTION_CHANGED, 0x100001af, UiNoData)             /* the rosters' shared member changed */ \
    X(UI_MSG_MISSION_STATUS_REFRESH, 0x100001b0, UiNoData)              /* the mission status hears it and changes nothing */ \
    X(UI_MSG_SKILL_LIST_GROUP_STATE, 0x100001b2, const uint32_t *)     /* {agent, list kind, sort method, group key, expanded} */ \
    X(UI_MSG_TEMPLATE_CLOSE, 0x100001b3, uint32_t)                      /* the template window's kind 2..6 */ \
    X(UI_MSG_TEMPLATE_IS_OPEN, 0x100001b4, uint32_t)                    /* kind 2..6; out: uint32_t, non-zero when open */ \
    X(UI_MSG_TEMPLATE_LOAD, 0x100001b5, const uint32_t *)               /* {1 equipment or 0 skills, own agent} */ \
    X(UI_MSG_TEMPLATE_MANAGE, 0x100001b6, const uint32_t *)             /* {2} */ \
    X(UI_MSG_TEMPLATE_SAVE_OPEN, 0x100001b7, const uint32_t *)               /* {1 equipment or 0 skills, own agent} */ \
    X(UI_MSG_TEMPLATE_CODE_OPEN, 0x100001b8, const TemplatesCodeParam *) /* {0, kind, code, name} */

enum UiMsg : uint32_t {
#define VD_UI_MSG_ENUM(name, code, payload) name = code,
    VD_UI_MSG_TABLE(VD_UI_MSG_ENUM)
#undef VD_UI_MSG_ENUM
};

// The data word's type of one message id. Each family of ids specialises it
// for its own enum type; an id without a row has no payload type and every
// typed post or read of it fails to compile.
template <auto Id>
struct UiPayloadOf;
template <auto Id>
using UiPayload = typename UiPayloadOf<Id>::Type;

// One row of a family's payload table (at namespace scope).
#define VD_UI_PAYLOAD(id, payload) \
    template <>                    \
    struct UiPayloadOf<id> {       \
        using Type = payload;      \
    };
#define VD_UI_MSG_PAYLOAD(name, code, payload) VD_UI_PAYLOAD(name, payload)
VD_UI_MSG_TABLE(VD_UI_MSG_PAYLOAD)
#undef VD_UI_MSG_PAYLOAD

// A payload is a pointer, a value of at most a word, or UiNoData.
template <typename T>
inline constexpr bool kUiPayloadFits =
    std::is_same_v<T, UiNoData> || std::is_pointer_v<T> || (std::is_integral_v<T> && sizeof(T) <= sizeof(uintptr_t)) ||
    (std::is_enum_v<T> && sizeof(T) <= sizeof(uintptr_t));

// The data word that carries a payload.
template <auto Id>
uintptr_t UiWord(UiPayload<Id> payload = {}) {
    using T = UiPayload<Id>;
    static_assert(kUiPayloadFits<T>, "a payload is a pointer, a value of a word at most, or UiNoData");
    if constexpr (std::is_same_v<T, UiNoData>)
        return 0;
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(payload);
    else
        return uintptr_t(payload);
}

// The payload a data word carries: the one place a data word becomes its
// payload type.
template <auto Id>
UiPayload<Id> UiArg(uintptr_t value) {
    using T = UiPayload<Id>;
    static_assert(kUiPayloadFits<T>, "a payload is a pointer, a value of a word at most, or UiNoData");
    if constexpr (std::is_same_v<T, UiNoData>)
        return T{};
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(value);
    else
        return T(value);
}

// True when no two of the count codes are equal.
constexpr bool UiMsgCodesDistinct(const uint32_t *codes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if (codes[i] == codes[j])
                return false;
        }
    }
    return true;
}

inline constexpr uint32_t kUiMsgCodes[] = {
#define VD_UI_MSG_CODE(name, code, payload) code,
    VD_UI_MSG_TABLE(VD_UI_MSG_CODE)
#undef VD_UI_MSG_CODE
};
inline constexpr size_t kUiMsgCount = sizeof(kUiMsgCodes) / sizeof(kUiMsgCodes[0]);

static_assert(UiMsgCodesDistinct(kUiMsgCodes, kUiMsgCount), "two names for one UI message code");

#define VD_UI_MSG_CHECK(name, code, payload)                                                 \
    static_assert(code >= 0x10000000u, #name ": UI message codes start at 0x10000000");     \
    static_assert(kUiPayloadFits<payload>, #name ": a pointer, a value of a word at most, or UiNoData");
VD_UI_MSG_TABLE(VD_UI_MSG_CHECK)
#undef VD_UI_MSG_CHECK
