#include "reader/mail_spool.h"

#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/site_config.h"
#include "platform/environment.h"
#include "reader/reply_composer.h"
#include "support/reply_fixture.h"

namespace {

using reply_fixture::countOf;
using reply_fixture::OwnFrom;
using reply_fixture::splitLines;

class MailSpool : public reply_fixture::ReplySite {
 protected:
  // A reply file for the user, as the composer writes it, with its draft.
  ReplyDraft writeReply(const std::string& user = "alice",
                        const std::string& recipient = "bob@far.example.com",
                        const std::string& from = OwnFrom) const {
    ReplyDraft draft;
    draft.recipient = recipient;
    draft.fromValue = "alice@mysite.example.org (Alice Smith)";
    draft.envelopeLines[0] = "From " + user + "  Tue, 3 Nov 92 14:05:09 MST remote from mysite";
    draft.envelopeLines[1] = "Received: by mysite.example.org (vantrel)";
    draft.envelopeLines[2] = "       via UUCP; Tue, 3 Nov 92 14:05:09 MST";
    draft.envelopeLines[3] = "       for " + recipient;
    std::vector<std::string> lines(draft.envelopeLines, draft.envelopeLines + 4);
    for (const std::string& line :
         {"To: " + recipient, std::string("Subject: Re: Widgets"), from,
          std::string("Date: Tue, 3 Nov 92 14:05:09 MST"), std::string(""), "Text of " + user + ".",
          std::string("From: in the body")})
      lines.push_back(line);
    write("tmp/" + user + ".mai", join(lines, "\r\n"));
    return draft;
  }
  static std::string join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  }
  // The lines of the reply file as written for the user.
  std::vector<std::string> replyLines(const std::string& user = "alice") const {
    return splitLines(read("tmp/" + user + ".mai"), "\r\n");
  }
  void clearDirectory(const std::string& relative) const {
    std::filesystem::remove_all(path(relative));
    std::filesystem::create_directories(path(relative));
  }
};

TEST_F(MailSpool, JobFilesAndOutboxCopyHaveTheirExactLines) {
  write("waffle/system/seqf", "41\r\n");
  ReplyDraft draft = writeReply();
  deliverReply(draft);

  EXPECT_EQ(names("spool/hub"), (std::vector<std::string>{"0041.DAT", "0041.XQT", "0041.cmd"}));
  EXPECT_EQ(read("spool/hub/0041.XQT"),
            "U alice mysite\nZ\nF D.mysite0041\nI D.mysite0041\nC rmail bob@far.example.com\n");
  EXPECT_EQ(read("spool/hub/0041.DAT"), join(replyLines(), "\n"));
  EXPECT_EQ(read("spool/hub/0041.cmd"),
            "S 0041.DAT D.mysite0041 alice - 0041.DAT 0666\r\n"
            "S 0041.XQT X.mysite0041 alice - 0041.XQT 0666\r\n");
  EXPECT_EQ(read("waffle/system/seqf"), "0042\r\n");

  // Each command line names, twice, a file of the job exactly as it is spelt.
  for (const std::string& line : splitLines(read("spool/hub/0041.cmd"), "\r\n")) {
    std::vector<std::string> fields = splitLines(line + " ", " ");
    ASSERT_EQ(fields.size(), 7u) << line;
    EXPECT_TRUE(exists("spool/hub/" + fields[1])) << line;
    EXPECT_EQ(fields[5], fields[1]);
  }

  EXPECT_EQ(names("spool/outbox"), std::vector<std::string>{"far.1"});
  std::vector<std::string> copy = replyLines();
  copy.erase(copy.begin() + 1, copy.begin() + 4);
  copy[0] = "From alice  Tue, 3 Nov 92 14:05:09 MST";
  EXPECT_EQ(read("spool/outbox/far.1"), join(copy, "\r\n"));
  // The reply file itself stays.
  EXPECT_TRUE(exists("tmp/alice.mai"));
}

