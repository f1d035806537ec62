// SPDX-License-Identifier: MIT
// A line of --list: the reader's USB serial string is its own text, written out as shown text.
#include "cli/commands/List.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/ConnectMode.h"
#include "unit/engine/EngineTestSupport.h"

namespace {

TEST(ListLine, TheSerialStringIsShownWrittenOut) {
    ReaderListEntry entry;
    entry.device = {CONNECT_USB, "/dev/hidraw3", "1-1.2", enginetest::kHostileReplyText,
                    0x1234,      0x5678};
    EXPECT_EQ(FormatListLine(entry, false),
              "usb  /dev/hidraw3  1-1.2  " + enginetest::kHostileReplyShown);
}

}  // namespace
