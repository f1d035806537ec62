// SPDX-License-Identifier: MIT
// The time limits and pauses of the connection handshake (also the floor a plan counts for
// every opening).
#pragma once

namespace handshake {

inline constexpr int kReplyWaitMs = 100;     // the probe, the three 'P' and 'W'
inline constexpr int kIdentityWaitMs = 500;  // the identity query inside the handshake
inline constexpr int kPauseMs = 100;         // before the second and third 'P', 'I' and 'W'
inline constexpr int kParameterCommands = 3;

}  // namespace handshake
