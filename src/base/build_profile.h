// The constants that differ between the door program (vantrel) and the
// local program (vantrel-local); each program selects its column at build time.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/screen_layout.h"

#if defined(VANTREL_PROFILE_DOOR) == defined(VANTREL_PROFILE_LOCAL)
#error "build with exactly one of VANTREL_PROFILE_DOOR and VANTREL_PROFILE_LOCAL"
#endif

#if defined(VANTREL_PROFILE_DOOR)
/// True in the door profile, for a dial-in caller.
inline constexpr bool DoorProfile = true;
/// Name of this deliverable, for messages about the program itself.
inline constexpr const char* DeliverableName = "vantrel";
inline constexpr int MaxArticles = 200;
inline constexpr int MaxKillEntries = 50;
/// The layout of a screen that has the room for it (the console's is chosen
/// at start-up from the window's rows: see termLayout).
inline constexpr ScreenLayout ProgramLayout = DoorLayout;
inline constexpr bool DefaultLocalMode = false;
inline constexpr int16_t DefaultFossilPort = 0;
inline constexpr bool DefaultTrusted = false;
#else
inline constexpr bool DoorProfile = false;
inline constexpr const char* DeliverableName = "vantrel-local";
inline constexpr int MaxArticles = 600;
inline constexpr int MaxKillEntries = 200;
inline constexpr ScreenLayout ProgramLayout = ConsoleLayout;
inline constexpr bool DefaultLocalMode = true;
inline constexpr int16_t DefaultFossilPort = -1;
inline constexpr bool DefaultTrusted = true;
#endif

/// The program's name and version, the same in both programs: the help
/// pages' title row and a reply's X-Newsreader line give it.
inline constexpr std::string_view ProgramVersion = "vantrel v0.9";

/// Heap blocks taken at start-up: MaxArticles entries of capacity + 1 bytes.
inline constexpr int FileNameBlockBytes = MaxArticles * 15;
inline constexpr int AuthorBlockBytes = MaxArticles * 21;
inline constexpr int DateKeyBlockBytes = MaxArticles * 9;
/// Each of the three kill-file lists: MaxKillEntries texts of 256 bytes.
inline constexpr int KillListBlockBytes = MaxKillEntries * 256;

/// Lines of the pager's d and u keys.
inline constexpr int PagerHalfStep = 11;
