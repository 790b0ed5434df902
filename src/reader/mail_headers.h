// Small text makers for mail headers: the time and date in mail form, new
// Message-IDs and the site part of a mail address.
#pragma once

#include <cstdint>
#include <string>

#include "platform/environment.h"

/// "hh:mm:ss" for the given time.
std::string timeText(const LocalTime& now);
/// "hhmmss" for the given time.
std::string compactTimeText(const LocalTime& now);

/// The full English name of the given day of the week ("Sunday" ...).
std::string dayName(const LocalTime& now);
/// The full English name of the given month ("January" ...).
std::string monthName(const LocalTime& now);

/// The Date: header text for the given time: "Tue, 3 Nov 92 14:05:09 MST".
std::string mailDateText(const LocalTime& now);

/// A new Message-ID for the given time, drawing three random characters:
/// "<921103.140509.4k7.vantrel.w164w@node>".
std::string messageIdText(const LocalTime& now);

/// A random character from "0" to "9".
char randomDigit();
/// A random letter, lower or upper case.
char randomLetter();

/// The site an address is bound for: the last hop of a "!" path, the part
/// after "%" or "@", else uucpName; always cut at its first ".".
std::string destinationHost(const std::string& address);
