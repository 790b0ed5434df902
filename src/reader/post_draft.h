// The draft of an article a caller posts (a follow-up or a new article): the
// head the caller edits, the checks the edited file must pass (only the
// headers a caller may set, groups the site carries, something of the
// caller's own in the body) and the article's lines as they are posted,
// with the headers vantrel owns.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/// Longest header line an article may have (RFC 5322 section 2.1.1).
inline constexpr std::size_t MaxHeaderOctets = 998;

/// What vantrel settled about one article before the editor runs.
struct PostDraft {
  std::string newsgroups;   ///< Newsgroups: as first written
  std::string subject;      ///< Subject: as first written; empty for a new article
  std::string references;   ///< References: value vantrel owns; empty: none
  std::string fromValue;    ///< the caller's own From: value
  std::string messageId;    ///< the article's Message-ID:, one per draft (a retry reuses it)
  std::string attribution;  ///< the line before the quote; empty: no quote
};

/// The subject of a follow-up: the article's with one "Re: " before it.
std::string followupSubject(const std::string& subject);
/// The follow-up's Newsgroups: the article's Followup-To: when it has one
/// (and it is not "poster"), else its Newsgroups:.
std::string followupGroups(const std::string& newsgroups, const std::string& followupTo);
/// True when Followup-To: asks for answers by mail.
bool asksForMail(const std::string& followupTo);
/// The follow-up's References: value: the article's References: and then its
/// Message-ID:, the oldest left out after the first until the line
/// "References: " + value is at most MaxHeaderOctets.
std::string followupReferences(const std::string& references, const std::string& messageId);

/// The draft's head lines as the editor shows them, the empty line and the
/// attribution (with an empty line after it) when there is one.
std::vector<std::string> draftHeadLines(const PostDraft& draft);

/// The edited file read back as a post.
struct EditedPost {
  std::string refused;                     ///< why it may not be posted; empty when it may
  std::string fromLine;                    ///< the caller's From: line as written; empty: none
  std::vector<std::string> groups;         ///< the Newsgroups: named, in order
  std::vector<std::string> callerHeaders;  ///< Subject: and the other lines the caller may set
  std::vector<std::string> body;           ///< the lines after the head
};
/// Reads the edited lines. A header line the caller may not add or change,
/// a second From: or Newsgroups:, a changed References:, an empty Subject:,
/// a group the site does not carry (carried says) or that is not a plain
/// name, more groups than maxGroups, or a body with nothing but quoted
/// lines, the attribution and the signature: `refused` says which.
EditedPost readEditedPost(const std::vector<std::string>& lines, const PostDraft& draft,
                          std::size_t maxGroups,
                          const std::function<bool(const std::string&)>& carried);

/// The headers vantrel adds to every article.
struct OwnHeaders {
  std::string path;          ///< Path: value; empty: none (the NNTP server makes it)
  std::string fromLine;      ///< the From: line to send
  std::string date;          ///< Date: value
  std::string organization;  ///< Organization: value; empty: none
  std::string userAgent;     ///< User-Agent: value
};
/// The article's lines as posted, before encoding: Path:, From:,
/// Newsgroups:, the caller's headers, Message-ID:, Date:, References:,
/// Organization:, User-Agent:, the empty line and the body.
std::vector<std::string> articleLines(const EditedPost& post, const PostDraft& draft,
                                      const OwnHeaders& own);
