/*
 * Declares one Chat function; Game/View/ViewWindow.cpp includes this from another Game directory.
 */
#pragma once
void ChatWindowOpen();
