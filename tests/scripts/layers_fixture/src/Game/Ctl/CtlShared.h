/*
 * Declares one Ctl function; Game/Items/ItemsWindow.cpp includes this beside a Skills header.
 */
#pragma once
void CtlSharedImage();
