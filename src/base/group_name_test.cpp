// Plain Usenet names pass; every name that could be a path, an option, a
// drive or an empty part is refused.
#include "base/group_name.h"

#include <gtest/gtest.h>

#include <string>

TEST(GroupName, OnlyPlainUsenetNamesPass) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"comp.misc", true},
      {"comp.os.ms-windows.misc", true},
      {"alt.binaries.pictures.fractals+", true},
      {"comp.lang.c++", true},
      {"de.alt.fan.rms_x", true},
      {"ALT.Test.2", true},
      {"misc", true},
      {"a-b", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../../etc", false},
      {"comp..misc", false},
      {".comp.misc", false},
      {"comp.misc.", false},
      {"-oQ/tmp", false},
      {"-misc", false},
      {"comp.-misc", false},
      {"comp/misc", false},
      {"comp\\misc", false},
      {"C:x", false},
      {"comp misc", false},
      {"comp\tmisc", false},
      {"comp.misc\r", false},
      {std::string("comp\0misc", 9), false},
      {"caf\xc3\xa9", false},
      {"comp.*", false},
      {"comp,misc", false},
      {"~user", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlainGroupName(c.name), c.plain) << c.name;
}

TEST(GroupName, ServerOwnGroupsAreKnown) {
  for (const char* name : {"control", "control.cancel", "control.newgroup", "junk", "to.hub"})
    EXPECT_TRUE(isServerOwnGroup(name)) << name;
  for (const char* name : {"comp.misc", "controls", "comp.control", "junk.food.x", "junkyard",
                           "tor.misc", "alt.to.x", "to"})
    EXPECT_FALSE(isServerOwnGroup(name)) << name;
}