TEST_F(MailSpool, SequenceFileGivesItsNumberAndKeepsTheNext) {
  struct Case {
    std::string content;
    int16_t number;
    std::string left;
  };
  const Case cases[] = {
      {"41", 41, "0042\r\n"},
      {"0041\r\n", 41, "0042\r\n"},
      {"9999\r\n", 9999, "10000\r\n"},
      {"10000\r\n", 10000, "10001\r\n"},
      {"", 0, "0001\r\n"},
      {"\r\n \t7 and more\r\nnext line", 7, "0008\r\n"},
      {"+12\n", 12, "0013\r\n"},
      {"32767\r\n", 32767, "0000\r\n"},  // beyond 16 bits the count starts again
  };
  for (const Case& c : cases) {
    write("waffle/system/seqf", c.content);
    EXPECT_EQ(nextSequenceNumber(), c.number) << c.content;
    EXPECT_EQ(read("waffle/system/seqf"), c.left) << c.content;
  }
  EXPECT_TRUE(exists("waffle/system/seqf.lck"));
}

TEST_F(MailSpool, OtherWaffleVersionsUseTheUucpSequenceFile) {
  siteConfig.wafVersion = "1.65";
  write("waffle/system/seqf", "77\r\n");
  write("waffle/uucp/sequence", "5\r\n");
  EXPECT_EQ(nextSequenceNumber(), 5);
  EXPECT_EQ(read("waffle/uucp/sequence"), "0006\r\n");
  EXPECT_EQ(read("waffle/system/seqf"), "77\r\n");
  EXPECT_TRUE(exists("waffle/uucp/sequence.lck"));
}

TEST_F(MailSpool, MissingSequenceFileIsCreatedAsAnEmptyOneIsRead) {
  // A new site has none: the first job takes 0000 and the file is made
  // under the lock, holding the next number.
  std::filesystem::remove(path("waffle/system/seqf"));
  EXPECT_EQ(nextSequenceNumber(), 0);
  EXPECT_EQ(read("waffle/system/seqf"), "0001\r\n");
  EXPECT_TRUE(exists("waffle/system/seqf.lck"));
  EXPECT_EQ(nextSequenceNumber(), 1);
  EXPECT_EQ(read("waffle/system/seqf"), "0002\r\n");
}

TEST_F(MailSpool, BadSequenceFileEndsTheProgramBeforeAnyJobFile) {
  struct Case {
    std::optional<std::string> content;
    int exitCode;
  };
  const Case cases[] = {
      {"abc\r\n", EIO}, {"12abc\r\n", EIO}, {"-3\r\n", EIO}, {"40000\r\n", EIO}, {"$29\r\n", EIO},
  };
  writeReply();
  for (const Case& c : cases) {
    std::filesystem::remove(path("waffle/system/seqf"));
    if (c.content) write("waffle/system/seqf", *c.content);
    EXPECT_EQ(waitChild(startChild([] { deliverReply(ReplyDraft{}); })), c.exitCode)
        << c.content.value_or("(missing)");
    EXPECT_TRUE(names("spool/hub").empty());
    EXPECT_TRUE(names("spool/outbox").empty());
    if (c.content) {
      EXPECT_EQ(read("waffle/system/seqf"), *c.content);
    }
  }
}

TEST_F(MailSpool, NumberWhoseJobFilesAreStillThereIsPassedBy) {
  write("waffle/system/seqf", "41\r\n");
  write("spool/hub/0041.xqt", "old execute file\n");
  write("spool/hub/0042.CMD", "old command file\r\n");
  deliverReply(writeReply());
  EXPECT_EQ(read("spool/hub/0041.xqt"), "old execute file\n");
  EXPECT_EQ(read("spool/hub/0042.CMD"), "old command file\r\n");
  EXPECT_TRUE(exists("spool/hub/0043.cmd"));
  EXPECT_EQ(read("waffle/system/seqf"), "0044\r\n");
}

