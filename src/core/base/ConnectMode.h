// SPDX-License-Identifier: MIT
#pragma once

// Fixes the numbers of the connection modes the status line names.
enum ConnectMode : int {
    CONNECT_NONE = 0,
    CONNECT_USB = 1,
    CONNECT_SERIAL = 2,
    CONNECT_VCOM = 3,
};
