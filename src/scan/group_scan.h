// The group scan: lists the current group's directory and fills the article
// table with its new articles, leaving out killed and cross-posted ones,
// while a running progress line shows each new article and the N, O and Q
// keys can cut the scan short.
#pragma once

#include <string>
#include <string_view>

/// What the group loop does after a scan.
enum class ScanResult {
  Kept,  ///< the scan ran to its end (or was stopped by O): read the group
  Skip,  ///< N: leave this group for the next one
  Quit,  ///< Q: leave this group and end the run
};

/// Fills the article table from the group's directory (count must be 0 on
/// entry) with the articles above the join file's lastRead; sets
/// highestCollected. Files that vanish or cannot be read while the scan runs
/// are passed over.
ScanResult scanGroup();

/// True when an article with this Newsgroups: value belongs to an earlier
/// joined group than the one being read, so it is shown only there.
bool crossPostedElsewhere(std::string_view newsgroups);
