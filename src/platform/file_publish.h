// Files that must appear whole or not at all: atomic rewrites under a
// uniquely named temporary file and rename, and new files linked into place
// under a name that must be free, written at once or line by line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_writer.h"

/// Replaces a file's contents as one step: a uniquely named temporary file in
/// the same directory, fsync, the old file's permission bits (and owner when
/// root), rename over the file (a symbolic link's target), directory sync.
/// A failure removes the temporary file and takes the error report, leaving
/// the old file whole.
void atomicRewrite(const std::string& dosPath, const std::vector<std::string>& lines,
                   LineEnd lineEnd);
/// atomicRewrite with the file's new bytes given as they are (line ends and
/// all), for an edit that must keep every byte it does not change.
void atomicRewriteBytes(const std::string& dosPath, const std::string& bytes);

/// When the folder holding a newly published name is synced: at once, or by
/// one syncFolderOf after the last of several files put in the same folder.
enum class FolderSync {
  Now,    ///< the name is durable when the call returns
  Later,  ///< the caller syncs the folder before it says the file is there
};

/// Creates a new file that must not exist yet, whole or not at all: written to
/// a temporary name beside it, synced, then linked into place without
/// overwriting, and its folder synced (FolderSync::Now). False (errno EEXIST)
/// when the name is taken; other failures take the error report (the
/// temporary file is removed).
bool publishNewFile(const std::string& dosPath, const std::vector<std::string>& lines,
                    LineEnd lineEnd, FolderSync folderSync = FolderSync::Now);

/// Starts a file that must appear whole under a name not taken yet, as
/// publishNewFile does, for text written line by line: the text goes to a
/// temporary file beside dosPath, which the fatal path removes, until
/// publishPendingFile. A failure to create it takes the error report.
void openPendingFile(TextWriter& writer, const std::string& dosPath, LineEnd lineEnd);
/// Syncs the pending file and links it into place under dosPath (the name it
/// was opened for or another in the same directory) without overwriting,
/// then syncs the folder as folderSync says: false (errno EEXIST) when the
/// name is taken, the text kept for another try. Other failures take the
/// error report and remove the temporary file.
bool publishPendingFile(TextWriter& writer, const std::string& dosPath,
                        FolderSync folderSync = FolderSync::Now);
/// Makes the names published in the folder holding dosPath with
/// FolderSync::Later durable, all with one sync. A failure takes the error
/// report.
void syncFolderOf(const std::string& dosPath);

/// True when name is one given to a temporary file (of atomicRewrite,
/// publishNewFile or openPendingFile) beside a file whose name isTarget
/// accepts: "." + that name + "." + six letters or digits.
bool isTemporaryName(std::string_view name, const std::function<bool(std::string_view)>& isTarget);
/// Removes the temporary files in a folder (isTemporaryName) that are plain
/// files (never a link or anything else) unchanged for at least ageSeconds:
/// what a run killed while writing left. Files it cannot look at or remove
/// are let be; the count removed.
int removeOldTemporaries(const std::string& dosFolder,
                         const std::function<bool(std::string_view)>& isTarget, int ageSeconds);
