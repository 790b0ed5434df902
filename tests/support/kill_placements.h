// Where each answer of the kill prompt puts its entry in the kill file: one
// table for the unit test of the prompt and for the end-to-end test that
// answers the prompt in the built program.
#pragma once

namespace test_support {

/// The article every row answers the prompt on.
inline constexpr const char* KillGroup = "comp.misc";
inline constexpr const char* KillSubject = "Hello";
inline constexpr const char* KillFrom = "Bob Jones <bob@site>";  ///< its From: line
inline constexpr const char* KillAuthor = "Bob Jones";  ///< the author the scan keeps of it

struct KillPlacement {
  const char* name;
  const char* before;  ///< the kill file before; nullptr: there is none
  char answer;         ///< s, f (this group) or S, F (all groups)
  const char* after;   ///< the kill file after
};

inline constexpr KillPlacement KillPlacements[] = {
    {"S: one new first line, nothing in the section", "Newsgroups: comp.misc\r\nFrom: x\r\n", 'S',
     "Subject: Hello\r\nNewsgroups: comp.misc\r\nFrom: x\r\n"},
    {"s: right after the group's section line",
     "Newsgroups: comp.misc\r\nFrom: x\r\nNewsgroups: rec.food\r\n", 's',
     "Newsgroups: comp.misc\r\nSubject: Hello\r\nFrom: x\r\nNewsgroups: rec.food\r\n"},
    {"f: after every section line of the group, the author's first word",
     "Newsgroups: comp.misc\r\nA\r\nNewsgroups: comp.misc\r\n", 'f',
     "Newsgroups: comp.misc\r\nFrom: Bob\r\nA\r\nNewsgroups: comp.misc\r\nFrom: Bob\r\n"},
    {"s without a section: a new one at the end", "Subject: other\r\n", 's',
     "Subject: other\r\nNewsgroups: comp.misc\r\nSubject: Hello\r\n"},
    {"s: a list of groups is no section; LF lines come back as CR LF",
     "# note\nNewsgroups: comp.misc, rec.food\nSubject: y\n", 's',
     "# note\r\nNewsgroups: comp.misc, rec.food\r\nSubject: y\r\nNewsgroups: comp.misc\r\nSubject: "
     "Hello\r\n"},
    {"s in an empty kill file", "", 's', "Newsgroups: comp.misc\r\nSubject: Hello\r\n"},
    {"s without a kill file", nullptr, 's', "Newsgroups: comp.misc\r\nSubject: Hello\r\n"},
    {"S without a kill file", nullptr, 'S', "Subject: Hello\r\n"},
    {"F without a kill file", nullptr, 'F', "From: Bob\r\n"},
};

}  // namespace test_support
