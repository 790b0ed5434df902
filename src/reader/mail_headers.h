// Small text makers for mail headers: the time and date in mail form, new
// Message-IDs, the site part of a mail address, and the forms receivers
// parse (RFC 5322): dates with numeric zone offsets, quoted comments, values
// without control bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/environment.h"

/// The full English name of the given day of the week ("Sunday" ...).
std::string dayName(const LocalTime& now);
/// The full English name of the given month ("January" ...).
std::string monthName(const LocalTime& now);

/// The date text of the envelope and trace lines for the given time:
/// "Tue, 3 Nov 92 14:05:09 MST".
std::string mailDateText(const LocalTime& now);

/// The Date: header text in the form mail readers parse, for a local time
/// with its zone's offset from the C library: "Thu, 24 Dec 2026 22:06:49 +0000".
std::string rfc5322Date(const LocalTime& time);

/// A comment for a To: or From: line, "(" text ")", with every "(", ")" and
/// "\" in the text quoted by a "\", so that any name reads as one comment.
std::string quotedComment(std::string_view text);

/// The text with every control byte (0 to 31, 127) turned into a blank: a
/// header value that cannot end, split or fold its line, or carry a terminal
/// control sequence to a receiver.
std::string headerSafe(std::string_view text);

/// A new Message-ID for the given time, drawing three random characters:
/// "<921103.140509.4k7.vantrel.w164w@node>".
std::string messageIdText(const LocalTime& now);

/// A random character from "0" to "9".
char randomDigit();
/// A random letter, lower or upper case.
char randomLetter();

/// The address in the form an Internet mail header and a sendmail take: a
/// UUCP path "host!rest" becomes "rest@host" (RFC 976), a host without a
/// "." taking the ".uucp" domain; an address with "@" or "%", or no path,
/// stays as it is.
std::string internetAddress(const std::string& address);

/// The site an address is bound for: the last hop of a "!" path, the part
/// after "%" or "@", else uucpName; always cut at its first ".".
std::string destinationHost(const std::string& address);
