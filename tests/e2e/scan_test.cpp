// The group scan through the built program: which files are examined, the
// progress marks, the keys that cut a scan short, the table's capacity per
// profile, marks that reach the caller while a scan from a news server still
// waits for it, and a scan of real 1993 articles with their own numbers.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/fake_nntp_server.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

Finished runProgram(const Site& site, const std::string& binary, const std::string& keysFirst,
                    const std::vector<std::string>& args = {"-u", "alice"},
                    bool quitAtSelection = true) {
  Launch how = pipeLaunch(binary, args, site.env());
  how.typedAhead = keysFirst;
  return runToEnd(how, "", quitAtSelection);
}

}  // namespace

TEST(Scan, OnlyFilesAboveTheLastReadNumberAreExamined) {
  Site site = makeSite();
  site.setJoin({"comp.misc 100"});
  // Made out of order, and 1000 before 101 as names sort: the scan examines
  // them in number order whatever order the directory lists them in.
  for (long n : {1000, 102, 99, 100, 101})
    site.addSimpleArticle("comp.misc", n, "Subject " + std::to_string(n));
  Finished run = runProgram(site, doorBinary(), "");
  EXPECT_EQ(run.code(), 0) << run.output;
  EXPECT_EQ(lineAfter(run, "Reading..."), "101 102 1000 ");
}

TEST(Scan, ProgressMarksKeptKilledAndCrossPosted) {
  Site site = makeSite();
  site.setJoin({"a.b 0", "c.d 0", "e.f 0"});
  site.setKill({"Subject: spam"});
  site.addArticle("c.d", 4, {"From: x", "Newsgroups: c.d"});  // no subject: killed
  site.addArticle("c.d", 3, {"From: x", "Newsgroups: a.b,c.d", "Subject: elsewhere"});
  site.addArticle("c.d", 2, {"From: x", "Newsgroups: c.d", "Subject: spam"});
  site.addArticle("c.d", 1, {"From: x", "Newsgroups: c.d", "Subject: kept"});
  Finished run = runProgram(site, doorBinary(), "", {"-u", "alice", "-n", "c.d"});
  EXPECT_EQ(run.code(), 0) << run.output;
  EXPECT_EQ(lineAfter(run, "Reading..."), "1 2k 3s 4k ");
}

TEST(Scan, NoNewArticlesSkipsSorting) {
  Site site = makeSite();
  site.setJoin({"comp.misc 5"});
  site.addSimpleArticle("comp.misc", 5, "old");
  Finished run = runProgram(site, doorBinary(), "", {"-u", "alice"}, false);
  EXPECT_EQ(run.code(), 0);
  EXPECT_EQ(lineAfter(run, "Reading..."), "no new articles");
  EXPECT_EQ(run.output.find("Sorting..."), std::string::npos);
  EXPECT_EQ(site.joinText(), "comp.misc 5\r\n");
}

