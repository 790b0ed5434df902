// The program's start-up sequence and its loop over the joined groups.
#pragma once

#include <string>

#include "config/forum_set.h"

/// Runs the whole program after main(): start-up, the group loop, and the
/// normal end (or the fatal path). Never returns.
[[noreturn]] void runVantrel(int argc, char** argv);

/// The turn's set-up for a group: the article table reset for it with its
/// spool directory, the header cache cleared, the group's kill patterns read.
/// Gives the folder found for it.
GroupFolder setUpGroup(const std::string& group);
