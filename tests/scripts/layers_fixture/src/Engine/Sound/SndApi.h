/*
 * Declares one Sound function; Engine/Mdl/MdlModule.cpp includes this from a sibling module.
 */
#pragma once
void SndStop();