TEST_F(MailSpool, NextFreeNameIsOneMoreThanTheLargestExtension) {
  struct Case {
    std::vector<std::string> present;
    std::string next;
  };
  const Case cases[] = {
      {{}, "far.1"},
      {{"far.1", "far.2", "far.7"}, "far.8"},
      {{"far.9", "far.10"}, "far.11"},
      {{"FAR.3"}, "far.4"},  // names are matched without case
      {{"far.txt", "far.5x"}, "far.1"},
      {{"farther.9", "far", "other.4"}, "far.1"},
  };
  for (const Case& c : cases) {
    clearDirectory("spool/outbox");
    for (const std::string& name : c.present) write("spool/outbox/" + name, "x\r\n");
    EXPECT_EQ(nextFreeName("c:\\spool\\outbox\\far"), "c:\\spool\\outbox\\" + c.next);
  }
}

TEST_F(MailSpool, OutboxCopyIsNamedAfterTheDestinationSite) {
  struct Case {
    std::string recipient;
    std::string copy;
  };
  const Case cases[] = {
      {"user@host.domain", "host.1"},
      {"user@averylonghostname.org", "averylon.1"},
      {"hub!far!bob", "far.1"},
      {"bob", "mysite.1"},
  };
  int job = 0;
  for (const Case& c : cases) {
    clearDirectory("spool/outbox");
    write("waffle/system/seqf", std::to_string(job++));
    deliverReply(writeReply("alice", c.recipient));
    EXPECT_EQ(names("spool/outbox"), std::vector<std::string>{c.copy}) << c.recipient;
  }
}

TEST_F(MailSpool, OutboxCopyNeverTakesAnExistingName) {
  write("waffle/system/seqf", "1");
  for (const char* name : {"far.1", "far.2", "far.7"})
    write(std::string("spool/outbox/") + name, name);
  // Not a file, so the listing passes it by, but the name is taken.
  std::filesystem::create_directories(path("spool/outbox/far.8"));
  deliverReply(writeReply());
  EXPECT_EQ(names("spool/outbox"),
            (std::vector<std::string>{"far.1", "far.2", "far.7", "far.8", "far.9"}));
  EXPECT_EQ(read("spool/outbox/far.7"), "far.7");
  EXPECT_NE(read("spool/outbox/far.9").find("Text of alice."), std::string::npos);
}

TEST_F(MailSpool, MissingOutboxDirectoryEndsTheProgramAfterACompleteJob) {
  write("waffle/system/seqf", "3");
  std::filesystem::remove_all(path("spool/outbox"));
  ReplyDraft draft = writeReply();
  EXPECT_EQ(waitChild(startChild([&] { deliverReply(draft); })), ENOENT);
  EXPECT_EQ(names("spool/hub"), (std::vector<std::string>{"0003.DAT", "0003.XQT", "0003.cmd"}));
}

TEST_F(MailSpool, UntrustedUsersFromLineIsRestoredInBothCopiesWithOneNotice) {
  sessionOptions.trusted = false;
  write("waffle/system/seqf", "41");
  ReplyDraft draft = writeReply("alice", "bob@far.example.com", "From: mallory@evil");
  std::string shown = captureOutput([&] { deliverReply(draft); });
  EXPECT_EQ(countOf(shown, "From: line was changed from"), 1);
  EXPECT_NE(shown.find("From: mallory@evil to"), std::string::npos);

  std::vector<std::string> sent = replyLines();
  ASSERT_EQ(sent[6], "From: mallory@evil");
  sent[6] = OwnFrom;
  EXPECT_EQ(read("spool/hub/0041.DAT"), join(sent, "\n"));
  std::string copy = read("spool/outbox/far.1");
  EXPECT_NE(copy.find("\r\n" + OwnFrom + "\r\n"), std::string::npos);
  EXPECT_EQ(copy.find("mallory"), std::string::npos);
  EXPECT_NE(copy.find("\r\nFrom: in the body\r\n"), std::string::npos);
}

