// Creating a file at a name where a symbolic link or an old file may stand
// (a shared temporary folder, a backup's place): the name is freed and the
// file made new there, so a link planted at the name never leads the write
// to its target.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

/// Removes the file or link at hostPath, then creates the file with O_CREAT,
/// O_EXCL and O_NOFOLLOW and gives it exactly the permission bits `mode` (and,
/// when running as root, the owner and group of `owner` when given). The
/// descriptor, open for writing and close-on-exec; -1 with errno otherwise
/// (EISDIR for a directory at the name, which is left alone; EEXIST when the
/// name is taken again each time it was freed).
int createFreshFile(const std::string& hostPath, mode_t mode, const struct stat* owner = nullptr);
