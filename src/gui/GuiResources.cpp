// SPDX-License-Identifier: MIT
#include "gui/GuiResources.h"

#include <QtGlobal>

void EnsureGuiResources() {
    static const bool bRegistered = [] {
        Q_INIT_RESOURCE(Resources);
        return true;
    }();
    (void)bRegistered;
}
