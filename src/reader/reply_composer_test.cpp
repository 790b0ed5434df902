#include "reader/reply_composer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config/site_config.h"
#include "support/reply_fixture.h"

namespace {

using reply_fixture::ArticlePath;
using reply_fixture::FixedTime;
using reply_fixture::OwnFrom;
using reply_fixture::splitLines;

class ReplyComposer : public reply_fixture::ReplySite {};

TEST_F(ReplyComposer, ReplyFileHoldsTheFifteenLinesThenTheQuotedBody) {
  writeArticle(
      "Path: far!bob\nFrom: Bob Jones <bob@far.example.com>\nSubject: Widgets\n"
      "Message-ID: <123@far>\n\nFirst line.\n\nThird line.\n");
  ReplyDraft draft = draftFor();
  std::string bytes = replyFileFor(draft);

  std::vector<std::string> lines = splitLines(bytes, "\r\n");
  ASSERT_GE(lines.size(), 8u);
  EXPECT_TRUE(
      std::regex_match(lines[7], std::regex(R"(Message-ID: <921103\.140509\.[0-9][A-Za-z][0-9])"
                                            R"(\.vantrel\.w164w@mysite\.example\.org>)")))
      << lines[7];
  const std::string expected =
      "From alice  Tue, 3 Nov 92 14:05:09 MST remote from mysite\r\n"
      "Received: by mysite.example.org (vantrel) via UUCP\r\n"
      "       for <bob@far.example.com>;\r\n"
      "       Tue, 3 Nov 1992 14:05:09 -0700\r\n"
      "To: bob@far.example.com (Bob Jones)\r\n"
      "Subject: Re: Widgets\r\n" +
      OwnFrom + "\r\n" + lines[7] + "\r\n" +
      "Date: Tue, 3 Nov 1992 14:05:09 -0700\r\n"
      "In-Reply-To: <123@far>\r\n"
      "Organization: Example Org\r\n"
      "X-Newsreader: vantrel v0.9\r\n"
      "\r\n"
      "In comp.misc you write:\r\n"
      "\r\n"
      "> First line.\r\n"
      "> \r\n"
      "> Third line.\r\n";
  EXPECT_EQ(bytes, expected);
  // The spooler is given the first four lines exactly as written.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(draft.envelopeLines[i], lines[i]);
}

TEST_F(ReplyComposer, EmptyHeadersAreWrittenEmpty) {
  writeArticle("From: bob@far\n\nbody\n");
  siteConfig.organization.clear();
  ReplyDraft draft = draftFor("carol@near");
  std::vector<std::string> lines = splitLines(replyFileFor(draft), "\r\n");
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[5], "Subject: Re: ");
  EXPECT_EQ(lines[9], "In-Reply-To: ");
  EXPECT_EQ(lines[10], "Organization: ");
}

TEST_F(ReplyComposer, QuotesOnlyTheLinesAfterTheFirstEmptyLine) {
  struct Case {
    std::string article;
    std::vector<std::string> quoted;
  };
  const Case cases[] = {
      {"Subject: a\n\nbody\n", {"> body"}},
      // A line of blanks does not end the header; CR LF articles read the same.
      {"Subject: a\r\n   \r\nX-More: b\r\n\r\nbody\r\n\r\n  end\r\n", {"> body", "> ", ">   end"}},
      {"Subject: a\nno empty line\n", {}},
      {"\nfirst line empty\n", {"> first line empty"}},
      // Lines are quoted whole; a NUL or Ctrl-Z, which would end the reply
      // file there, becomes a blank.
      {"Subject: a\n\n" + std::string(9000, 'x') + "\n", {"> " + std::string(9000, 'x')}},
      {"Subject: \x1a!\n\n" + std::string("a\x1a"
                                          "b\0c\nlast\n",
                                          10),
       {"> a b c", "> last"}},
  };
  for (const Case& c : cases) {
    writeArticle(c.article);
    clearHeaderCache();
    ReplyDraft draft = draftFor();
    std::vector<std::string> lines = splitLines(replyFileFor(draft), "\r\n");
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 15, lines.end()), c.quoted) << c.article;
  }
}

TEST_F(ReplyComposer, ArticleGoneMeanwhileGivesNoQuotedLines) {
  writeArticle("Subject: a\n\nbody\n");
  // 122 is missing; 123 and 124 became a directory and a FIFO, which do not
  // open as text files.
  std::filesystem::create_directories(path("news/comp/misc/123"));
  ASSERT_EQ(mkfifo(path("news/comp/misc/124").c_str(), 0644), 0);
  for (const char* name : {"122", "123", "124"}) {
    ReplyDraft draft = draftFor();
    std::vector<std::string> lines =
        splitLines(replyFileFor(draft, std::string("c:\\news\\comp\\misc\\") + name), "\r\n");
    EXPECT_EQ(lines.size(), 15u) << name;
  }
}

