// SPDX-License-Identifier: MIT
// Points the reader link at the user's devices: the Ports/COM<n> mapping and the USB identity
// overrides from the settings store.
#pragma once

#include "core/link/CReaderLink.h"

void WireLinkFromSettingsStore(CReaderLink& link);
