// Handing a finished reply to the site's mail program instead of the spool:
// uux, which queues rmail for the smart host, or a sendmail. Builds their
// argument lists and the text they read, runs them without a shell and says
// how they ended, in words for the sysop's log; handToMailer does all of it
// for the program the site configured.
#pragma once

#include <string>
#include <vector>

/// A mail program and the words it is started with.
struct MailerCall {
  std::string program;                 ///< as configured: a bare name is looked up on PATH
  std::vector<std::string> arguments;  ///< after the program name
};

/// How a mail program run ended.
struct MailerOutcome {
  bool sent = false;      ///< it ran and exited 0
  std::string program;    ///< the program as configured
  int startError = 0;     ///< errno when it could not be started (2: not found)
  int exitCode = -1;      ///< its exit status (128 + signal), when it ran
  bool timedOut = false;  ///< killed after MailerTimeoutSeconds
  std::string errorText;  ///< what it wrote on standard error
};

/// How long a mail program may run before it is killed and counted as failed.
constexpr int MailerTimeoutSeconds = 120;

/// uux for rmail at the smart host: the options, then "-p" (the mail on
/// standard input), "-r" (queue only; the site's uucico sends it), smartHost
/// + "!rmail" and the recipient inside "( )", so that uux takes it as it is
/// (a "!" path is not a file to fetch).
MailerCall uuxCall(const std::vector<std::string>& options, const std::string& smartHost,
                   const std::string& recipient);
/// A sendmail: the options, then "-oi" (a line of one "." does not end the
/// mail), "-f" sender, "--" and the recipient.
MailerCall sendmailCall(const std::string& program, const std::vector<std::string>& options,
                        const std::string& sender, const std::string& recipient);

/// The mail as a sendmail takes it: the lines sent without the UUCP
/// envelope line ("From " ...) they start with, so that the trace lines
/// after it are the first header, Received:.
std::vector<std::string> withoutEnvelope(const std::vector<std::string>& sentLines);
/// The lines as one text, each ended by a line feed.
std::string mailText(const std::vector<std::string>& lines);

/// Runs the program with the text on its standard input and waits for it,
/// at most MailerTimeoutSeconds.
MailerOutcome runMailer(const MailerCall& call, const std::string& text);
/// The lines for the sysop's log about a run that did not send: what the
/// program was run as ("mailer", or the poster's route: "poster inews"), the
/// program, why (not started, its exit code, killed), then its standard error.
std::vector<std::string> mailerFailureReport(const MailerOutcome& outcome, const std::string& role);

/// Hands the lines sent for a reply to the site's mail program (the static
/// file's mailer key): uux the data file's text for rmail at the smart host,
/// a sendmail the same without the UUCP envelope line. False when it did not
/// take them; the sysop's log then says why.
bool handToMailer(const std::string& recipient, const std::vector<std::string>& sent);
