// The external editor, run on a file on the user's channel: confined for a
// caller who is not trusted.
#pragma once

#include <string>

#include "platform/child_process.h"

/// The editor's child request for a DOS-form file path, confined for a user
/// who is not trusted (restricted nano, or rnano in place of the default).
ChildRequest editorRequest(const std::string& dosPath);
/// Runs the external editor on a DOS-form file path; false, errno set to the
/// failed start's (ENOENT when the program is not found), when it could not
/// be started.
bool runEditor(const std::string& dosPath);
