// The local clock as a user meets it: with the program's clock held at one
// instant (the C library's time calls answered by libfaketime), the status
// row of the selection screen and the envelope, trace, Message-ID and Date:
// lines of a reply carry that instant's local time, in two time zones.
#include <glob.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver.h"
#include "profile.h"
#include "scripted.h"
#include "site.h"
#include "support/test_inputs.h"

using namespace e2e;

namespace {

/// 2026-12-25 03:06:49 UTC: Christmas morning in London, still Christmas Eve
/// in New York, so the day, the weekday and the hour all depend on the zone.
constexpr long Instant = 1798168009;

/// The preload library of libfaketime; empty when it is not installed.
std::string fakeTimeLibrary() {
  for (const char* pattern :
       {"/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
        "/usr/local/lib/faketime/libfaketime.so.1"}) {
    glob_t found{};
    const bool any = glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    const std::string path = any ? found.gl_pathv[0] : "";
    globfree(&found);
    if (!path.empty()) return path;
  }
  return "";
}

/// The environment that holds the program's wall clock at `seconds` since
/// the epoch. Time spans (the monotonic clock) and file times stay real. The
/// sanitizer runtime is then not the first library loaded, which it accepts
/// when told not to check.
std::vector<std::string> clockHeldAt(const std::string& library, long seconds) {
  return {"LD_PRELOAD=" + library,
          "FAKETIME_FMT=%s",
          "FAKETIME=" + std::to_string(seconds),
          "DONT_FAKE_MONOTONIC=1",
          "FAKETIME_DONT_FAKE_MONOTONIC=1",
          "NO_FAKE_STAT=1",
          "ASAN_OPTIONS=verify_asan_link_order=0"};
}

/// The header lines of a text (up to its first empty line).
std::vector<std::string> headLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> head;
  for (const std::string& line : splitLines(text, lineEnd)) {
    if (line.empty()) break;
    head.push_back(line);
  }
  return head;
}

/// The value of the first header line named `name` ("Date"); "<none>" when absent.
std::string headerValue(const std::vector<std::string>& head, const std::string& name) {
  for (const std::string& line : head)
    if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
  return "<none>";
}

}  // namespace

TEST(Clock, StatusRowAndReplyCarryTheLocalTimeOfTheClock) {
  const std::string library = fakeTimeLibrary();
  if (library.empty()) {
    VANTREL_MISSING_TEST_INPUT("libfaketime is not installed (Debian package libfaketime)");
  }
  struct Zone {
    const char* tz;
    std::string status;     ///< the time on the status row
    std::string traceDate;  ///< the date of the envelope and trace lines
    std::string mailDate;   ///< the Date: header
    std::string idStart;    ///< the Message-ID up to its random part
  };
  const Zone zones[] = {
      // A zone the TZ text names itself: its label is that text.
      // Date: has the RFC 5322 form with the offset; the trace lines keep theirs.
      {"UTC", "03:06:49", "Fri, 25 Dec 26 03:06:49 UTC", "Fri, 25 Dec 2026 03:06:49 +0000",
       "<261225.030649."},
      // A Linux zone name: the C library gives the offset and the label.
      {"America/New_York", "22:06:49", "Thu, 24 Dec 26 22:06:49 EST",
       "Thu, 24 Dec 2026 22:06:49 -0500", "<261224.220649."},
  };
  for (const Zone& zone : zones) {
    SCOPED_TRACE(zone.tz);
    Site site = makeSite();
    site.setJoin({"comp.misc 0"});
    site.addSimpleArticle("comp.misc", 1, "widgets", "Bob Jones <bob@far.example.com>");
    writeScript(site, "bin/edit.sh", "exit 0\n");
    Launch how = profileLaunch(site, true, {"-e", site.path("bin/edit.sh")});
    how.env = clockHeldAt(library, Instant);
    for (const std::string& entry : site.env())
      if (entry.rfind("TZ=", 0) != 0) how.env.push_back(entry);
    how.env.push_back(std::string("TZ=") + zone.tz);

    auto program = launch(how);
    Program& p = *program;
    ASSERT_TRUE(waitForScreen(p, "through this group")) << screenText(p) << stderrText(p);
    EXPECT_EQ(screenRow(p, 23).substr(0, 16), "?=help  " + zone.status) << screenRow(p, 23);
    send(p, "a ");
    ASSERT_TRUE(waitForScreen(p, "Subject: widgets")) << screenText(p);
    send(p, "r");
    ASSERT_TRUE(waitForScreen(p, "Reply-To:")) << screenText(p);
    ASSERT_TRUE(sendAndWaitFor(p, "\r", SendQuestion)) << screenText(p);
    ASSERT_TRUE(sendAndWaitFor(p, "s", QueuedNotice)) << screenText(p);
    send(p, " ");
    ASSERT_TRUE(waitForScreen(p, "Subject: widgets")) << screenText(p);
    send(p, "n");
    EXPECT_EQ(waitExit(p), 0) << screenText(p);

    const std::vector<std::string> head = headLines(site.read("spool/hub/0041.DAT"), "\n");
    ASSERT_GE(head.size(), 4u) << site.read("spool/hub/0041.DAT");
    EXPECT_EQ(head[0], "From alice  " + zone.traceDate + " remote from scratch");
    EXPECT_EQ(head[1], "Received: by scratch.example.org (vantrel) via UUCP");
    EXPECT_EQ(head[3], "       " + zone.mailDate);
    EXPECT_EQ(headerValue(head, "Date"), zone.mailDate);
    const std::string id = headerValue(head, "Message-ID");
    EXPECT_EQ(id.rfind(zone.idStart, 0), 0u) << id;
    EXPECT_TRUE(
        std::regex_match(id, std::regex("<[0-9]{6}\\.[0-9]{6}\\.[0-9][A-Za-z][0-9]\\.vantrel\\."
                                        "w164w@scratch\\.example\\.org>")))
        << id;
    // The copy kept in the outbox carries the same Date: and Message-ID.
    const std::vector<std::string> copy = headLines(site.read("spool/outbox/far.1"), "\r\n");
    EXPECT_EQ(headerValue(copy, "Date"), zone.mailDate);
    EXPECT_EQ(headerValue(copy, "Message-ID"), id);
  }
}
