// What a Usenet group's name may be wherever vantrel takes one (a news
// server's LIST, the spool's folders, the forum set, the join file, the G
// prompt): a name that can never be a path, an option or a drive.
#pragma once

#include <string_view>

/// True for a plain Usenet name: parts of ASCII letters, digits and "+ - _"
/// between single dots, no part empty or starting with "-". So no "/", "\",
/// ":", blank or control byte, no "." or ".." part, nothing leading with "-".
bool isPlainGroupName(std::string_view name);

/// True for the groups a news server keeps for its own work, which no
/// caller reads: "control", "control.*", "junk" and "to.*".
bool isServerOwnGroup(std::string_view name);
