// SPDX-License-Identifier: MIT
// The graphical run of the program: a Qt application on the display, the application object's
// start-up with the wizard, and its exit code.
#pragma once

#include "core/transport/HidBackend.h"
#include "gui/CLoaderWizard.h"

// The run for main() when a display is there. argv is read as the program's command line
// (Qt's own options are not taken out of it). Returns the process exit code.
int RunWizardApplication(int argc, char** argv, IHidBackend& hidBackend);

// The same with the services and clock given (tests): a missing store is the program's own
// settings file, a missing monitor the hidraw monitor. Uses the running QApplication if there
// is one.
int RunWizardApplication(int argc, char** argv, IHidBackend& hidBackend,
                         const WizardServices& services, IClock& clock);
