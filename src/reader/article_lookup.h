// The L command of the selection screen and the pager: an article shown by
// its Message-ID, from the group's table, or else, when news comes from a
// server, by ARTICLE <id>.
#pragma once

#include <string>

/// The table row whose article has that Message-ID ("<left@right>"); 0 when none has.
int rowOfMessageId(const std::string& messageId);
/// Asks "Message-ID: " on the prompt row and shows that article in the
/// pager, not counted as read; an empty answer does nothing, a text that
/// cannot be a Message-ID is refused with the reason, and one no article
/// has says "no such article". The caller draws its screen again.
void lookUpArticle();
