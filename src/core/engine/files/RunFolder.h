// SPDX-License-Identifier: MIT
// A private folder for one run (or one job of a run) below a shared parent folder: created with
// a unique name, mode 0700, and locked for as long as the object holds it, so that other runs can
// tell a live folder from one that a run which died left behind. Removed with all it holds when
// the object lets it go. Nothing here follows a symbolic link.
#pragma once

#include <string>

#include "core/base/UniqueFd.h"

class CRunFolder {
public:
    CRunFolder() = default;
    ~CRunFolder() { Remove(); }
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;
    CRunFolder(CRunFolder&& other) noexcept;
    CRunFolder& operator=(CRunFolder&& other) noexcept;

    // Creates the parent when missing (0700; it must be a real folder owned by this user, like
    // the temporary folder), removes the folders there that no live run holds, then creates and
    // locks this run's folder. Returns RS_OK, RS_TEMP_DIR_UNAVAILABLE when the parent is unusable
    // or RS_TEMP_DIR_CREATE_FAILED when no folder of our own could be made. A folder that is
    // already held is removed first.
    int Create(const std::string& strParent);

    bool IsHeld() const { return static_cast<bool>(m_lock); }
    // The folder's path, ending in '/'; empty while none is held.
    const std::string& Path() const { return m_strPath; }

    // Removes the folder and everything in it, and releases it. Does nothing when none is held.
    void Remove();
    // Removes the held folder's entry strName (a plain name), a subfolder with everything in it;
    // links are removed, never followed. Whether it is gone shows when the name is used again.
    void RemoveEntry(const std::string& strName);

private:
    UniqueFd m_parent;  // the parent folder, so that removal needs no path lookup
    UniqueFd m_lock;    // the folder itself, locked while held
    std::string m_strName;
    std::string m_strPath;
};

// Removes the run folders below strParent that no process holds (left by runs that ended
// without removing them); folders of live runs stay. Returns how many it removed.
int RemoveAbandonedRunFolders(const std::string& strParent);
