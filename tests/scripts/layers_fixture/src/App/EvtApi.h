/*
 * Declares one App function; Base/rtl/Str.cpp includes this header from Base.
 */
#pragma once
void EvtStop();
