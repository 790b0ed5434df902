// The question of the L command (the selection screen's and the pager's):
// a Message-ID asked for and looked up, in the group's table, or else, when
// news comes from a server, by ARTICLE <id>. The pager shows what it finds.
#pragma once

#include <string>

#include "scan/news_source.h"

/// The table row whose article has that Message-ID ("<left@right>"); 0 when none has.
int rowOfMessageId(const std::string& messageId);

/// What the question found: a table row, or the server's article.
struct FoundArticle {
  int row = 0;           ///< the table row found, ready to be shown; 0: none
  LookedUpArticle file;  ///< else the server's article (outcome Here), closed by its shower
};
/// Asks "Message-ID: " on the prompt row and looks the answer up. Nothing
/// for an empty answer; a text that cannot be a Message-ID is refused with
/// the reason ("not a Message-ID - it holds a space"), and one no article
/// has gives "no such article", each held until a key.
FoundArticle askForArticle();
