// The news spool changing under the reader, as expiry and incoming news do
// it: articles deleted, cut, replaced, turned into a directory or a FIFO, or
// made unreadable while a group is scanned, after the scan and while an
// article is shown; the group directory removed. No crash, no hang, no
// input/output report: an article that cannot be read is passed over, and
// one that changes while shown is read as it now is.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faults.h"
#include "other_account.h"
#include "scripted.h"

using namespace e2e;

namespace {

namespace fs = std::filesystem;

const std::string Group = "comp.misc";
const std::string GroupDir = Site::groupPath(Group);
const std::string FirstPath = GroupDir + "/1";
const std::string SecondEnd = "Second article ends here.";

std::string lfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// Article 1: forty lines "body line NN" (more than a page); article 2: short.
std::string firstArticle() {
  std::vector<std::string> lines = {"From: Bob Jones <bob@far.example.com>", "Newsgroups: " + Group,
                                    "Subject: first topic", "Date: Mon, 5 Jun 1995 12:00:00 GMT",
                                    ""};
  for (int n = 10; n < 45; ++n) lines.push_back("body line " + std::to_string(n));
  return lfText(lines);
}

Site twoArticleSite() {
  Site site = faultSite();
  site.remove(FaultArticlePath);
  site.write(FirstPath, firstArticle());
  site.write(GroupDir + "/2", lfText({"From: Carol <carol@near.example>", "Newsgroups: " + Group,
                                      "Subject: second topic", "Date: Tue, 6 Jun 1995 12:00:00 GMT",
                                      "", SecondEnd}));
  giveSiteToRunner(site);
  return site;
}

/// What happens to the spool.
struct Change {
  const char* name;
  void (*apply)(const Site& site);
  bool opens;      ///< article 1 still opens as a readable file afterwards
  bool groupGone;  ///< article 2 is gone too
};

void removeFirst(const Site& site) { site.remove(FirstPath); }

const Change Changes[] = {
    {"removed", removeFirst, false, false},
    {"emptied", [](const Site& site) { truncate(site.path(FirstPath).c_str(), 0); }, true, false},
    {"cut in a line", [](const Site& site) { truncate(site.path(FirstPath).c_str(), 190); }, true,
     false},
    {"replaced",
     [](const Site& site) {
       site.write(GroupDir + "/.new", lfText({"Subject: first topic", "", "replacement line"}));
       rename(site.path(GroupDir + "/.new").c_str(), site.path(FirstPath).c_str());
     },
     true, false},
    {"turned into a directory",
     [](const Site& site) {
       removeFirst(site);
       fs::create_directory(site.path(FirstPath));
     },
     false, false},
    {"turned into a FIFO",
     [](const Site& site) {
       removeFirst(site);
       mkfifo(site.path(FirstPath).c_str(), 0644);
     },
     false, false},
    {"made unreadable", [](const Site& site) { chmod(site.path(FirstPath).c_str(), 0); }, false,
     false},
    {"group directory removed", [](const Site& site) { site.remove(GroupDir); }, false, true},
};

/// A key pressed while article 1 is shown, with the answers its prompts need.
struct Press {
  const char* name;
  std::vector<FaultStep> steps;  ///< the first is taken at the page wait
};

const std::string PageShown = "body line 20";  // on the first page

const Press Presses[] = {
    {"space", {{PageShown, " nn", true}}},
    {"d", {{PageShown, "dnn", true}}},
    {"Enter", {{PageShown, "\rnn", true}}},
    {"u", {{PageShown, "unn", true}}},
    {"^", {{PageShown, "^nn", true}}},
    {"w", {{PageShown, "w", true}, {"file name: ", "saved\rnn"}}},
    {"r", {{PageShown, "r", true}, {"Reply-To: ", "\r"}, {SendQuestion, "qnn"}}},
    {"k", {{PageShown, "k", true}, {KillQuestion, "snn"}}},
};

/// The text as the w command writes it: every line ended by CR LF.
std::string crlfOf(const std::string& text) {
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result += text.substr(start, end - start) + "\r\n";
    start = end + 1;
  }
  return result;
}

