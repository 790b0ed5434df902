// The caller's terminal settings: the charset content text is shown in
// (VANTREL_CHARSET, else the static file's "charset" key, else the
// channel's default) and telnet mode (VANTREL_TELNET=1, and by default on a
// socket).
#pragma once

#include <string>

#include "text/charset.h"

/// The terminal charset for the setting's value (VANTREL_CHARSET when set,
/// else the static file's key; empty for neither), on the console or a
/// serial channel. No value: on the console UTF-8 when the locale's codeset
/// is UTF-8, else 8bit; on a serial channel 8bit. A value that names no
/// charset gives 8bit and fills `warning` with the text to tell the sysop.
TermCharset chooseTerminalCharset(const std::string& value, bool console,
                                  const std::string& localeCodeset, std::string& warning);
/// The codeset of the locale the environment names (LC_ALL, LC_CTYPE,
/// LANG), as nl_langinfo gives it; the program's own locale is untouched.
std::string environmentCodeset();
/// Reads the charset setting (VANTREL_CHARSET, else the static file's value
/// given) and hands it to the terminal. A warning goes to standard error
/// unless that is the caller's channel.
void applyCharsetSetting(const std::string& staticCharset, bool console);
/// Whether a serial channel speaks telnet, for VANTREL_TELNET's value: "1"
/// yes, "0" no (a raw client on a socket), else (unset) yes exactly when the
/// channel is a socket, where a stock telnet client in line mode would send
/// CR LF for one Enter.
bool telnetWanted(const std::string& value, bool socket);
/// Puts a serial channel into telnet mode when telnetWanted says so; a
/// board's drop file that names a telnet line counts as a socket.
void applyTelnetSetting(bool console, bool telnetLine);
