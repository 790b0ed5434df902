// Path texts in the program's DOS form ("c:\news\comp\misc") turned into host
// paths at the moment a file is touched: "\" to "/", drive letters through
// VANTREL_DRIVE_X, and names matched without regard to ASCII case.
#pragma once

#include <string>
#include <vector>

/// The host path of a DOS-form path text. Each component that does not exist
/// as written takes the spelling of an existing case variant (exact match
/// first, else the first variant in byte order); components with no variant
/// keep their spelling, so the same call names a file that is to be created.
std::string hostPath(const std::string& dosPath);

/// The host path of a DOS-form path text as written (drive and slashes turned,
/// no case variants looked for): what hostPath gives whenever the path exists
/// as written, without the lookup that finds that out.
std::string hostPathAsWritten(const std::string& dosPath);

/// True when the DOS-form path names a directory (a symbolic link to one
/// counts), found as hostPath finds it.
bool isDirectory(const std::string& dosPath);

/// True when anything has that name, in any case spelling, found as hostPath
/// finds it; a symbolic link counts as itself, whatever it points to.
bool nameExists(const std::string& dosPath);

/// The directory part of a host path ("." when it has none).
std::string hostDirectoryOf(const std::string& host);

/// The entries of a folder (a DOS-form path, found as hostPath finds it)
/// whose names equal name without regard to ASCII case, name itself among
/// them when it is there, in byte order; none when the folder cannot be read.
std::vector<std::string> caseVariantsIn(const std::string& dosFolder, const std::string& name);