/// The body lines of an article as a reply quotes them.
std::string quotedBody(const std::string& text) {
  std::size_t body = text.find("\n\n");
  if (body == std::string::npos) return "";
  std::string quoted;
  for (const std::string& line : crlfLines(crlfOf(text.substr(body + 2))))
    quoted += "> " + line + "\r\n";
  return quoted;
}

/// Why no article can be made unreadable to the program here; empty when it
/// can (as root the program must run under another account for that).
std::string unreadableProblem() { return otherAccountProblem(); }

}  // namespace

// Each change made after the scan, before reading, and while article 1 is
// shown, followed by each key of the pager.
TEST(SpoolChange, ArticleChangedAfterTheScanOrWhileShownIsPassedOverOrReadAsItIs) {
  struct Case {
    const Change* change;
    const Press* press;  ///< null: the change comes at the selection screen
  };
  std::vector<Case> cases;
  const std::string problem = unreadableProblem();
  int leftOut = 0;
  for (const Change& change : Changes) {
    if (std::string(change.name) == "made unreadable" && !problem.empty()) {
      leftOut += 1 + static_cast<int>(std::size(Presses));
      continue;
    }
    cases.push_back({&change, nullptr});
    for (const Press& press : Presses) cases.push_back({&change, &press});
  }
  runAll(
      static_cast<int>(cases.size()), 6, runGuardMs(),
      [&](int i) {
        const Case& c = cases[static_cast<std::size_t>(i)];
        FaultRun run;
        run.site = std::make_unique<Site>(twoArticleSite());
        run.how = faultLaunch(*run.site, true);
        if (problem.empty()) run.how.account = OtherAccount;
        if (c.press == nullptr) {
          run.steps = {{SelectionShown, "ab nn", true}};
        } else {
          run.steps = {{SelectionShown, "ab "}};
          run.steps.insert(run.steps.end(), c.press->steps.begin(), c.press->steps.end());
          // An article still there is written, and that is confirmed first.
          if (std::string(c.press->name) == "w" && c.change->opens) {
            run.steps.back().keys = "saved\r";
            run.steps.push_back({WrittenNotice, " nn"});
          }
        }
        const Site* site = run.site.get();
        run.fault.change = [site, &c] { c.change->apply(*site); };
        return run;
      },
      [&](FaultRun& run) {
        const Case& c = cases[static_cast<std::size_t>(run.index)];
        const Site& site = *run.site;
        const Program& p = *run.program;
        const std::string where =
            std::string(c.change->name) + ", " +
            (c.press ? std::string("then ") + c.press->name : std::string("after the scan")) +
            "\n" + tail(p.output);
        ASSERT_FALSE(run.hung) << where;
        EXPECT_EQ(exitCodeOf(p), 0) << where;
        EXPECT_EQ(run.next, run.steps.size()) << where;
        const std::string after = p.output.substr(std::min(run.from, p.output.size()));
        EXPECT_EQ(after.find(SecondEnd) != std::string::npos, !c.change->groupGone) << where;
        if (c.press == nullptr && !c.change->opens) {
          EXPECT_EQ(after.find("body line"), std::string::npos) << where;
        }
        // Article 1 counts as read once the pager had it open.
        const bool firstRead = c.press != nullptr || c.change->opens;
        const std::string number = c.change->groupGone ? (firstRead ? "1" : "0") : "2";
        EXPECT_EQ(site.joinText(), Group + " " + number + "\r\n") << where;
        const std::string now = c.change->opens ? site.read(FirstPath) : "";
        if (c.press != nullptr && c.press->name == std::string("w")) {
          EXPECT_EQ(site.exists("user/alice/saved"), c.change->opens) << where;
          EXPECT_EQ(site.read("user/alice/saved"), crlfOf(now)) << where;
        }
        if (c.press != nullptr && c.press->name == std::string("r")) {
          const std::string reply = site.read("tmp/alice.mai");
          const std::string quoted = quotedBody(now);
          EXPECT_NE(reply.find("\r\n\r\n" + quoted), std::string::npos) << where << reply;
          EXPECT_EQ(occurrences(reply, "\r\n> "), occurrences(quoted, "\r\n")) << where << reply;
        }
        EXPECT_EQ(stderrText(p).find("error"), std::string::npos) << stderrText(p) << where;
      });
  if (leftOut > 0)
    GTEST_SKIP() << leftOut << " cases of an article made unreadable were left out: " << problem;
}

