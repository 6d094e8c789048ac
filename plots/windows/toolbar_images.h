// The 24 x 24 button images of the plot windows' toolbars (the plot tool
// window's, the persistence-spectrum and the spectrogram window's), drawn
// once per thread, and the keys of their commands.
#pragma once

#include <cstdint>

#include "platform/gui/bitmap.h"

// The image of a toolbar command (a blank image for an unknown id).
const lv::Bitmap& ToolbarImage(uint32_t commandId);

// The key of a toolbar command while the focus is in its window ("Ctrl+1"
// ...; "" for an unknown id). Tools that look alike share a key: the tools
// from Ctrl+1 (location) to Ctrl+4 (both axes zoom), Ctrl+L the limits,
// Ctrl+0 automatic limits, Ctrl+Shift+V and Ctrl+Shift+H the scale locks,
// Ctrl+M the marker and Ctrl+Shift+M its placing.
const wchar_t* ToolbarShortcut(uint32_t commandId);
