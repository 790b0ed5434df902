// The pager's kill command: asks whether to kill the subject or the author of
// the article on screen, in this group or in all groups, adds the pattern at
// once, writes it into the kill file and drops the matching selections.
#pragma once

#include <cstdint>

/// Asks on the prompt row until s, f, S, F or o is pressed, then carries it
/// out for table row `row`; true when the article is to be left.
bool runKillPrompt(int row);
/// Carries out one answer of the kill prompt for the article of table row
/// `row`: s / S kill its subject, f / F its author (capitals: every group):
/// the first word of the name, or the From: address when the name is empty or
/// starts with a blank, saying which ("kill by name: ", "kill by address: "); then the matching
/// rows lose their selection and the result is true (leave the article); o does nothing and gives
/// false. A value that would be empty is not killed: "nothing to kill - press any key", and false.
bool applyKillAnswer(int row, uint8_t key);