// An article that cannot be read when the group is scanned is left out: no
// progress mark, no line on the selection screen.
TEST(SpoolChange, UnreadableArticleIsPassedOverByTheScan) {
  const std::string problem = unreadableProblem();
  if (!problem.empty()) GTEST_SKIP() << "no article can be made unreadable: " << problem;
  runAll(
      1, 1, runGuardMs(),
      [&](int) {
        FaultRun run;
        run.site = std::make_unique<Site>(twoArticleSite());
        chmod(run.site->path(FirstPath).c_str(), 0);
        run.how = faultLaunch(*run.site, true);
        run.how.account = OtherAccount;
        run.steps = {{SelectionShown, "a nn"}};
        return run;
      },
      [&](FaultRun& run) {
        const Program& p = *run.program;
        EXPECT_EQ(exitCodeOf(p), 0) << tail(p.output);
        EXPECT_NE(p.output.find("Reading...\r\n2 \r\n"), std::string::npos) << tail(p.output);
        EXPECT_NE(p.output.find(Group + " Articles: 1 "), std::string::npos);
        EXPECT_NE(p.output.find(SecondEnd), std::string::npos);
        EXPECT_EQ(run.site->joinText(), Group + " 2\r\n");
      });
}

namespace {

// Changes odd-numbered articles of a group over and over, as fast as it can,
// until told to stop; even-numbered ones are never touched.
void churnOddArticles(const Site& site, int count, unsigned seed, const std::atomic<bool>& stop,
                      std::atomic<long>& changes) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> article(0, (count - 1) / 2);
  std::uniform_int_distribution<int> action(0, 6);
  std::uniform_int_distribution<int> byte(0, 255);
  while (!stop) {
    const int number = 2 * article(random) + 1;
    const std::string relative = GroupDir + "/" + std::to_string(number);
    const std::string path = site.path(relative);
    std::error_code ignored;
    fs::remove_all(path, ignored);
    switch (action(random)) {
      case 0:  // expired
        break;
      case 1: {  // being written: a header cut anywhere
        std::string text =
            "From: Writer <w@x>\nSubject: being written " + std::to_string(number) + "\n";
        site.write(relative, text.substr(0, static_cast<std::size_t>(byte(random)) % text.size()));
        break;
      }
      case 2: {  // not an article at all
        std::string junk(static_cast<std::size_t>(byte(random)) * 16, '\0');
        for (char& c : junk) c = static_cast<char>(byte(random));
        site.write(relative, junk);
        break;
      }
      case 3:  // replaced whole by a rename
        site.write(GroupDir + "/.incoming",
                   "Subject: replaced " + std::to_string(number) + "\n\nnew\n");
        fs::rename(site.path(GroupDir + "/.incoming"), path, ignored);
        break;
      case 4:
        fs::create_directory(path, ignored);
        break;
      case 5:
        mkfifo(path.c_str(), 0644);
        break;
      default:
        site.addSimpleArticle(Group, number, "Topic " + std::to_string(number));
        break;
    }
    ++changes;
  }
}

/// The "<group> Articles: N" count of the selection screen; -1 when absent.
long articlesShown(const std::string& output) {
  const std::string label = Group + " Articles: ";
  const std::size_t at = output.find(label);
  return at == std::string::npos ? -1 : std::atol(output.c_str() + at + label.size());
}

