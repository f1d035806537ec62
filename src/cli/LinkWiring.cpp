// SPDX-License-Identifier: MIT
#include "cli/LinkWiring.h"

// Makes DefaultPortPath the function by which the link maps ports.
void WireLinkFromSettingsStore(CReaderLink& link) {
    link.SetPortPathMapper(DefaultPortPath);
}
