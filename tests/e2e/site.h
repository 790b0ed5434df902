// A scratch Waffle installation for end-to-end tests: a temporary directory
// mapped to drive C:, with the static file, password file, forum-set file,
// user directories, news spool, UUCP directories and sequence file.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct SiteUser {
  std::string name = "alice";
  std::string fullName = "Alice Smith";
};

/// Layout (DOS paths; drive C: is the scratch directory):
///   c:\waffle\system\static   the static file (WAFFLE)
///   c:\waffle\admin\password  256-byte records
///   c:\waffle\system\usenet   forum set: DEFAULT /dir=c:\news
///   c:\waffle\system\seqf     UUCP sequence number
///   c:\user\<name>\join, kill user files
///   c:\news\<group dirs>      articles
///   c:\spool\hub, c:\spool\outbox, c:\tmp
struct Site {
  std::string root;  ///< host directory behind drive C:
  std::vector<SiteUser> users;

  /// Host path of a path relative to the root ("user/alice/join").
  std::string path(const std::string& relative) const;
  /// Writes a file (parents created).
  void write(const std::string& relative, const std::string& content) const;
  /// The file's bytes; empty when missing.
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  void remove(const std::string& relative) const;

  /// The join file of a user, one "group number" per line, CR LF ends.
  void setJoin(const std::vector<std::string>& lines, const std::string& user = "alice") const;
  std::string joinText(const std::string& user = "alice") const;
  /// Kill file lines, CR LF ends.
  void setKill(const std::vector<std::string>& lines, const std::string& user = "alice") const;

  /// The directory of a group under c:\news built from its name.
  static std::string groupPath(const std::string& group);
  /// Writes article `number` of a group: the header lines, an empty line, the body.
  void addArticle(const std::string& group, long number, const std::vector<std::string>& headers,
                  const std::string& body = "Body text.\n",
                  const std::string& lineEnd = "\n") const;
  /// A simple article with Subject, From, Newsgroups and Date.
  void addSimpleArticle(const std::string& group, long number, const std::string& subject,
                        const std::string& from = "Bob Jones <site!bob>",
                        const std::string& date = "Mon, 5 Jun 1995 12:34:56 GMT") const;

  /// The environment for a run: WAFFLE, VANTREL_DRIVE_C, TZ and the extras.
  std::vector<std::string> env(const std::vector<std::string>& extra = {}) const;

  /// Rewrites the static file with extra "key: value" lines appended (or the
  /// whole text replaced when replace is true).
  void setStatic(const std::string& text, bool replace = false) const;
  /// The password file for the users listed.
  void writePassword() const;

  Site() = default;
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;
  Site(Site&& other) noexcept : root(std::move(other.root)), users(std::move(other.users)) {
    other.root.clear();
  }
  ~Site();
};

/// A new scratch site with the given users (the first is the default user).
Site makeSite(const std::vector<SiteUser>& users = {SiteUser{}});

/// The standard static file text.
std::string defaultStaticText();

/// The lines as one text, each followed by lineEnd.
std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd);

}  // namespace e2e
