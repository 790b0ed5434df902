// The follow-up's head made from the article's, and the edited file's checks:
// what a caller may set, what is refused by its name, and a body with
// nothing of the caller's own.
#include "reader/post_draft.h"

#include <gtest/gtest.h>

namespace {

// These helpers fill the draft in composeFollowup; each takes plain header values, so no article
// file is needed here.
TEST(PostDraft, AFollowUpTakesItsGroupsSubjectAndReferencesFromTheArticle) {
  EXPECT_EQ(followupSubject("wheels"), "Re: wheels");
  // A subject that already has the prefix keeps just one, so a long thread does not pile up "Re:
  // Re: ".
  EXPECT_EQ(followupSubject("Re: wheels"), "Re: wheels");
  EXPECT_EQ(followupGroups("rec.autos,misc.test", ""), "rec.autos,misc.test");
  // A Followup-To: that names groups replaces the article's Newsgroups:, with the blanks around it
  // trimmed.
  EXPECT_EQ(followupGroups("rec.autos,misc.test", " rec.autos.tech "), "rec.autos.tech");
  // "poster" is a request for mail and not a group. A caller who declines to answer by mail still
  // posts, so the article's own groups must come back here.
  EXPECT_EQ(followupGroups("rec.autos", "poster"), "rec.autos");
  EXPECT_TRUE(asksForMail(" Poster"));
  EXPECT_FALSE(asksForMail("rec.autos"));
  EXPECT_EQ(followupReferences("<a@x> <b@x>", "<c@x>"), "<a@x> <b@x> <c@x>");
  // With one side empty there is no joining blank, and with both empty the result is empty too.
  EXPECT_EQ(followupReferences("", "<c@x>"), "<c@x>");
  EXPECT_EQ(followupReferences("", ""), "");
}

TEST(PostDraft, LongReferencesLoseTheOldestButTheFirst) {
  // Each id takes 27 characters and a blank, so the hundred make 2800 characters. The list also
  // ends in a blank, which must not become a double one before the new id.
  std::string references;
  for (int i = 0; i < 100; ++i)
    references += "<" + std::to_string(1000 + i) + ".long.id@site.example> ";
  const std::string value = followupReferences(references, "<new@x>");
  // The limit covers the whole header line, so the name and its blank are counted with the value.
  EXPECT_LE(std::string("References: ").size() + value.size(), MaxHeaderOctets);
  // The first id, the root of the thread, stays, and so do the newest; the cut starts at the
  // second, 1001.
  EXPECT_TRUE(value.starts_with("<1000.long.id@site.example> ")) << value;
  EXPECT_TRUE(value.ends_with(" <1099.long.id@site.example> <new@x>")) << value;
  EXPECT_EQ(value.find("<1001."), std::string::npos);
}

// The draft that edited heads are checked against. Its values must agree with DraftHead, since a
// References: that differs from the draft's is refused.
PostDraft followUp() {
  PostDraft draft;
  draft.newsgroups = "rec.autos";
  draft.subject = "Re: wheels";
  draft.references = "<a@x>";
  draft.fromValue = "alice@node (Alice)";
  draft.messageId = "<1@node>";
  draft.attribution = "In article <a@x>, bob@x writes:";
  return draft;
}

// Stands in for groupCarried, so no server or spool is asked. "../rec.autos" fails it because the
// name does not start with "rec.".
bool carried(const std::string& group) { return group.starts_with("rec.") || group == "misc.test"; }

// Builds the lines as they would be read back from the post file: head, one empty line, body. The
// default body holds a line of the caller's own, so a test of the head is not refused for its
// body.
EditedPost edited(std::vector<std::string> head, std::vector<std::string> body = {"my own text"}) {
  head.push_back("");
  head.insert(head.end(), body.begin(), body.end());
  // The 3 is the most groups one article may name.
  return readEditedPost(head, followUp(), 3, carried);
}

// The order matters: tests replace or remove these lines by index, 0 for From: to 3 for
// References:.
const std::vector<std::string> DraftHead = {"From: alice@node (Alice)", "Newsgroups: rec.autos",
                                            "Subject: Re: wheels", "References: <a@x>"};

TEST(PostDraft, TheHeadersACallerMaySetArePosted) {
  std::vector<std::string> head = DraftHead;
  head.push_back("Followup-To: misc.test");
  head.push_back("Keywords: tyres");
  head.push_back("Summary: round");
  head.push_back("  and black");
  head.push_back("Distribution: world");
  // The blank after the comma must be gone both from the parsed groups and from the Newsgroups:
  // line that is sent.
  head[1] = "Newsgroups: rec.autos, misc.test";
  const EditedPost post = edited(head);
  // An assertion that ends the test, since the lines of a refused post would say nothing.
  ASSERT_EQ(post.refused, "");
  EXPECT_EQ(post.groups, (std::vector<std::string>{"rec.autos", "misc.test"}));
  EXPECT_EQ(post.fromLine, "From: alice@node (Alice)");
  OwnHeaders own{"node!not-for-mail", post.fromLine, "Sun, 3 Jan 2027 08:00:00 +0000", "Site",
                 "vantrel/0.9"};
  const std::vector<std::string> lines = articleLines(post, followUp(), own);
  // The comparison fixes the order as well: the folded Summary: line stays right behind its
  // header, and References: comes after Date: although the caller's head has it earlier.
  const std::vector<std::string> expected = {"Path: node!not-for-mail",
                                             "From: alice@node (Alice)",
                                             "Newsgroups: rec.autos,misc.test",
                                             "Subject: Re: wheels",
                                             "Followup-To: misc.test",
                                             "Keywords: tyres",
                                             "Summary: round",
                                             "  and black",
                                             "Distribution: world",
                                             "Message-ID: <1@node>",
                                             "Date: Sun, 3 Jan 2027 08:00:00 +0000",
                                             "References: <a@x>",
                                             "Organization: Site",
                                             "User-Agent: vantrel/0.9",
                                             "",
                                             "my own text"};
  EXPECT_EQ(lines, expected);
}

// Each line is added to a head that would pass by itself, so the refusal can come only from that
// line. A header the draft already has is refused as a second one; a name is matched whatever its
// case, even with a blank before the colon.
TEST(PostDraft, EveryOtherHeaderIsRefusedByItsName) {
  struct Case {
    std::vector<std::string> added;  ///< lines put in the head
    const char* refused;             ///< the words of the refusal
  };
  const Case cases[] = {
      {{"Approved: moderator@x"}, "Approved: may not be posted"},
      {{"Control: cancel <b@x>"}, "Control: may not be posted"},
      {{"Supersedes: <b@x>"}, "Supersedes: may not be posted"},
      {{"Also-Control: newgroup x"}, "Also-Control: may not be posted"},
      {{"From: mallory@x"}, "a second From: may not be posted"},
      {{"Sender: mallory@x"}, "Sender: may not be posted"},
      {{"Injection-Info: x"}, "Injection-Info: may not be posted"},
      {{"Injection-Date: x"}, "Injection-Date: may not be posted"},
      {{"Xref: x rec.autos:1"}, "Xref: may not be posted"},
      {{"NNTP-Posting-Host: x"}, "NNTP-Posting-Host: may not be posted"},
      {{"Path: elsewhere!x"}, "Path: may not be posted"},
      {{"Message-ID: <forged@x>"}, "Message-ID: may not be posted"},
      {{"approved : lower case"}, "approved: may not be posted"},
      {{"Subject: a second one"}, "a second Subject: may not be posted"},
      {{"Newsgroups: rec.autos"}, "a second Newsgroups: may not be posted"},
      {{"not a header"}, "not a header"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> head = DraftHead;
    head.insert(head.end(), c.added.begin(), c.added.end());
    EXPECT_NE(edited(head).refused.find(c.refused), std::string::npos)
        << c.added.front() << ": " << edited(head).refused;
  }
}

TEST(PostDraft, GroupsSubjectReferencesAndTheBodyAreChecked) {
  struct Case {
    std::size_t line;  ///< of DraftHead, replaced
    // Removing a line differs from emptying it: without its line the subject "is missing", while
    // "Subject: " alone "is empty".
    const char* with;  ///< "" removes it
    std::vector<std::string> body;
    const char* refused;  ///< "" when it may be posted
  };
  // The case of four groups uses carried names, so only their number can refuse it. The long body
  // has the draft's attribution, blank lines, quotes and a signature below "-- ", none of which
  // counts as the caller's text; one "mine" after a quote is enough.
  const Case cases[] = {
      {1, "Newsgroups: alt.secret", {"mine"}, "group alt.secret is not carried here"},
      {1, "Newsgroups: rec.a,rec.b,rec.c,rec.d", {"mine"}, "names 4 groups - at most 3"},
      {1, "Newsgroups: ../rec.autos", {"mine"}, "is not carried here"},
      {1, "Newsgroups: ", {"mine"}, "names no group"},
      {1, "", {"mine"}, "Newsgroups: is missing"},
      {2, "Subject: ", {"mine"}, "Subject: is empty"},
      {2, "", {"mine"}, "Subject: is missing"},
      {3, "References: <other@x>", {"mine"}, "References: may not be changed"},
      {3, "", {"mine"}, ""},
      {0, "", {"mine"}, ""},
      {0, "From: mallory@x", {"mine"}, ""},
      {1, "Newsgroups: rec.autos", {}, "nothing of your own to post"},
      {1,
       "Newsgroups: rec.autos",
       {"In article <a@x>, bob@x writes:", "", "> quoted", ">> deeper", "  ", "-- ", "Alice"},
       "nothing of your own to post"},
      {1, "Newsgroups: rec.autos", {"> quoted", "mine"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> head = DraftHead;
    if (std::string(c.with).empty())
      head.erase(head.begin() + static_cast<std::ptrdiff_t>(c.line));
    else
      head[c.line] = c.with;
    const EditedPost post = edited(head, c.body);
    // An accepted post needs its own check: searching for an empty text succeeds in every string,
    // so the find below would pass even for a refused post.
    if (std::string(c.refused).empty()) {
      EXPECT_EQ(post.refused, "") << c.with;
    } else {
      EXPECT_NE(post.refused.find(c.refused), std::string::npos) << c.with << ": " << post.refused;
    }
  }
  // A forged From: is read as written: the From: guard puts it back.
  std::vector<std::string> forged = DraftHead;
  forged[0] = "From: mallory@x";
  EXPECT_EQ(edited(forged).fromLine, "From: mallory@x");
}

TEST(PostDraft, TheDraftShowsTheHeadAndTheAttribution) {
  const std::vector<std::string> expected = {DraftHead[0],
                                             DraftHead[1],
                                             DraftHead[2],
                                             DraftHead[3],
                                             "",
                                             "In article <a@x>, bob@x writes:",
                                             ""};
  // The last empty line parts the attribution from the quote, which writeComposedFile appends
  // after these lines.
  EXPECT_EQ(draftHeadLines(followUp()), expected);
  // A new article as composeNewArticle starts it: without references or attribution neither gets a
  // line, but the empty Subject: stays for the caller to fill in.
  PostDraft fresh;
  fresh.fromValue = "alice@node (Alice)";
  fresh.newsgroups = "rec.autos";
  EXPECT_EQ(draftHeadLines(fresh),
            (std::vector<std::string>{"From: alice@node (Alice)", "Newsgroups: rec.autos",
                                      "Subject: ", ""}));
}

}  // namespace
