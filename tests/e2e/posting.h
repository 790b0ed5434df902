// Helpers of the posting tests: the article followed up and a private INN
// fed with it, ARTICLE read back from the server, a site posting by a route,
// and the caller's steps from f through the editor to the post question.
#pragma once

#include <memory>
#include <string>

#include "driver.h"
#include "site.h"
#include "support/inn_server.h"

namespace e2e {

/// The group the tests post to, the post question and its two outcomes.
inline const std::string PostGroup = "comp.misc";
inline const std::string PostQuestion = "<p>ost <e>dit <q>uit ";
inline const std::string Posted = "article posted";
inline const std::string Kept = "article could not be posted - your text is kept";

/// The article followed up, as INN and the spool hold it.
std::string followedUpArticle();
/// A private INN carrying the group, fed the article.
std::unique_ptr<test_support::InnServer> innWithFollowedUp(const std::string& user = "",
                                                           const std::string& password = "");
/// The whole article the server gives for the Message-ID (ARTICLE), logging
/// in first when a user is given; empty when it has none.
std::string articleFromServer(int port, const std::string& messageId, const std::string& user = "",
                              const std::string& password = "");
/// A file's whole text; empty when it cannot be read.
std::string readFileText(const std::string& path);

/// A site reading the group (joined from 0), posting by the route given
/// (none when empty), with the extra static lines.
Site postingSite(const std::string& route, const std::string& extra = "");
/// Alice's door session on a socket, reading from the server when one is named.
Launch doorOf(const Site& site, const std::string& server);

/// Waits for the subject on the selection page, reads the article (the
/// one followed up by default) to the line given and presses f; true once rnano
/// shows the post file.
bool openFollowupInRnano(Program& p, const std::string& subject = "widgets",
                         const std::string& bodyLine = "So are wheels.");
/// Types the lines at the top of the file (the head, before From:) and at
/// its end, saves, leaves rnano; true at the post question.
bool typeAndLeave(Program& p, const std::string& atEnd, const std::string& atTop = "");
/// Presses p; true once the notice comes.
bool postAndSee(Program& p, const std::string& notice);
/// Leaves the question and the program; its exit code.
int quitAll(Program& p);
/// The Message-ID of the post in the sysop's log line.
std::string loggedMessageId(const Program& p);

}  // namespace e2e
