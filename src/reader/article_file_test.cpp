#include "reader/article_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ArticleFile, ConfinedWriteNameStaysInsideTheHomeDirectory) {
  const std::string home = "c:\\user\\alice";
  struct Case {
    std::string typed;
    std::optional<std::string> written;  // nullopt: nothing may be written
  };
  const Case cases[] = {
      {"saved", home + "\\saved"},
      {"Saved.TXT", home + "\\Saved.TXT"},
      {"sub/notes", home + "\\sub\\notes"},
      {"sub\\.\\notes", home + "\\sub\\notes"},
      {"mailsig.txt", home + "\\mailsig.txt"},
      {"sub\\join", home + "\\sub\\join"},  // only the home directory's own files are kept
      {"", std::nullopt},
      {".", std::nullopt},  // the directory itself
      {"../other/file", std::nullopt},
      {"sub\\..\\join", std::nullopt},
      {"sub\\..", std::nullopt},
      {"/tmp/x", std::nullopt},
      {"\\tmp\\x", std::nullopt},
      {"c:\\x", std::nullopt},
      {"c:x", std::nullopt},
      {"join", std::nullopt},
      {"JOIN", std::nullopt},
      {".\\join", std::nullopt},
      {"join\\", std::nullopt},
      {"kill", std::nullopt},
      {"Kill.Bak", std::nullopt},
      {"join.bak", std::nullopt},
      {"join.lck", std::nullopt},
      {"kill.lck", std::nullopt},
      {"mailsig", std::nullopt},
      {"Forward", std::nullopt},
      {std::string(241, 'a'), home + "\\" + std::string(241, 'a')},  // 255 in all
      {std::string(242, 'a'), std::nullopt},                         // would be cut to another name
  };
  for (const Case& c : cases) {
    std::string path = "untouched";
    bool allowed = confinedWriteName(c.typed, home, path);
    if (c.written) {
      EXPECT_TRUE(allowed) << c.typed;
      EXPECT_EQ(path, *c.written) << c.typed;
    } else {
      EXPECT_FALSE(allowed) << c.typed << " gave " << path;
    }
  }
}

}  // namespace
