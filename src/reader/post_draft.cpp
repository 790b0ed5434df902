// A header line of the edited file is "Name: value", folded lines (starting
// with a blank) continuing it. The caller may set Subject:, Newsgroups:,
// Followup-To:, Keywords:, Summary: and Distribution:; From: is the one
// vantrel wrote (the From: guard puts it back), References: stays as
// vantrel wrote it; every other header (Approved:, Control:, Supersedes:,
// Sender:, Path:, Message-ID:, ...) would let a caller speak for someone
// else or control a server, and is refused by its name.
#include "reader/post_draft.h"

#include <string_view>

#include "base/group_name.h"
#include "base/string_utils.h"
#include "reader/mail_headers.h"

namespace {

/// The headers a caller may set, in lower case.
constexpr std::string_view CallerHeaders[] = {"subject",  "newsgroups", "followup-to",
                                              "keywords", "summary",    "distribution"};

bool callerMaySet(const std::string& name) {
  for (std::string_view allowed : CallerHeaders)
    if (name == allowed) return true;
  return false;
}

bool isContinuation(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

/// The blank-free words of a comma-separated list.
std::vector<std::string> listItems(const std::string& value) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    std::string item = trimRight(trimLeft(value.substr(start, comma - start)));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

/// One header of the edited file, its folded lines joined.
struct HeaderField {
  std::string name;                ///< in lower case
  std::string shown;               ///< the name as written
  std::string value;               ///< the value, folded lines joined by a blank, trimmed
  std::vector<std::string> lines;  ///< as written
};

/// Why the group list may not be posted to; empty when it may.
std::string groupProblem(const std::vector<std::string>& groups, std::size_t maxGroups,
                         const std::function<bool(const std::string&)>& carried,
                         const std::string& header) {
  if (groups.empty()) return header + " names no group";
  if (groups.size() > maxGroups)
    return header + " names " + std::to_string(groups.size()) + " groups - at most " +
           std::to_string(maxGroups);
  for (const std::string& group : groups) {
    if (!isPlainGroupName(group) || !carried(group))
      return "group " + headerSafe(group).substr(0, 60) + " is not carried here";
  }
  return "";
}

/// True when the body holds a line of the caller's own: not blank, not
/// quoted, not the attribution, not the signature.
bool hasOwnText(const std::vector<std::string>& body, const std::string& attribution) {
  for (const std::string& line : body) {
    if (line == "-- ") return false;
    if (trimRight(line).empty() || line.starts_with(">")) continue;
    if (!attribution.empty() && line == attribution) continue;
    return true;
  }
  return false;
}

}  // namespace

std::string followupSubject(const std::string& subject) {
  return hasReplyPrefix(subject) ? subject : std::string(ReplyPrefix) + subject;
}

bool asksForMail(const std::string& followupTo) {
  return lowerCase(trimRight(trimLeft(followupTo))) == "poster";
}

std::string followupGroups(const std::string& newsgroups, const std::string& followupTo) {
  const std::string wanted = trimRight(trimLeft(followupTo));
  return wanted.empty() || asksForMail(wanted) ? trimRight(trimLeft(newsgroups)) : wanted;
}

std::string followupReferences(const std::string& references, const std::string& messageId) {
  std::vector<std::string> ids;
  for (std::string_view rest = references; !rest.empty();) {
    const std::size_t open = rest.find('<');
    if (open == std::string_view::npos) break;
    const std::size_t close = rest.find('>', open);
    if (close == std::string_view::npos) break;
    ids.emplace_back(rest.substr(open, close - open + 1));
    rest = rest.substr(close + 1);
  }
  const std::string own = trimRight(trimLeft(messageId));
  if (!own.empty()) ids.push_back(own);
  // The first stays (the thread's root); the oldest after it go first.
  const std::size_t room = MaxHeaderOctets - std::string_view("References: ").size();
  auto joined = [&ids]() {
    std::string value;
    for (const std::string& id : ids) value += (value.empty() ? "" : " ") + id;
    return value;
  };
  std::string value = joined();
  while (value.size() > room && ids.size() > 2) {
    ids.erase(ids.begin() + 1);
    value = joined();
  }
  while (value.size() > room && ids.size() > 1) {
    ids.erase(ids.begin());
    value = joined();
  }
  return value.size() > room ? "" : headerSafe(value);
}

std::vector<std::string> draftHeadLines(const PostDraft& draft) {
  std::vector<std::string> lines = {"From: " + draft.fromValue,
                                    "Newsgroups: " + headerSafe(draft.newsgroups),
                                    "Subject: " + headerSafe(draft.subject)};
  if (!draft.references.empty()) lines.push_back("References: " + draft.references);
  lines.push_back("");
  if (!draft.attribution.empty()) {
    lines.push_back(draft.attribution);
    lines.push_back("");
  }
  return lines;
}

EditedPost readEditedPost(const std::vector<std::string>& lines, const PostDraft& draft,
                          std::size_t maxGroups,
                          const std::function<bool(const std::string&)>& carried) {
  EditedPost post;
  std::vector<HeaderField> fields;
  std::size_t at = 0;
  for (; at < lines.size() && !lines[at].empty(); ++at) {
    const std::string& line = lines[at];
    if (isContinuation(line) && !fields.empty()) {
      fields.back().lines.push_back(line);
      fields.back().value = trimRight(fields.back().value + " " + trimLeft(line));
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || isContinuation(line)) {
      post.refused = "the head has a line that is not a header: " + headerSafe(line).substr(0, 40);
      return post;
    }
    HeaderField field;
    field.shown = headerSafe(trimRight(line.substr(0, colon)));
    field.name = lowerCase(field.shown);
    field.value = trimRight(trimLeft(line.substr(colon + 1)));
    field.lines.push_back(line);
    fields.push_back(field);
  }
  if (at < lines.size()) ++at;
  post.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end());

