// The command line and the session's options: user, start group, channel,
// trust, full name, editor and forum set, and a board's drop file; the usage
// text and the port check.
#pragma once

#include <cstdint>
#include <string>

struct SessionOptions {
  std::string userName;       ///< -u, a stray word, else NET_NAME in lower case
  std::string startGroup;     ///< -n
  bool localMode = false;     ///< true: the console; false: the serial port
  int16_t fossilPort = 0;     ///< 0 = COM1, 1 = COM2
  bool trusted = false;       ///< may edit articles and send any From: line
  std::string fullName;       ///< -f (underscores as spaces), else the site's
  std::string editorPath;     ///< -e, else editor_command.h's settledEditorPath
  std::string editorOptions;  ///< -o (underscores as spaces)
  std::string forumSetName;   ///< -s, else the static file's "forums"
  std::string dropFilePath;   ///< -D, else VANTREL_DROPFILE, else DROPFILE; empty: none
  int channelHandle = -1;     ///< the drop file's descriptor of the caller's line; -1: none
  bool telnetLine = false;    ///< the drop file names a telnet socket
  int32_t minutesLeft = 0;    ///< the drop file's time left of this call; 0: no limit
};

/// Set once during start-up; read-only afterwards.
extern SessionOptions sessionOptions;

/// The site configuration's answers for options the command line left
/// empty (start-up only).
void setForumSetName(const std::string& name);
void setFullName(const std::string& name);
void setEditorPath(const std::string& path);

/// Sets the profile defaults (start-up step 3).
void setDefaultOptions();
/// Reads argv into sessionOptions, reads the drop file it (or VANTREL_DROPFILE
/// or DROPFILE) names, settles the user name, writes the usage text, the drop file's
/// error or the port error and exits 1 when they apply. Also checks that the
/// user name can name a directory.
void readCommandLine(int argc, char** argv);