TEST(Scan, KeysBeforeTheFirstEntry) {
  // A key already waiting acts at the first directory entry.
  struct Case {
    const char* key;
    bool secondGroupVisited;
  };
  for (const Case& c : {Case{"N", true}, Case{"Q", false}, Case{"n", false}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0", "rec.food 0"});
    for (int n = 1; n <= 30; ++n) site.addSimpleArticle("comp.misc", n, "s" + std::to_string(n));
    Finished run = runProgram(site, doorBinary(), c.key);
    EXPECT_EQ(run.code(), 0) << c.key;
    EXPECT_EQ(hasLine(run, "group found=rec.food"), c.secondGroupVisited) << c.key << run.output;
    // Lower-case n does nothing: the group is scanned and shown.
    EXPECT_EQ(run.output.find("Sorting...") != std::string::npos, std::string(c.key) == "n")
        << c.key;
    EXPECT_EQ(site.joinText(), "comp.misc 0\r\nrec.food 0\r\n") << c.key;
  }
}

TEST(Scan, KeysAtTheEndOfAnEmptyListing) {
  // A key typed ahead is read once more at the end of a listing, also when
  // the group's folder is empty or missing: Q there quits before the next
  // group; any other key is used up and the loop goes on.
  struct Case {
    const char* key;
    bool emptyFolder;  ///< the folder exists but holds nothing; else it is missing
    bool secondGroupVisited;
  };
  for (const Case& c : {Case{"Q", true, false}, Case{"Q", false, false}, Case{"x", true, true},
                        Case{"N", false, true}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0", "rec.food 0"});
    if (c.emptyFolder) std::filesystem::create_directories(site.path(Site::groupPath("comp.misc")));
    site.addSimpleArticle("rec.food", 1, "food");
    Finished run = runProgram(site, doorBinary(), c.key);
    EXPECT_EQ(run.code(), 0) << c.key << run.output;
    EXPECT_EQ(lineAfter(run, "Reading..."), "no new articles") << c.key << run.output;
    EXPECT_EQ(hasLine(run, "group found=rec.food"), c.secondGroupVisited) << c.key << run.output;
    EXPECT_EQ(site.joinText(), "comp.misc 0\r\nrec.food 0\r\n") << c.key;
  }
}

TEST(Scan, KeysDuringTheScanOfALargeGroup) {
  // 10,000 old entries and 3,000 new articles, nine in ten killed: the
  // progress marks outgrow the small output pipe, which is left unread, so
  // the program blocks in the middle of its scan. The key typed meanwhile is
  // seen at the next look, when the line is read again.
  struct Case {
    const char* key;
    bool sorted;       ///< comp.misc goes on to its selection screen
    bool secondGroup;  ///< rec.food is visited
  };
  // After N the next group's screen comes, after O this group's; Q there ends the run.
  for (const Case& c : {Case{"N", false, true}, Case{"O", true, false}, Case{"Q", false, false}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 10000", "rec.food 0"});
    site.setKill({"Subject: spam"});
    site.addSimpleArticle("comp.misc", 1, "old");
    const std::string old = site.path(Site::groupPath("comp.misc") + "/1");
    for (int n = 2; n <= 10000; ++n)
      ASSERT_EQ(link(old.c_str(),
                     site.path(Site::groupPath("comp.misc") + "/" + std::to_string(n)).c_str()),
                0);
    for (int n = 1; n <= 3000; ++n)
      site.addSimpleArticle("comp.misc", 100000000 + n,
                            n % 10 == 0 ? "news " + std::to_string(n) : "spam");
    site.addSimpleArticle("rec.food", 1, "food");
    Launch how = pipeLaunch(localBinary(), {"-u", "alice"}, site.env());
    how.outputPipeBytes = 4096;
    auto program = launch(how);
    usleep(300000);
    send(*program, c.key);
    if (c.sorted || c.secondGroup) {
      ASSERT_TRUE(waitForOutput(*program, "through this group")) << c.key << tail(program->output);
      send(*program, "Q");
    }
    EXPECT_EQ(waitExit(*program), 0) << c.key;
    const std::string& out = program->output;
    const std::size_t second = out.find("group found=rec.food");
    EXPECT_EQ(second != std::string::npos, c.secondGroup) << c.key;
    EXPECT_EQ(out.substr(0, second).find("Sorting...") != std::string::npos, c.sorted) << c.key;
    // The key came in the middle: some marks were written, not all.
    EXPECT_NE(out.find("100000001k "), std::string::npos) << c.key;
    EXPECT_EQ(out.find("100003000 "), std::string::npos) << c.key;
    if (c.sorted) {
      std::smatch count;
      ASSERT_TRUE(std::regex_search(out, count, std::regex("comp.misc Articles: ([0-9]+)")))
          << c.key;
      EXPECT_GT(std::stoi(count[1]), 0);
      EXPECT_LT(std::stoi(count[1]), 300);
    }
    EXPECT_EQ(site.joinText(), "comp.misc 10000\r\nrec.food 0\r\n") << c.key;
  }
}

namespace {

/// A news server on loopback for one reader, in a thread of the test:
/// comp.misc holds articles 1 to 200, its overview sent highest first. The
/// head of 65 comes after a fifth of a second, those from 129 on only once
/// the test releases them (or after 15 seconds), so that the scan is still
/// running while the test reads what the caller has seen.
class HeldNewsServer {
 public:
  static constexpr int Articles = 200;

  HeldNewsServer() {
    listenFd_ = test_support::listenOnLoopback(port_);
    if (listenFd_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~HeldNewsServer() {
    release();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
  }
  HeldNewsServer(const HeldNewsServer&) = delete;
  HeldNewsServer& operator=(const HeldNewsServer&) = delete;

  bool listening() const { return listenFd_ >= 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  void release() { released_ = true; }

 private:
  /// True once fd is readable; false when the server is stopped first.
  bool readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }
  static void sendText(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  static std::string head(int n) {
    const std::string id = "<" + std::to_string(n) + "@held.example>";
    return "221 " + std::to_string(n) + " " + id + "\r\nFrom: poster@held.example\r\n" +
           "Newsgroups: comp.misc\r\nSubject: held " + std::to_string(n) +
           "\r\nDate: 18 Apr 1993 10:00:00 GMT\r\nMessage-ID: " + id + "\r\n.\r\n";
  }
  std::string answer(const std::string& line) {
    if (line == "MODE READER") return "200 reader\r\n";
    if (line == "GROUP comp.misc") return "211 200 1 200 comp.misc\r\n";
    if (line.rfind("GROUP ", 0) == 0) return "411 no such group\r\n";
    if (line.rfind("OVER ", 0) == 0 || line.rfind("XOVER ", 0) == 0) {
      const std::string range = line.substr(line.find(' ') + 1);
      const std::size_t dash = range.find('-');
      const int low = std::max(1, std::stoi(range.substr(0, dash)));
      int high = Articles;
      if (dash != std::string::npos && dash + 1 < range.size())
        high = std::min(high, std::stoi(range.substr(dash + 1)));
      std::string text = "224 overview\r\n";
      for (int n = high; n >= low; --n)
        text += std::to_string(n) + "\theld " + std::to_string(n) +
                "\tposter@held.example\t18 Apr 1993 10:00:00 GMT\t<" + std::to_string(n) +
                "@held.example>\t\t300\t2\r\n";
      return text + ".\r\n";
    }
    if (line.rfind("HEAD ", 0) == 0) {
      const int n = std::stoi(line.substr(5));
      if (n == 65) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (n == 129 && !released_ && !stop_ && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return n >= 1 && n <= Articles ? head(n) : "423 no such article\r\n";
    }
    if (line == "QUIT") return "205 bye\r\n";
    return "500 what?\r\n";
  }
  void serve() {
    if (!readable(listenFd_)) return;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    sendText(fd, "200 held news server\r\n");
    std::string pending;
    for (char bytes[4096]; readable(fd);) {
      const ssize_t n = ::read(fd, bytes, sizeof bytes);
      if (n <= 0) break;
      pending.append(bytes, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        sendText(fd, answer(line));
      }
    }
    ::close(fd);
  }

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> released_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/// The marks of articles first to last, kept, as the progress line has them.
std::string keptMarks(int first, int last) {
  std::string marks;
  for (int n = first; n <= last; ++n) marks += std::to_string(n) + " ";
  return marks;
}

}  // namespace

TEST(Scan, TheCallerSeesTheMarksWhileTheScanRunsInNumberOrder) {
  // The server's overview comes highest first and the heads from 129 on are
  // held back: the marks of the 128 heads that came reach the caller, in
  // number order, while the scan waits for the rest, and all 200 once it has
  // them.
  HeldNewsServer server;
  ASSERT_TRUE(server.listening());
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  std::vector<std::string> env = site.env();
  env.push_back("NNTPSERVER=" + server.address());
  auto program = launch(pipeLaunch(doorBinary(), {"-u", "alice"}, env));
  const std::string seenWhileHeld = "Reading...\r\n" + keptMarks(1, 128);
  EXPECT_TRUE(waitForOutput(*program, seenWhileHeld, 5000)) << program->output;
  EXPECT_EQ(program->output.find("Sorting..."), std::string::npos) << program->output;
  server.release();
  EXPECT_TRUE(waitForOutput(*program, "through this group")) << program->output;
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program), 0);
  EXPECT_NE(
      program->output.find("Reading...\r\n" + keptMarks(1, HeldNewsServer::Articles) + "\r\n"),
      std::string::npos)
      << program->output;
}

TEST(Scan, TheCallerSeesTheMarksOfALongSpoolScanWhileItRuns) {
  // Between three articles lie 10,000 and then 40,000 entries that are not
  // articles (dangling links, passed over without a mark): with the listing kept to
  // twice the table, the folder is listed again for them some 125 times, so
  // the scan runs on well after the second mark while no server wait writes
  // the output out. The marks written so far reach the caller by time,
  // before the scan ends.
  const int gaps[] = {10000, 40000};
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  const std::string folder = site.path(Site::groupPath("comp.misc"));
  std::filesystem::create_directories(folder);
  std::vector<int> articles = {1};
  for (const int gap : gaps) {
    for (int n = articles.back() + 1; n <= articles.back() + gap; ++n)
      ASSERT_EQ(::symlink("gone", (folder + "/" + std::to_string(n)).c_str()), 0);
    articles.push_back(articles.back() + gap + 1);
  }
  for (const int number : articles)
    site.addSimpleArticle("comp.misc", number, "s" + std::to_string(number));
  auto program = launch(pipeLaunch(doorBinary(), {"-u", "alice"}, site.env()));
  const std::string second = "Reading...\r\n1 " + std::to_string(articles[1]) + " ";
  ASSERT_TRUE(waitForOutput(*program, second, 30000)) << tail(program->output);
  EXPECT_EQ(program->output.find("Sorting..."), std::string::npos)
      << "the marks came only with the end of the scan";
  ASSERT_TRUE(waitForOutput(*program, "through this group", 30000)) << tail(program->output);
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program), 0);
  EXPECT_NE(program->output.find(second + std::to_string(articles[2]) + " \r\n"), std::string::npos)
      << tail(program->output);
}

TEST(Scan, TableHoldsTheProfilesCapacity) {
  struct Case {
    std::string binary;
    int files;
    const char* header;
  };
  for (const Case& c : {Case{doorBinary(), 250, "comp.misc Articles: 200"},
                        Case{localBinary(), 650, "comp.misc Articles: 600"}}) {
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    for (int n = 1; n <= c.files; ++n)
      site.addSimpleArticle("comp.misc", n, "s" + std::to_string(n));
    Finished run = runProgram(site, c.binary, "");
    EXPECT_EQ(run.code(), 0) << c.header;
    EXPECT_NE(run.output.find(c.header), std::string::npos) << c.header;
  }
}

TEST(Scan, VanishedOrOddEntriesArePassedOver) {
  Site site = makeSite();
  site.setJoin({"comp.misc 0"});
  site.addSimpleArticle("comp.misc", 1, "real");
  // A dangling link is what expiry leaves between the listing and the read;
  // a directory and a FIFO named like articles must not stop the scan either.
  ASSERT_EQ(symlink("/nonexistent/article", site.path(Site::groupPath("comp.misc") + "/2").c_str()),
            0);
  std::filesystem::create_directories(site.path(Site::groupPath("comp.misc") + "/3"));
  ASSERT_EQ(mkfifo(site.path(Site::groupPath("comp.misc") + "/4").c_str(), 0644), 0);
  Finished run = runProgram(site, doorBinary(), "");
  EXPECT_EQ(run.code(), 0) << run.output;
  EXPECT_EQ(lineAfter(run, "Reading..."), "1 ") << run.output;
  EXPECT_NE(run.output.find("comp.misc Articles: 1"), std::string::npos);
}

namespace {

// Copies up to `limit` articles of a corpus group (always including `must`)
// into the scratch spool under their own numbers.
std::vector<long> copyCorpusGroup(const Site& site, const std::string& group, std::size_t limit,
                                  const std::vector<long>& must) {
  namespace fs = std::filesystem;
  std::vector<long> numbers;
  for (const auto& entry : fs::directory_iterator(sharedDir() + "/usenet-1993/" + group))
    numbers.push_back(std::stol(entry.path().filename().string()));
  std::sort(numbers.begin(), numbers.end());
  std::vector<long> chosen(must);
  for (long n : numbers) {
    if (chosen.size() >= limit) break;
    if (std::find(chosen.begin(), chosen.end(), n) == chosen.end()) chosen.push_back(n);
  }
  for (long n : chosen) {
    std::ifstream in(sharedDir() + "/usenet-1993/" + group + "/" + std::to_string(n),
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    site.write(Site::groupPath(group) + "/" + std::to_string(n), text.str());
  }
  return chosen;
}

}  // namespace

TEST(Scan, RealArticlesWithTheirOwnNumbers) {
  VANTREL_NEEDS_CORPUS(std::string(VANTREL_SHARED_DIR) + "/usenet-1993");
  Site site = makeSite();
  site.setJoin({"sci.space 0", "comp.graphics 0"});
  auto space = copyCorpusGroup(site, "sci.space", 150, {60877});
  auto graphics = copyCorpusGroup(site, "comp.graphics", 150, {38416});
  // Read the first group with X (catch up) so that its highest kept number is
  // recorded, then leave the second with Q.
  auto program = launch(pipeLaunch(localBinary(), {"-u", "alice"}, site.env()));
  ASSERT_TRUE(waitForOutput(*program, "through this group")) << program->output;
  send(*program, "X");
  ASSERT_TRUE(waitForOutput(*program, "group found=comp.graphics"));
  ASSERT_TRUE(waitUntil(*program, [&] {
    auto at = program->output.find("group found=comp.graphics");
    return program->output.find("through this group", at) != std::string::npos;
  }));
  send(*program, "Q");
  EXPECT_EQ(waitExit(*program), 0);
  const std::string& out = program->output;
  // sci.space's marks: every copied article, in number order.
  const std::size_t marksAt = out.find("Reading...");
  ASSERT_NE(marksAt, std::string::npos) << out;
  std::istringstream marks(out.substr(marksAt + 10, out.find("Sorting...") - marksAt - 10));
  std::vector<long> marked;
  for (std::string mark; marks >> mark;) marked.push_back(std::stol(mark));
  std::sort(space.begin(), space.end());
  EXPECT_EQ(marked, space);
  // 38416 is the copy of sci.space/60877: skipped with "s" in comp.graphics.
  auto graphicsAt = out.find("group found=comp.graphics");
  EXPECT_NE(out.find("38416s ", graphicsAt), std::string::npos);
  EXPECT_NE(out.find("60877 "), std::string::npos);
  EXPECT_EQ(out.find("60877s "), std::string::npos);
  long highestSpace = *std::max_element(space.begin(), space.end());
  EXPECT_NE(site.joinText().find("sci.space " + std::to_string(highestSpace) + "\r\n"),
            std::string::npos)
      << site.joinText();
}
