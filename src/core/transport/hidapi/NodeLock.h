// SPDX-License-Identifier: MIT
// An advisory exclusive lock on a device node, on a descriptor of our own. hidraw lets any
// number of processes open a node and write reports into it; the lock keeps a second program
// (or a second link of this one) from driving a reader that one already drives.
#pragma once

#include <string>

// Opens the node (read and write, close-on-exec, never as a controlling terminal) and takes
// flock(LOCK_EX | LOCK_NB) on it. The descriptor holds the lock until it is closed. -1 on
// failure with errno set: EBUSY when another open file holds the lock, else open's reason
// (EACCES for permissions, ENOENT).
int LockNode(const std::string& strPath);

// The process that holds an flock on the node, as /proc/locks tells it; 0 when none holds one
// or the system does not say (a process of another PID namespace).
int NodeLockHolder(const std::string& strPath);
