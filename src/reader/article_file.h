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
  Named,     ///< a name that may be used, not opened yet
  Open,      ///< the writer is open at the end of the file (created when missing)
};

/// Asks "file name: " on the prompt row ("/" read as "\") and sets target to
/// the file named. A caller who is not trusted names a file in the home
/// directory only (confinedWriteName); a trusted one any file.
NamedFile askFileName(std::string& target);
/// Opens the target that askFileName gave, to be extended with CR LF line
/// ends; a missing file is created, an existing one never emptied. Not
/// through a symbolic link at the name, nor, for a caller who is not trusted,
/// through one at a folder of the home on the way. Refused, the caller told,
/// when it cannot be opened.
NamedFile openNamedFile(TextWriter& writer, const std::string& target);
/// True when the stored article can be opened to be read.
bool storedArticleReadable(const std::string& articlePath);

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
