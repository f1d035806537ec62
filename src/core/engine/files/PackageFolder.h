// SPDX-License-Identifier: MIT
// The private folder that zip packages are expanded into, and the folder operations around it.
// Folder paths end in '/'. Nothing here follows a symbolic link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The folder's path with '/' appended (empty stays empty).
std::string WithSlash(std::string strFolder);

// The folder's path without trailing slashes ("/" stays), so that the last part is not
// resolved when it is a symbolic link.
std::string WithoutSlash(std::string strFolder);

// Opens a folder for reading its entries, never through a link in its last part; -1 on failure.
int OpenFolderNoFollow(const std::string& strFolder);
// Every name in an open folder but "." and "..", in the order the folder lists them.
std::vector<std::string> NamesInFolder(int dirFd);

// Whether strPath fits the system's path limit (shorter than PATH_MAX).
bool FitsPathLimit(const std::string& strPath);

// Creates the temporary folder (and missing parents) with mode 0700 and accepts it only when it
// is a real folder owned by this user, not a symbolic link.
bool PrepareTempFolder(const std::string& strFolder);

// Copies the source folder's files into the destination. Each replaces the destination's files
// of the same name, letter case aside, as on the systems whose file names ignore case.
void CopyFolderFiles(const std::string& strDestination, const std::string& strSource);

// The names of the folder's regular files, sorted by name with ASCII case folded, as a file
// manager lists them (the order the package's files are counted and sent in).
std::vector<std::string> ListFolderFiles(const std::string& strFolder);

// The folder's subfolders (not links) whose names equal strName ignoring ASCII case, in the
// order of ListFolderFiles.
std::vector<std::string> ListSubfoldersNamed(const std::string& strFolder,
                                             std::string_view strName);

// The regular file of the folder whose name equals strName ignoring ASCII case: strName itself
// when it is there, else the first in ListFolderFiles order; empty when there is none.
std::string FindFileNamed(const std::string& strFolder, std::string_view strName);

// A path inside a package, as written in an archive or an order file: relative, without ".."
// after splitting on '/' and '\'. Returns the parts; false for a path that leaves the folder.
bool SplitPackagePath(const std::string& strPath, std::vector<std::string>& parts);
