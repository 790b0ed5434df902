// The steps of a caller's post as the posting tests drive them: a private
// INN holding the article followed up, a site that posts, the
// follow-up opened in rnano, text typed and saved, the post question
// answered, the run left; the questions and notices the caller sees; the
// Message-ID the sysop's log names.
#pragma once

#include <memory>
#include <string>

#include "driver.h"
#include "site.h"
#include "support/inn_server.h"

namespace e2e {

/// The group the article followed up is in.
inline const std::string Group = "comp.misc";
inline const std::string PostQuestion = "<p>ost <e>dit <q>uit ";
inline const std::string Posted = "article posted";
inline const std::string Kept = "article could not be posted - your text is kept";

/// The article followed up (subject "widgets", last line "So are wheels."),
/// as INN and the spool hold it.
std::string originalArticle();
/// A private INN carrying the group (and misc.test), fed the article.
std::unique_ptr<test_support::InnServer> innWithOriginal(const std::string& user = "",
                                                         const std::string& password = "");
/// A site reading the group, posting by the route given (none: no poster
/// line), with more static lines.
Site postingSite(const std::string& route, const std::string& extra = "");
/// Alice's door session on a socket, the news server named by NNTPSERVER
/// unless `server` is empty.
Launch doorOf(const Site& site, const std::string& server);

/// Waits for the subject on the selection page, reads the article to its
/// line `bodyLine` and presses f; true once rnano shows the post file.
bool openFollowupInRnano(Program& p, const std::string& subject, const std::string& bodyLine);
/// Types the line at the top of the file (the head, before From:) and one
/// at its end, saves, leaves rnano; true at the post question.
bool typeAndLeave(Program& p, const std::string& atEnd, const std::string& atTop = "");
/// Presses p; true once the notice comes.
bool postAndSee(Program& p, const std::string& notice);
/// Leaves the question and the program; its exit code.
int quitAll(Program& p);
/// The Message-ID of the last post in the sysop's log; empty when none is logged.
std::string loggedMessageId(const Program& p);

}  // namespace e2e
