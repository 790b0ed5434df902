// The pager's kill command: asks whether to kill the subject or the author of
// the article on screen, in this group or in all groups, adds the pattern at
// once, writes it into the kill file and drops the matching selections.
#pragma once

#include <cstdint>
#include <string>

#include "reader/pager.h"

/// Asks on the prompt row until s, f, S, F or o is pressed, then carries it out.
void runKillPrompt(PagerState& state);
/// Carries out one answer of the kill prompt for the article on screen:
/// s / S kill its subject, f / F its author's address (capitals: every group),
/// then the matching rows lose their selection and articleDone is set;
/// o does nothing.
void applyKillAnswer(PagerState& state, uint8_t key);
/// Adds a "Subject" or "From" pattern to the current group's lists (while
/// they have room) and writes "fieldName: value" into the kill file: first
/// line for all groups, else into currentGroup's section or a new one at the
/// end. Creates the kill file when there is none.
void addKillEntry(const std::string& fieldName, const std::string& value, bool allGroups);
