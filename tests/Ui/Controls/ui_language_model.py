#!/usr/bin/env python3
"""The interface language slots' acceptance, written from their rules alone.

Prints one line per combination of screen state, installation territory,
login region, the mission instance's flag C, slot and language:
"screen territory region flag slot language accepted reason".
"""

SCREENS = (1, 6, 8, 10)
TERRITORIES = (-1, 0, 5, 6)
REGIONS = (-2, -1, 0, 1, 2, 3, 4, 5, 6)
FLAGS = (0, 1)
SLOTS = (0, 1, 2)
LANGUAGES = range(18)

NO_TEXT, WRONG_SLOT, STORE, REGION = 1, 2, 3, 4


def has_text(language):
    return language != 7


def has_voice(language):
    return 0 <= language <= 5 or language == 7


def accept(screen, territory, region, flag, slot, language):
    """(accepted, reason)"""
    if slot == 0:
        fits = has_text(language)
    elif slot == 1:
        fits = has_voice(language)
    else:
        fits = False
    if not fits:
        return 0, WRONG_SLOT
    # Before a game screen answers, only the territory counts, and its
    # refusals name no reason.
    if screen in (1, 10):
        if territory not in (5, 6):
            return 1, 0
        if slot == 1:
            return (1, 0) if language in (7, 0) else (0, 0)
        return (1, 0) if language == 7 else (0, 0)
    if flag:
        return 1, 0
    if screen == 6 and (language == 6 or language >= 11):
        return 0, STORE
    if region in (5, 6):
        if language == 7 or (slot == 1 and language == 0):
            return 1, 0
        return 0, REGION
    if language == 7:
        return 0, NO_TEXT
    return 1, 0


def main():
    out = []
    for screen in SCREENS:
        for territory in TERRITORIES:
            for region in REGIONS:
                for flag in FLAGS:
                    for slot in SLOTS:
                        for language in LANGUAGES:
                            accepted, reason = accept(screen, territory, region, flag, slot, language)
                            out.append("%d %d %d %d %d %d %d %d" % (screen, territory, region, flag, slot,
                                                                    language, accepted, reason))
    print("\n".join(out))


if __name__ == "__main__":
    main()
