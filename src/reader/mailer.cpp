// The mail programs a reply can be handed to, and how they are called:
//
//   uux <options> -p -r <smarthost>!rmail (<recipient>)
//   <sendmail> <options> -oi -f <sender> -- <recipient>
//
// Both read the mail on standard input with line feeds as line ends. No
// shell is involved: every word is one argument, so an address holding
// blanks or shell characters can never become more than the one recipient.
#include "reader/mailer.h"

#include <cerrno>

#include "base/string_utils.h"
#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/child_process.h"
#include "reader/mail_headers.h"
#include "terminal/terminal.h"

// Chooses, builds and runs one mail program call for a reply. handToMailer is the way in: it picks
// one of the two call builders from siteConfig, joins the sent lines into one text and passes both
// to runMailer. The MailerOutcome that comes back decides the result, and a failed one goes
// through mailerFailureReport into the sysop's log. Apart from siteConfig and the session's
// options no state is shared, so the steps before the run can be checked without starting a
// program.
MailerCall uuxCall(const std::vector<std::string>& options, const std::string& smartHost,
                   const std::string& recipient) {
  MailerCall call{"uux", options};
  for (const std::string& word :
       {std::string("-p"), std::string("-r"), smartHost + "!rmail", "(" + recipient + ")"})
    call.arguments.push_back(word);
  return call;
}

MailerCall sendmailCall(const std::string& program, const std::vector<std::string>& options,
                        const std::string& sender, const std::string& recipient) {
  // The site's options come first and the fixed words after them. "--" has to stand right before
  // the recipient, so that one such as "-bob" is read as an address and not as an option.
  MailerCall call{program, options};
  for (const std::string& word :
       {std::string("-oi"), std::string("-f"), sender, std::string("--"), recipient})
    call.arguments.push_back(word);
  return call;
}

std::vector<std::string> withoutEnvelope(const std::vector<std::string>& sentLines) {
  // rfind from position 0 tests the start of the line only. The blank in "From " keeps a "From:"
  // header from matching, and a body line beginning "From " stays because only the first line is
  // looked at.
  if (sentLines.empty() || sentLines[0].rfind("From ", 0) != 0) return sentLines;
  return std::vector<std::string>(sentLines.begin() + 1, sentLines.end());
}

std::string mailText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

MailerOutcome runMailer(const MailerCall& call, const std::string& text) {
  MailerOutcome outcome;
  // Set before the early return below, so that the report can name the program even when it was
  // not found.
  outcome.program = call.program;
  FedChildRequest request;
  request.program = findProgram(call.program);
  request.arguments = call.arguments;
  request.input = text;
  request.timeoutSeconds = MailerTimeoutSeconds;
  // No path means no child is started: sent stays false and exitCode stays -1.
  if (request.program.empty()) {
    outcome.startError = ENOENT;
    return outcome;
  }
  const FedChildResult result = runFedChild(request);
  outcome.startError = result.startError;
  outcome.exitCode = result.exitCode;
  outcome.timedOut = result.timedOut;
  outcome.errorText = result.errorText;
  // All three must hold: an exit code counts only for a program that started and ended within its
  // time.
  outcome.sent = result.startError == 0 && !result.timedOut && result.exitCode == 0;
  return outcome;
}

std::vector<std::string> mailerFailureReport(const MailerOutcome& outcome,
                                             const std::string& role) {
  std::vector<std::string> lines;
  const std::string name = role + " " + outcome.program;
  // The order matters: the exit code is reported only when neither a start error nor a timeout
  // explains the failure.
  if (outcome.startError != 0)
    lines.push_back(name + " could not be started - error number " +
                    std::to_string(outcome.startError));
  else if (outcome.timedOut)
    lines.push_back(name + " ran longer than " + std::to_string(MailerTimeoutSeconds) +
                    " seconds and was stopped");
  else
    lines.push_back(name + " exited with code " + std::to_string(outcome.exitCode));
  std::string line;
  // Splits standard error at line feeds and drops carriage returns, so "a\r\nb" gives "  a" and "
  // b".
  for (char c : outcome.errorText) {
    if (c == '\n') {
      lines.push_back("  " + line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // A last line without a line feed is still reported.
  if (!line.empty()) lines.push_back("  " + line);
  return lines;
}

bool handToMailer(const std::string& recipient, const std::vector<std::string>& sent) {
  const std::vector<std::string> options = blankSeparatedWords(siteConfig.mailerOptions);
  const bool uux = siteConfig.mailer == MailerForm::Uux;
  const MailerCall call = uux ? uuxCall(options, siteConfig.smartHost, recipient)
                              : sendmailCall(siteConfig.sendmailPath, options, userAddress(),
                                             internetAddress(recipient));
  // uux gets the lines with their envelope line.
  const MailerOutcome outcome = runMailer(call, mailText(uux ? sent : withoutEnvelope(sent)));
  if (!outcome.sent) {
    termSysopLog("mail from " + sessionOptions.userName + " to " + recipient + " not sent:");
    for (const std::string& line : mailerFailureReport(outcome, "mailer")) termSysopLog(line);
  }
  return outcome.sent;
}
