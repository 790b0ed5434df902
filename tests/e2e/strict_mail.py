#!/usr/bin/env python3
"""Reads one mail message on standard input and parses it with the email
package's strict policy. Every defect the parser records, on the message, on
any part or on any header (each header is read through its header class, so
that address, date and Message-ID headers are parsed), is printed one a
line, and so is a Received: line whose date (after its last ";") is not an
RFC 5322 date with a four-digit year and a numeric zone; the exit code is 0
when there is none, 1 otherwise."""

import email
import email.policy
import email.utils
import re
import sys

RFC5322_DATE = re.compile(r"^(?:[A-Z][a-z]{2}, )?\d{1,2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}(?::\d{2})? [-+]\d{4}$")


def received_problems(message):
    problems = []
    for value in message.get_all("Received", []):
        text = " ".join(str(value).split())
        if ";" not in text:
            problems.append("Received: no date: " + text)
            continue
        date = text.rsplit(";", 1)[1].strip()
        if not RFC5322_DATE.match(date) or email.utils.parsedate_to_datetime(date) is None:
            problems.append("Received: not an RFC 5322 date: " + date)
    return problems


def main() -> int:
    data = sys.stdin.buffer.read()
    problems = []
    try:
        message = email.message_from_bytes(data, policy=email.policy.strict)
        if message.get_unixfrom() is not None:
            problems.append("envelope line before the header: " + message.get_unixfrom())
        for part in message.walk():
            problems.extend("message: " + type(d).__name__ + ": " + str(d) for d in part.defects)
            for name, value in part.items():
                for defect in getattr(value, "defects", ()):
                    problems.append(name + ": " + type(defect).__name__ + ": " + str(defect))
        for name in ("From", "To", "Date", "Message-ID", "Subject"):
            if message[name] is None:
                problems.append("no " + name + " header")
        date = message["Date"]
        if date is not None and date.datetime is None:
            problems.append("Date: not a date: " + str(date))
        problems.extend(received_problems(message))
    except Exception as error:  # the strict policy raises on a defect
        problems.append("parse failed: " + type(error).__name__ + ": " + str(error))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
