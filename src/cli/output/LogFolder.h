// SPDX-License-Identifier: MIT
// The folder where terminal runs without --log-file keep their logs: a new file for each run,
// the oldest removed so that the folder holds at most kKeptLogs logs and about kKeptLogBytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kKeptLogs = 10;
inline constexpr std::int64_t kKeptLogBytes = 64LL * 1024 * 1024;

// $XDG_STATE_HOME/pellorin/logs (an absolute XDG_STATE_HOME only), else
// $HOME/.local/state/pellorin/logs; empty when neither can be found.
std::string LogFolder();

// The regular files directly in the folder (never through a link), oldest name first: the
// logs ("run-<UTC time>-<process>.log") and whatever else runs keep there.
std::vector<std::string> LogFolderFiles(const std::string& strFolder);

// Creates the folder (0700 for each part it makes) and a new log file in it, 0600, held with a
// shared lock so that no other run prunes it while it is written; then removes the oldest
// logs beyond the limits, never a held one nor the new one. -1 with strReason set when the
// folder or file cannot be made.
int OpenFolderLog(const std::string& strFolder, std::string& strPath, std::string& strReason);

// Removes the oldest logs of the folder until at most nKeep are left and their sizes add up to
// no more than nMaxBytes, skipping strKeep and logs that another run holds.
void PruneLogFolder(const std::string& strFolder, const std::string& strKeep, int nKeep,
                    std::int64_t nMaxBytes);
