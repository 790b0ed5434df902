// The real mail programs a site hands replies to, set up privately in scratch
// folders for end-to-end tests: a Taylor UUCP installation of its own (uux
// queues the job, uucico carries it to the smart host, uuxqt there runs a
// recording rmail), a postfix mail queue that postfix's own sendmail drops
// mail into without a running mail system, and a strict parse of a message
// by Python's email package. Nothing under /etc or /var is touched.
#pragma once

#include <string>
#include <vector>

namespace e2e {

/// What a tool run by a test left.
struct ToolRun {
  int code = -1;       ///< exit status; 128 + signal when one ended it
  std::string output;  ///< standard output and standard error, in order
};

/// Runs a program (no shell) with extra "NAME=value" environment entries and
/// the input on its standard input; PATH and the rest of the test's
/// environment are kept.
ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                const std::string& input = "");

/// How a queued UUCP job reaches the smart host's uuxqt.
enum class UucpRoute {
  Local,   ///< the smart host is this system's own node name: uuxqt runs the job here
  Uucico,  ///< two systems; uucico calls the smart host over a pipe port
};

/// A private Taylor UUCP installation. The site's own node calls the smart
/// host `smartHost`; the smart host's command path holds only a fake rmail
/// and the recording rnews (tests/e2e/recording_rnews.sh), which append their
/// arguments and their input to files in the scratch folder.
/// When the tests run as root, Taylor UUCP runs as the uucp account, so the
/// folder is handed to it.
struct TaylorUucp {
  std::string root;       ///< scratch folder
  std::string smartHost;  ///< the system uux is told to run rmail on
  std::string config;     ///< the sending side's main configuration file (uux -I)
  std::string hubConfig;  ///< the smart host's (the same file for UucpRoute::Local)
  UucpRoute route = UucpRoute::Local;

  /// Does what the transfer does after uux: uucico's call (UucpRoute::Uucico)
  /// and the smart host's uuxqt. The tools' output when one failed, else "".
  std::string deliver() const;
  /// The arguments of each rmail run, one run a line, separated by blanks.
  std::vector<std::string> rmailRuns() const;
  /// Everything rmail read, all runs one after the other.
  std::string rmailInput() const;
  /// The arguments of each rnews run, one run a line.
  std::vector<std::string> rnewsRuns() const;
  /// Everything rnews read, all runs one after the other.
  std::string rnewsInput() const;
  /// The jobs still waiting in the sending side's spool (C. and X. files).
  std::vector<std::string> queuedJobs() const;
  /// The log files of both sides, for failure messages.
  std::string logs() const;

  TaylorUucp() = default;
  TaylorUucp(const TaylorUucp&) = delete;
  TaylorUucp& operator=(const TaylorUucp&) = delete;
  ~TaylorUucp();
};

/// Why Taylor UUCP cannot be used for the route here ("" when it can): uux
/// and uuxqt missing, or, for UucpRoute::Uucico, a uucico this account may
/// not run (Debian keeps it to root and the uucp group).
std::string taylorUucpMissing(UucpRoute route);
/// The routes a job can be tried on here, Local first; a route left out
/// (taylorUucpMissing) is named on standard output. Empty without uux and uuxqt.
std::vector<UucpRoute> taylorRoutesHere();
/// Sets up the installation in a new scratch folder.
void makeTaylorUucp(TaylorUucp& uucp, UucpRoute route, const std::string& smartHost = "hub");

/// A private postfix mail queue. Postfix's sendmail reads its configuration
/// from MAIL_CONFIG; that main.cf names a queue in the scratch folder and a
/// command folder holding a copy of postdrop that is not set-group-id (the
/// installed one accepts another configuration only from root or when
/// /etc/postfix/main.cf lists it). No postfix daemon runs: the accepted mail
/// stays in the queue's maildrop folder, where postcat reads it.
struct PostfixQueue {
  std::string root;       ///< scratch folder
  std::string configDir;  ///< holds main.cf; the value for MAIL_CONFIG

  /// "MAIL_CONFIG=<configDir>", for the environment of a program under test.
  std::string environmentEntry() const;
  /// The files in the maildrop folder, sorted.
  std::vector<std::string> queuedFiles() const;
  /// postcat's envelope records of a queued file ("sender: ...", "recipient: ...").
  std::vector<std::string> envelope(const std::string& file) const;
  /// The message of a queued file as postcat gives it: header, empty line, body.
  std::string message(const std::string& file) const;

  PostfixQueue() = default;
  PostfixQueue(const PostfixQueue&) = delete;
  PostfixQueue& operator=(const PostfixQueue&) = delete;
  ~PostfixQueue();
};

/// Why postfix's sendmail cannot be used here ("" when it can).
std::string postfixMissing();
/// Sets up the queue in a new scratch folder.
void makePostfixQueue(PostfixQueue& queue);

/// Parses the message with Python's email package under the strict policy
/// and reads every header through its header class. "" when the message has
/// no defect, else one line per defect (or Python's error). With news set it
/// is a news article: Newsgroups: stands where a mail has To:.
std::string strictMailProblems(const std::string& message, bool news = false);
/// Why rnano cannot be used: empty when it is on the PATH the programs get.
std::string rnanoMissing();
/// Why the strict parse cannot be run here ("" when it can).
std::string pythonMissing();

}  // namespace e2e
