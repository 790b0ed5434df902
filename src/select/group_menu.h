// The group menu at the end of a run that found nothing new: the caller is
// offered the group list rather than being sent back to the board with no way
// to join a group.
#pragma once

/// The offer made when a run's joined groups are done and none had news.
inline constexpr const char* GroupMenuOffer =
    "no new articles in your groups - J to join groups, any other key to leave";

/// Shows the offer and waits for a key; J (or j) opens the group list.
/// True when the list was shown, so that the joined groups are walked again.
bool offerGroupMenu();

/// For a caller whose join file was made from the site's default this run:
/// one sysop-log line naming the default's groups the site does not carry,
/// so that a default that sends every new caller to nothing is seen.
void reportDefaultJoinGaps();
