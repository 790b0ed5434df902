// Posting: f in the pager (a follow-up to the article shown) and F on the
// selection screen (a new article in the group). The draft is written,
// edited as a reply is and, when the caller says so, checked (post_draft.h)
// and handed to the route the static file's "poster" key names: POST on the
// run's news server, the site's inews, or uux for the smart host's rnews.
#pragma once

#include <string>

/// True when the site lets callers post ("poster" is not off).
bool postingOn();

/// The f command for the article at that path. The caller draws its screen again.
void composeFollowup(const std::string& articlePath);
/// The F command: a new article in the group. The caller draws its screen again.
void composeNewArticle(const std::string& group);

/// tempDir + "\" + userName + ".pst": the file the caller edits.
std::string postFilePath();
