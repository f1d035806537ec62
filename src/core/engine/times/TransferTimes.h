// SPDX-License-Identifier: MIT
// Time limits, waits and sizes of a file transfer and of the steps around it.
#pragma once

namespace transfer {

inline constexpr int kWriteTimeoutMs = 40;      // every command
inline constexpr int kBeginReplyWaitMs = 200;   // reply to '1'; also the shortest storing time
inline constexpr int kShortReplyWaitMs = 100;   // 'J', 'W', 'Z' and the last install receive
inline constexpr int kBlockSize = 240;          // file bytes per '2' command
inline constexpr int kSerialBlockPauseMs = 40;  // after each block on RS-232
inline constexpr int kInstallWaitS = 100;
inline constexpr int kRebootWaitS = 20;
inline constexpr int kLongRebootWaitS = 30;
inline constexpr int kFixedRebootWaitS = 20;
inline constexpr int kFixedInstallWaitS = 90;
inline constexpr int kReformatWaitS = 60;
inline constexpr int kBatchCommandPauseMs = 100;  // before every batch command and before 'Z'
inline constexpr int kBatchReplyWaitMs = 500;
inline constexpr int kPackageFilePauseMs = 100;  // after each file of a package
inline constexpr int kRadioQueryWaitMs = 2000;

}  // namespace transfer

// How often a return watch looks while a wait runs.
inline constexpr int kReturnPollMs = 20;
// A reader that cannot be seen coming back is asked first after this long, then once a second.
inline constexpr int kProbeStartMs = 3000;
inline constexpr int kProbeIntervalMs = 1000;
