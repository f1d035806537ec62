// SPDX-License-Identifier: MIT
// Whether a graphical display can be reached, decided before Qt is started: Qt aborts the
// process when it cannot open the display that the environment names (a stale DISPLAY over SSH,
// a closed X server), and a terminal run must never crash for that.
#pragma once

#include <string>

// The socket of a Wayland display name (absolute, or relative to $XDG_RUNTIME_DIR).
std::string WaylandSocketPath(const std::string& strDisplay, const std::string& strRuntimeDir);

// True when WAYLAND_DISPLAY or DISPLAY names a display whose socket accepts a connection, or
// when QT_QPA_PLATFORM asks for a platform that needs no display server (e.g. "offscreen").
bool DisplayReachable();
