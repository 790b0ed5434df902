#!/usr/bin/env python3
"""Reads a mail message (a UUCP data file) as a strict receiver does.

Parses it with the email package under policy.strict, then reads back the
headers a mail reader shows: To:, From: (address and comment), Date: (its
offset from UTC), Subject:, Message-ID:, In-Reply-To:. Prints what was read;
exits 1 when the parse found any defect or a header did not read.
"""
import email
import email.policy
import email.utils
import sys


def main(path):
    with open(path, "rb") as data:
        message = email.message_from_binary_file(data, policy=email.policy.strict)
    problems = [f"message: {defect!r}" for defect in message.defects]
    for name in ("To", "From", "Date", "Subject", "Message-ID", "In-Reply-To"):
        try:
            header = message[name]
        except Exception as error:  # a strict policy raises on a defect
            problems.append(f"{name}: {error!r}")
            continue
        if header is None:
            problems.append(f"{name}: missing")
            continue
        problems += [f"{name}: {defect!r}" for defect in header.defects]
        if name in ("To", "From"):
            if len(header.addresses) != 1:
                problems.append(f"{name}: {len(header.addresses)} addresses")
            raw = [value for key, value in message.raw_items() if key.lower() == name.lower()][0]
            comment, address = email.utils.parseaddr(raw)
            print(f"{name}: {address} ({comment})")
        elif name == "Date":
            if header.datetime is None or header.datetime.utcoffset() is None:
                problems.append("Date: no offset")
            else:
                print(f"Date offset: {header.datetime.utcoffset()}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
