// The temporary files a run killed while writing leaves behind, removed at
// the next start: those of the join, kill and reply-count files, the mail
// jobs, the sequence file and the outbox copies.
#pragma once

/// Age in seconds past which a temporary file of vantrel's is a leftover:
/// no run writes one for that long.
inline constexpr int LeftoverAge = 60;

/// Removes, in each folder vantrel writes its temporary files in, those that
/// are plain files unchanged for LeftoverAge seconds and bear a name vantrel
/// gives its own temporaries there. Nothing else is touched. The count removed.
int removeLeftoverFiles();