TEST_F(MailSpool, RunsSpoolingAtOnceTakeDifferentNumbers) {
  constexpr int Runs = 8;
  write("waffle/system/seqf", "41\r\n");
  for (int i = 0; i < Runs; ++i) writeReply("user" + std::to_string(i));
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<test_support::RunningChild> children;
  for (int i = 0; i < Runs; ++i) {
    children.push_back(startChild([&, i] {
      close(gate[1]);
      char byte;
      while (::read(gate[0], &byte, 1) > 0) {
      }
      sessionOptions.userName = "user" + std::to_string(i);
      ReplyDraft draft;
      draft.recipient = "bob@far.example.com";
      deliverReply(draft);
    }));
  }
  close(gate[0]);
  close(gate[1]);  // all children start now
  for (test_support::RunningChild& child : children) EXPECT_EQ(waitChild(child), 0);

  EXPECT_EQ(read("waffle/system/seqf"), "0049\r\n");
  std::set<std::string> users;
  for (int job = 41; job < 41 + Runs; ++job) {
    const std::string stem = "spool/hub/00" + std::to_string(job);
    ASSERT_TRUE(exists(stem + ".cmd")) << job;
    std::string execute = read(stem + ".XQT");
    std::string user = execute.substr(2, execute.find(' ', 2) - 2);
    users.insert(user);
    EXPECT_EQ(read(stem + ".DAT"), join(replyLines(user), "\n")) << user;
  }
  EXPECT_EQ(users.size(), static_cast<std::size_t>(Runs));
  EXPECT_EQ(names("spool/hub").size(), 3u * Runs);
  std::set<std::string> copies;
  for (const std::string& name : names("spool/outbox")) copies.insert(read("spool/outbox/" + name));
  EXPECT_EQ(names("spool/outbox").size(), static_cast<std::size_t>(Runs));
  EXPECT_EQ(copies.size(), static_cast<std::size_t>(Runs));
}

TEST_F(MailSpool, DataFileIsMailAfterItsEnvelope) {
  write("waffle/system/seqf", "7");
  write("news/comp/misc/121",
        "From: Bob Jones <bob@far.example.com>\nSubject: Widgets\nMessage-ID: <1@far>\n\nbody\n");
  ReplyDraft draft;
  startDraft(draft, reply_fixture::ArticlePath);
  settleRecipient(draft, "", replyAddress(reply_fixture::ArticlePath));
  writeReplyFile(draft, localNow(), reply_fixture::ArticlePath);
  deliverReply(draft);

  std::vector<std::string> lines = splitLines(read("spool/hub/0007.DAT"), "\n");
  ASSERT_GT(lines.size(), 5u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("From alice  .* remote from mysite")));
  EXPECT_EQ(lines[1], "Received: by mysite.example.org (vantrel) via UUCP");
  EXPECT_EQ(lines[2], "       for <bob@far.example.com>;");
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex("       [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} "
                                            "[0-9]{4} [0-9:]{8} [-+][0-9]{4}")))
      << lines[3];
  const std::regex field("[!-9;-~]+: .*");
  std::size_t i = 4;
  bool dateSeen = false;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], field)) << lines[i];
    if (lines[i].rfind("Date: ", 0) != 0) continue;
    dateSeen = true;
    struct tm parsed {};
    const char* rest = strptime(lines[i].c_str() + 6, "%a, %d %b %Y %H:%M:%S", &parsed);
    ASSERT_NE(rest, nullptr) << lines[i];
    EXPECT_TRUE(std::regex_match(rest, std::regex(" [+-][0-9]{4}"))) << lines[i];
  }
  EXPECT_TRUE(dateSeen);
  ASSERT_LT(i, lines.size());  // the header ends with an empty line
  EXPECT_EQ(lines[i + 1], "In comp.misc you write:");
}

}  // namespace