TEST_F(ReplyComposer, SignatureFollowsTheQuotedBody) {
  struct Case {
    std::optional<std::string> signature;  // nullopt: no signature file
    std::string tail;                      // the reply file's bytes after the quoted body
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {"-- \nAlice\n", "-- \r\nAlice\r\n"},
      {"Alice Smith\r\nalice@mysite\r\n", "-- Alice Smith\r\nalice@mysite\r\n"},
      {"Alice", "-- Alice\r\n"},
      {"", "-- "},
      {"--\nAlice\n", "-- --\r\nAlice\r\n"},  // only "-- " with its blank counts
  };
  writeArticle("Subject: a\n\nbody\n");
  for (const Case& c : cases) {
    std::filesystem::remove(path("user/alice/mailsig"));
    if (c.signature) write("user/alice/mailsig", *c.signature);
    ReplyDraft draft = draftFor();
    std::string bytes = replyFileFor(draft);
    std::size_t body = bytes.find("> body\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(bytes.substr(body + 8), c.tail) << c.signature.value_or("(none)");
  }
}

// A long article is quoted only as far as the reply limit lets the file
// grow, lines whole; the signature's room is kept back from the quote.
TEST_F(ReplyComposer, QuoteStopsAtTheReplyLimit) {
  writeArticle("Subject: a\n\n" + std::string(100, 'x') + "\n" + std::string(100, 'y') + "\n" +
               std::string(100, 'z') + "\n");
  write("user/alice/mailsig", "-- \nAlice\n");
  ReplyDraft draft = draftFor();
  ASSERT_FALSE(writeReplyFile(draft, FixedTime, ArticlePath));  // all of it fits at 1 MB
  const std::string whole = read("tmp/alice.mai");
  const std::size_t quoteStart = whole.find("> x");
  ASSERT_NE(quoteStart, std::string::npos);
  const std::string head = whole.substr(0, quoteStart);
  const std::string tail = "-- \r\nAlice\r\n";
  const std::string quotedLine = "> " + std::string(100, 'y') + "\r\n";
  struct Case {
    int64_t limit;
    int quotedLines;  // whole lines of the three that fit
  } cases[] = {
      {static_cast<int64_t>(whole.size()), 3},
      {static_cast<int64_t>(whole.size()) - 1, 2},
      {static_cast<int64_t>(head.size() + quotedLine.size() + tail.size()), 1},
      {static_cast<int64_t>(head.size() + tail.size()) + 50, 0},
  };
  for (const Case& c : cases) {
    siteConfig.replyLimit = c.limit;
    ReplyDraft again = draftFor();
    EXPECT_EQ(writeReplyFile(again, FixedTime, ArticlePath), c.quotedLines < 3) << c.limit;
    const std::string bytes = read("tmp/alice.mai");
    EXPECT_LE(static_cast<int64_t>(bytes.size()), c.limit);
    EXPECT_EQ(bytes.size(), head.size() + c.quotedLines * quotedLine.size() + tail.size())
        << c.limit;
    EXPECT_TRUE(bytes.ends_with(tail)) << c.limit;
  }
  // A signature longer than the limit keeps the lines of it that fit.
  write("user/alice/mailsig", "Alice\n" + std::string(300, 's') + "\n");
  siteConfig.replyLimit = static_cast<int64_t>(head.size()) + 20;
  EXPECT_TRUE(writeReplyFile(draft, FixedTime, ArticlePath));
  const std::string cut = read("tmp/alice.mai");
  EXPECT_EQ(cut.size(), head.size() + 10);
  EXPECT_TRUE(cut.ends_with("you write:\r\n\r\n-- Alice\r\n")) << cut;
}

TEST_F(ReplyComposer, SubjectGetsOneReInFront) {
  struct Case {
    std::string header;
    std::string subject;
  };
  const Case cases[] = {
      {"Subject: Re: widgets\n", "Re: widgets"},     {"Subject: RE: widgets\n", "Re: RE: widgets"},
      {"Subject: re: widgets\n", "Re: re: widgets"}, {"Subject: Re:widgets\n", "Re: Re:widgets"},
      {"Subject: widgets\n", "Re: widgets"},         {"", "Re: "},
  };
  for (const Case& c : cases) {
    writeArticle("From: bob@far\n" + c.header + "\nbody\n");
    clearHeaderCache();
    EXPECT_EQ(draftFor().replySubject, c.subject) << c.header;
  }
}

TEST_F(ReplyComposer, RecipientComesFromTheHeadersOrTheAnswer) {
  struct Case {
    std::string headers;
    std::string answer;
    std::string toLine;
    std::string attribution;
  };
  const Case cases[] = {
      {"Reply-To: bob@reply.example\nFrom: Bob Jones <bob@from.example>\n", "",
       "To: bob@reply.example", "In comp.misc you write:"},
      {"From: Bob Jones <bob@far.example.com>\n", "", "To: bob@far.example.com (Bob Jones)",
       "In comp.misc you write:"},
      {"From: bob@far.example.com (Bob Jones)\n", "", "To: bob@far.example.com (Bob Jones)",
       "In comp.misc you write:"},
      {"Subject: nobody\n", "", "To: alice@mysite.example.org", "In comp.misc you write:"},
      {"From: Bob Jones <bob@far.example.com>\n", "carol@near.example", "To: carol@near.example",
       "In comp.misc it is written:"},
  };
  for (const Case& c : cases) {
    writeArticle(c.headers + "\nbody\n");
    clearHeaderCache();
    ReplyDraft draft = draftFor(c.answer);
    std::vector<std::string> lines = replyHeadLines(draft, FixedTime);
    EXPECT_EQ(lines[4], c.toLine) << c.headers;
    EXPECT_EQ(lines[2], "       for <" + draft.recipient + ">;");
    EXPECT_EQ(lines[13], c.attribution) << c.headers;
    EXPECT_EQ(draft.toAuthor, c.answer.empty());
  }
}

// The trace lines name the route the mail takes and the recipient as an
// Internet address, with the date receivers parse last.
TEST_F(ReplyComposer, TraceLinesNameTheRouteAndTheRecipient) {
  writeArticle("From: uabdpo.dpo.uab.edu!gila005 (Stephen Holland)\nSubject: x\n\nbody\n");
  struct Case {
    MailerForm mailer;
    const char* received;
  } cases[] = {
      {MailerForm::UucpSpool, "Received: by mysite.example.org (vantrel) via UUCP"},
      {MailerForm::Uux, "Received: by mysite.example.org (vantrel) via UUCP"},
      {MailerForm::Sendmail, "Received: by mysite.example.org (vantrel) with local (sendmail)"},
  };
  for (const Case& c : cases) {
    siteConfig.mailer = c.mailer;
    clearHeaderCache();
    ReplyDraft draft = draftFor();
    const std::vector<std::string> lines = replyHeadLines(draft, FixedTime);
    EXPECT_EQ(lines[1], c.received);
    EXPECT_EQ(lines[2], "       for <gila005@uabdpo.dpo.uab.edu>;");
    EXPECT_EQ(lines[3], "       Tue, 3 Nov 1992 14:05:09 -0700");
    // The path itself is what the UUCP routes hand to rmail.
    EXPECT_EQ(draft.recipient, "uabdpo.dpo.uab.edu!gila005");
  }
  siteConfig.mailer = MailerForm::UucpSpool;
}

TEST_F(ReplyComposer, ForwardFileIsFollowedOnlyForLocalUserNames) {
  write("user/bob/forward", "bob@elsewhere.example\r\nsecond line\r\n");
  write("user/carol/forward", "");
  // Files that a name with a path in it would reach.
  write("forward", "root@wrong.example\r\n");
  write("user/forward", "root@wrong.example\r\n");
  struct Case {
    std::string from;
    std::string answer;
    std::string recipient;
  };
  const Case cases[] = {
      {"x@y", "bob", "bob@elsewhere.example"},
      {"x@y", "BOB", "bob@elsewhere.example"},  // names are matched without case
      {"Bob <bob>", "", "bob@elsewhere.example"},
      {"x@y", "carol", ""},     // an empty file gives an empty address
      {"x@y", "dave", "dave"},  // no forward file
      {"x@y", "..", ".."},
      {"x@y", ".", "."},
      {"x@y", "../user/bob", "../user/bob"},
      {"x@y", "..\\user\\bob", "..\\user\\bob"},
      {"x@y", "c:bob", "c:bob"},
  };
  for (const Case& c : cases) {
    writeArticle("From: " + c.from + "\n\nbody\n");
    clearHeaderCache();
    EXPECT_EQ(draftFor(c.answer).recipient, c.recipient) << c.answer;
  }
}

TEST_F(ReplyComposer, OnlyPlainAddressesCanBeSent) {
  struct Case {
    std::string recipient;
    bool usable;
  };
  const Case cases[] = {
      {"bob@far.example.com", true},
      {"far!bob", true},
      {"bob", true},
      {"bob%far@hub", true},
      {"", false},
      {"bob jones@far", false},
      {"bob\t@far", false},
      {"-oi", false},
      {"-f/etc/passwd@far", false},
      {std::string("bob\x01@far"), false},
      {"bob\x7f", false},
      {"bob@.far", false},  // no site to name the outbox copy after
      {"bob@a/b", false},
      {"bob@a\\b", false},
      {"bob@a:b", false},
      {std::string(247, 'b'), true},
      {std::string(248, 'b'), false},  // its rmail line would be cut
      {"caf\xc3\xa9@far", false},      // 8-bit bytes
      {"bob\x80@far", false},
      {"a@b.example,c@d.example", false},  // one reply, one recipient
      {"bob,", false},
  };
  for (const Case& c : cases) EXPECT_EQ(usableRecipient(c.recipient), c.usable) << c.recipient;
  // A hub that runs the command line through a shell would act on these.
  for (char c : std::string(";|&`$<>()'\"\\"))
    EXPECT_FALSE(usableRecipient(std::string("bob") + c + "x@far")) << c;
}

}  // namespace
