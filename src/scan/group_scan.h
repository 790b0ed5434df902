// The group scan: lists the current group's directory and fills the article
// table with its new articles, leaving out killed and cross-posted ones,
// while a running progress line shows each new article and the N, O and Q
// keys can cut the scan short.
#pragma once

#include <string>

/// Fills the article table from the current group's directory (count must be
/// 0 on entry); sets highestCollected, and skipGroup / jumpToGroup /
/// currentGroup on the N and Q keys. Files that vanish or cannot be read while
/// the scan runs are passed over.
void scanGroup();

/// True when an article with this Newsgroups: value belongs to an earlier
/// joined group than the current one, so it is shown only there.
bool crossPostedElsewhere(const std::string& newsgroups);