/// The names the scan's progress line gives for the articles it kept (those
/// killed or cross-posted carry a mark after the number).
std::vector<std::string> keptNames(const std::string& output) {
  std::vector<std::string> names;
  const std::size_t start = output.find("Reading...\r\n");
  if (start == std::string::npos) return names;
  const std::size_t end = output.find("\r\n", start + 12);
  std::istringstream words(output.substr(start + 12, end - start - 12));
  for (std::string word; words >> word;)
    if (word.find_first_not_of("0123456789") == std::string::npos) names.push_back(word);
  return names;
}

}  // namespace

// A big group whose odd-numbered articles expire, arrive half written, turn
// into junk, directories or FIFOs while it is scanned and read: every
// untouched article is kept, none twice, the first page is read while the
// churn goes on, and the program ends normally.
TEST(SpoolChange, GroupChurningWhileScannedAndRead) {
  for (bool door : {true, false}) {
    const int count = door ? 190 : 500;  // below each profile's table size
    for (unsigned round = 0; round < 3; ++round) {
      SCOPED_TRACE((door ? "door, round " : "console, round ") + std::to_string(round));
      Site site = faultSite();
      site.remove(FaultArticlePath);
      for (int n = 1; n <= count; ++n)
        site.addSimpleArticle(Group, n, "Topic " + std::to_string(n));
      ignoreBrokenPipes();
      std::atomic<bool> stop{false};
      std::atomic<long> changes{0};
      std::thread churn(churnOddArticles, std::cref(site), count, round, std::cref(stop),
                        std::ref(changes));
      // The churn is under way before the program starts: on a busy machine
      // the thread might otherwise first run after the scan has ended.
      for (int waited = 0; changes.load() == 0 && waited < 5000; ++waited) usleep(1000);
      auto p = launch(faultLaunch(site, door));
      const bool shown = waitForOutput(*p, SelectionShown, runGuardMs());
      // The first page is selected and read (N leaves after reading), each
      // article left with n.
      send(*p, "@N" + std::string(25, 'n'));
      const int code = waitExit(*p, runGuardMs());
      stop = true;
      churn.join();
      ASSERT_TRUE(shown) << tail(p->output);
      EXPECT_EQ(code, 0) << tail(p->output);
      // The progress line names each article kept once, every even one among them.
      const std::vector<std::string> kept = keptNames(p->output);
      const std::set<std::string> distinct(kept.begin(), kept.end());
      EXPECT_EQ(distinct.size(), kept.size());
      for (int n = 2; n <= count; n += 2) EXPECT_EQ(distinct.count(std::to_string(n)), 1u) << n;
      EXPECT_EQ(articlesShown(p->output), static_cast<long>(kept.size()));
      EXPECT_GT(changes.load(), 0);
      EXPECT_EQ(joinFileProblem(site.joinText()), "") << site.joinText();
      EXPECT_EQ(stderrText(*p).find("error"), std::string::npos) << stderrText(*p);
    }
  }
}

// The group directory removed at a random moment of the scan.
TEST(SpoolChange, GroupDirectoryRemovedDuringTheScan) {
  std::mt19937 random(faultSeed());
  for (bool door : {true, false}) {
    for (int round = 0; round < 4; ++round) {
      Site site = faultSite();
      for (int n = 1; n <= 400; ++n) site.addSimpleArticle(Group, n, "Topic " + std::to_string(n));
      ignoreBrokenPipes();
      auto p = launch(faultLaunch(site, door));
      ASSERT_TRUE(waitForOutput(*p, "Reading...", runGuardMs()));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      site.remove(GroupDir);
      // Whatever the scan kept is shown; leave it.
      waitUntil(
          *p, [&] { return p->exited || p->output.find(SelectionShown) != std::string::npos; },
          runGuardMs());
      send(*p, "Q");
      EXPECT_EQ(waitExit(*p, runGuardMs()), 0) << tail(p->output);
      EXPECT_EQ(site.joinText(), OldJoin);
    }
  }
}
