// The program's start-up sequence and its loop over the joined groups.
#pragma once

#include <string>

// Group-loop state, shared with the parts that read or set it.
extern std::string currentGroup;  ///< the group of this turn; empty ends the loop
extern bool jumpToGroup;          ///< the next turn keeps currentGroup / takes jumpTarget
extern std::string jumpTarget;    ///< the group named by G or P; empty for Q
extern bool skipGroup;            ///< the scan was left (N or Q)

/// Runs the whole program after main() and returns its exit code.
int runVantrel(int argc, char** argv);
