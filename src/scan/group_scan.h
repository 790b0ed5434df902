// The group scan: lists the current group's directory and fills the article
// table with its new articles, leaving out killed and cross-posted ones,
// while a running progress line shows each new article and the N, O and Q
// keys can cut the scan short.
#pragma once

#include <string>
#include <string_view>

#include "state/join_file.h"

/// What the group loop does after a scan.
enum class ScanResult {
  Kept,  ///< the scan ran to its end (or was stopped by O): read the group
  Skip,  ///< N: leave this group for the next one
  Quit,  ///< Q: leave this group and end the run
};

/// What a scan gives back.
struct ScanOutcome {
  ScanResult result = ScanResult::Kept;  ///< what the group loop does next
  int16_t kept = 0;                      ///< rows the scan added to the article table
  ReadPosition position;  ///< where it read from: lastRead, or a renumbered group's start
};

/// Fills the article table from the group's directory (count must be 0 on
/// entry) with the articles above lastRead, the join file's number for the
/// group (from the group's lowest when its highest article is below that
/// number: it was renumbered), leaving out those the cross-post rule gives
/// to an earlier group of joined; sets highestCollected. Files that vanish
/// or cannot be read while the scan runs are passed over.
ScanOutcome scanGroup(int32_t lastRead, JoinedGroups joined);

/// True when an article with this Newsgroups: value belongs to an earlier
/// group of joined than currentGroup, so it is shown only there.
bool crossPostedElsewhere(std::string_view newsgroups, std::string_view currentGroup,
                          JoinedGroups joined);
