// The order in which a reply put in the UUCP spool is made durable, read from
// the door program's system calls under strace: every job file's and the
// outbox copy's text is synced before its name is made, the command file's
// name comes after the execute and data files', the job folder is synced
// once, after it, and the outbox folder after the copy's name, both before
// the caller is told the reply is queued; and no file or folder is synced
// twice. The kill -9 and full-disk tests cannot see this order: a killed
// program's writes stay in the page cache, which only a crash of the
// machine loses.
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "faults.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

constexpr const char* Strace = "/usr/bin/strace";

/// One traced call that matters here.
struct Call {
  std::string name;  ///< fsync, link, rename, or write (the queued notice)
  std::string path;  ///< what fsync synced, or the name link or rename made
  std::string from;  ///< the temporary name link or rename took it from
};

/// The calls in the order made, paths relative to the site ("spool/hub/0041.cmd").
std::vector<Call> tracedCalls(const std::string& traceText, const std::string& siteRoot) {
  std::vector<Call> calls;
  const std::regex fsync("fsync\\([0-9]+<([^>]*)>\\) = 0");
  const std::regex linked(
      "(link|linkat|rename|renameat|renameat2)\\((?:[^\"]*)\"([^\"]*)\", "
      "(?:[^\"]*)\"([^\"]*)\".*\\) = 0");
  auto relative = [&](const std::string& path) {
    return path.starts_with(siteRoot + "/") ? path.substr(siteRoot.size() + 1) : path;
  };
  std::size_t start = 0;
  while (start < traceText.size()) {
    std::size_t end = traceText.find('\n', start);
    if (end == std::string::npos) end = traceText.size();
    const std::string line = traceText.substr(start, end - start);
    start = end + 1;
    std::smatch found;
    if (std::regex_search(line, found, fsync)) {
      calls.push_back({"fsync", relative(found[1]), ""});
    } else if (std::regex_search(line, found, linked)) {
      const std::string name = found[1].str().starts_with("link") ? "link" : "rename";
      calls.push_back({name, relative(found[3]), relative(found[2])});
    } else if (line.find(" write(") != std::string::npos &&
               line.find("reply queued for hub") != std::string::npos) {
      calls.push_back({"write", "", ""});
    }
  }
  return calls;
}

/// The index of the first call for which pick is true; -1 when none.
template <typename Pick>
long indexOf(const std::vector<Call>& calls, Pick pick) {
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (pick(calls[i])) return static_cast<long>(i);
  return -1;
}

long countOf(const std::vector<Call>& calls, const std::string& name, const std::string& path) {
  long count = 0;
  for (const Call& call : calls) count += call.name == name && call.path == path;
  return count;
}

std::string listed(const std::vector<Call>& calls) {
  std::string text;
  for (const Call& call : calls) text += call.name + " " + call.path + " " + call.from + "\n";
  return text;
}

}  // namespace

TEST(SyncOrder, ASpooledReplyIsSyncedFileByFileThenEachFolderOnceBeforeTheCallerIsTold) {
  VANTREL_NEEDS_TOOL(::access(Strace, X_OK) == 0 ? "" : "strace is not installed");
  for (bool door : {true, false}) {
    Site site = faultSite();
    const std::string trace = site.path("trace");
    Launch how = faultLaunch(site, door);
    how.args.insert(how.args.begin(),
                    {"-f", "-y", "-qq", "-s", "512", "-o", trace, "-e",
                     "trace=fsync,link,linkat,rename,renameat,renameat2,write", how.binary});
    how.binary = Strace;
    auto p = launch(how);
    ASSERT_TRUE(sendAndWaitFor(*p, "", SelectionShown)) << screenText(*p);
    ASSERT_TRUE(sendAndWaitFor(*p, "a ", ArticleEnd)) << screenText(*p);
    ASSERT_TRUE(sendAndWaitFor(*p, "r", "Reply-To: ")) << screenText(*p);
    ASSERT_TRUE(sendAndWaitFor(*p, "\r", SendQuestion)) << screenText(*p);
    ASSERT_TRUE(sendAndWaitFor(*p, "s", QueuedNotice)) << screenText(*p) << stderrText(*p);
    send(*p, " n");
    EXPECT_EQ(waitExit(*p, 60000), 0) << screenText(*p);

    const std::vector<Call> calls = tracedCalls(site.read("trace"), site.root);
    const std::string all = listed(calls);
    const long told = indexOf(calls, [](const Call& c) { return c.name == "write"; });
    ASSERT_GE(told, 0) << all;
    auto made = [&](const std::string& path) {
      return indexOf(calls, [&](const Call& c) { return c.name != "fsync" && c.path == path; });
    };
    auto synced = [&](const std::string& path) {
      return indexOf(calls, [&](const Call& c) { return c.name == "fsync" && c.path == path; });
    };
    // Each file: its text synced under the temporary name it is made from.
    for (const char* file : {"waffle/system/seqf", "spool/hub/0041.XQT", "spool/hub/0041.DAT",
                             "spool/hub/0041.cmd", "spool/outbox/far.1"}) {
      const long at = made(file);
      ASSERT_GE(at, 0) << file << "\n" << all;
      EXPECT_LT(at, told) << file << "\n" << all;
      const long text = synced(calls[static_cast<std::size_t>(at)].from);
      EXPECT_GE(text, 0) << file << "\n" << all;
      EXPECT_LT(text, at) << file << "\n" << all;
      EXPECT_EQ(countOf(calls, "fsync", calls[static_cast<std::size_t>(at)].from), 1) << file;
    }
    EXPECT_LT(made("spool/hub/0041.XQT"), made("spool/hub/0041.cmd")) << all;
    EXPECT_LT(made("spool/hub/0041.DAT"), made("spool/hub/0041.cmd")) << all;
    // Each folder once, after the last name made in it, before the notice.
    const struct {
      const char* folder;
      const char* last;
    } folders[] = {{"waffle/system", "waffle/system/seqf"},
                   {"spool/hub", "spool/hub/0041.cmd"},
                   {"spool/outbox", "spool/outbox/far.1"}};
    for (const auto& f : folders) {
      EXPECT_EQ(countOf(calls, "fsync", f.folder), 1) << f.folder << "\n" << all;
      EXPECT_GT(synced(f.folder), made(f.last)) << f.folder << "\n" << all;
      EXPECT_LT(synced(f.folder), told) << f.folder << "\n" << all;
    }
    // Spooling from the sequence file to the notice: 5 files and 3 folders.
    const long first = synced(calls[static_cast<std::size_t>(made("waffle/system/seqf"))].from);
    long syncs = 0;
    for (long i = first; i >= 0 && i < told; ++i)
      syncs += calls[static_cast<std::size_t>(i)].name == "fsync";
    EXPECT_EQ(syncs, 8) << all;
  }
}