  bool subjectSeen = false, groupsSeen = false, referencesSeen = false;
  for (const HeaderField& field : fields) {
    const std::string named = field.shown.substr(0, 40) + ":";
    if (field.name == "from") {
      if (!post.fromLine.empty()) {
        post.refused = "a second From: may not be posted - remove it";
        return post;
      }
      post.fromLine = field.lines.front();
      continue;
    }
    if (field.name == "references") {
      if (referencesSeen || field.value != draft.references) {
        post.refused = "References: may not be changed - put it back or remove it";
        return post;
      }
      referencesSeen = true;
      continue;
    }
    if (!callerMaySet(field.name)) {
      post.refused = named + " may not be posted - remove it";
      return post;
    }
    for (const HeaderField& other : fields) {
      if (&other != &field && other.name == field.name && &other < &field) {
        post.refused = "a second " + named + " may not be posted - remove it";
        return post;
      }
    }
    if (field.name == "newsgroups") {
      groupsSeen = true;
      post.groups = listItems(field.value);
      post.refused = groupProblem(post.groups, maxGroups, carried, "Newsgroups:");
      if (!post.refused.empty()) return post;
      continue;
    }
    if (field.name == "followup-to" && !asksForMail(field.value) && !field.value.empty()) {
      post.refused = groupProblem(listItems(field.value), maxGroups, carried, "Followup-To:");
      if (!post.refused.empty()) return post;
    }
    if (field.name == "subject") {
      subjectSeen = true;
      if (field.value.empty()) {
        post.refused = "Subject: is empty - fill it in";
        return post;
      }
    }
    post.callerHeaders.insert(post.callerHeaders.end(), field.lines.begin(), field.lines.end());
  }
  if (!groupsSeen) {
    post.refused = "Newsgroups: is missing - name the groups";
  } else if (!subjectSeen) {
    post.refused = "Subject: is missing - fill it in";
  } else if (!hasOwnText(post.body, draft.attribution)) {
    post.refused = "nothing of your own to post";
  }
  return post;
}

std::vector<std::string> articleLines(const EditedPost& post, const PostDraft& draft,
                                      const OwnHeaders& own) {
  std::vector<std::string> lines;
  if (!own.path.empty()) lines.push_back("Path: " + own.path);
  lines.push_back(own.fromLine);
  std::string groups;
  for (const std::string& group : post.groups) groups += (groups.empty() ? "" : ",") + group;
  lines.push_back("Newsgroups: " + groups);
  lines.insert(lines.end(), post.callerHeaders.begin(), post.callerHeaders.end());
  lines.push_back("Message-ID: " + draft.messageId);
  lines.push_back("Date: " + own.date);
  if (!draft.references.empty()) lines.push_back("References: " + draft.references);
  if (!own.organization.empty()) lines.push_back("Organization: " + headerSafe(own.organization));
  lines.push_back("User-Agent: " + own.userAgent);
  lines.push_back("");
  lines.insert(lines.end(), post.body.begin(), post.body.end());
  return lines;
}
