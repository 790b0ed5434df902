// Articles written to a file the user names: the pager's w and the
// selection screen's W ask for the name the same way, keep a caller who is
// not trusted inside the home directory, and append whole stored lines.
#pragma once

#include <string>

#include "platform/text_file.h"

/// What came of asking for the file to write to.
enum class NamedFile {
  NotNamed,  ///< an empty name: nothing written, nothing said
  Refused,   ///< the name may not be used; the caller was told, nothing written
  Open,      ///< the writer is open at the end of the file (created when missing)
};

/// Asks "file name: " on the prompt row ("/" read as "\") and opens the file
/// named to be extended with CR LF line ends; a missing file is created, an
/// existing one never emptied. A caller who is not trusted names a file in
/// the home directory only (confinedWriteName), reached through no symbolic
/// link; a trusted one any file, but not through a link at the name itself.
NamedFile openNamedFile(TextWriter& writer);

/// Appends the stored article (as it lies on disk, not as shown) to writer,
/// every line whole. The lines are counted first and exactly that many
/// copied, so that a writer at the article file itself cannot make the copy
/// chase its own end. False when the article cannot be read.
bool appendStoredArticle(TextWriter& writer, const std::string& articlePath);

/// The file a caller who is not trusted may write to: typedName (its parts
/// split by "\" or "/") inside homeDir. False for an empty name, a drive, a
/// leading "\", a ".." part, or one of the program's own files in homeDir.
bool confinedWriteName(const std::string& typedName, const std::string& homeDir,
                       std::string& dosPath);
