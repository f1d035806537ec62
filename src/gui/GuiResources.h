// SPDX-License-Identifier: MIT
// The images compiled into the program (Resources.qrc). The library is static, so its
// resources are registered by a call rather than by a static object the linker may drop.
#pragma once

// Registers the resources once; every user of a ":/pellorin/" path calls it first.
void EnsureGuiResources();
