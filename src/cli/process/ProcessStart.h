// SPDX-License-Identifier: MIT
// What the process sets up for itself before it opens anything.
#pragma once

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null where they are not), so that no
// device or file the program opens later becomes standard input, output or error; and sets the
// timer slack to 1 µs, so that the protocol's short pauses end when they should.
void PrepareProcess();
