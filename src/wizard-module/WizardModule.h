// SPDX-License-Identifier: MIT
// The wizard as a loadable module: the program loads it only when a display can be reached, so
// a terminal run never maps the Qt Widgets, X11 and udev libraries. The module exports this one
// entry; everything else in it is hidden.
#pragma once

// File name of the module. The program looks for it beside itself (the build tree), then in
// the installed module folder.
inline constexpr const char* kWizardModuleFileName = "libpellorin-wizard.so";
inline constexpr const char* kWizardEntryName = "pellorin_run_wizard";

// Runs the wizard on the display with the hidapi back-end; returns the process exit code.
// pszDevice: the reader named with --device, or null.
extern "C" int pellorin_run_wizard(int argc, char** argv, const char* pszDevice);
using WizardEntry = int (*)(int argc, char** argv, const char* pszDevice);
