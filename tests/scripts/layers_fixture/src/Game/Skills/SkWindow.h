/*
 * Declares one Skills function, reached from Game/Items/ItemsWindow.cpp, a different Game
 * directory.
 */
#pragma once
void SkWindowOpen();
