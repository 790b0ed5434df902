// Status lines, GROUP replies, overview and LIST ACTIVE lines: what is taken and what is
// refused as untrustworthy.
#include "news/nntp_reply.h"

#include <gtest/gtest.h>

namespace {

TEST(NntpReply, StatusLines) {
  struct Case {
    std::string line;
    bool ok;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {"200 news.example.com ready", true, 200, "news.example.com ready"},
      {"205", true, 205, ""},
      {"423 ", true, 423, ""},
      {"599 x", true, 599, "x"},
      {"099 too low", false, 0, ""},
      {"600 too high", false, 0, ""},
      {"20 short", false, 0, ""},
      {"2000 four digits", false, 0, ""},
      {"2x0 letter", false, 0, ""},
      {"", false, 0, ""},
      {" 200 leading blank", false, 0, ""},
      {"200\tready", false, 0, ""},
      {"200 " + std::string(506, 'x'), true, 200, std::string(506, 'x')},  // 512 with CR LF
      {"200 " + std::string(507, 'x'), false, 0, ""},                      // 513
  };
  for (const Case& c : cases) {
    NntpStatus status;
    EXPECT_EQ(parseStatusLine(c.line, status), c.ok) << c.line.substr(0, 40);
    if (c.ok) {
      EXPECT_EQ(status.code, c.code);
      EXPECT_EQ(status.text, c.text);
    }
  }
}

TEST(NntpReply, GroupReplies) {
  struct Case {
    std::string text;
    bool ok;
    int64_t count, low, high;
  };
  const Case cases[] = {
      {"1234 3000234 3002322 misc.test", true, 1234, 3000234, 3002322},
      {"0 5 4 misc.test", true, 0, 5, 4},  // an empty group
      {"3 1 3  misc.test  extra words", true, 3, 1, 3},
      {"0 5 3 misc.test", false, 0, 0, 0},  // high far below low
      {"3 1 3 misc.other", false, 0, 0, 0},
      {"3 1 misc.test", false, 0, 0, 0},
      {"x 1 3 misc.test", false, 0, 0, 0},
      {"3 1 2147483648 misc.test", false, 0, 0, 0},
      {"3 -1 3 misc.test", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GroupRange range;
    EXPECT_EQ(parseGroupReply(c.text, "misc.test", range), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(range.count, c.count);
      EXPECT_EQ(range.low, c.low);
      EXPECT_EQ(range.high, c.high);
    }
  }
}

TEST(NntpReply, OverviewLines) {
  struct Case {
    std::string line;
    bool ok;
    int32_t number;
    int64_t bytes;
  };
  const Case cases[] = {
      {"1\tRe: x\ta@b (A)\t5 Apr 93 23:08:08 GMT\t<m@b>\t<r@b>\t3089\t51\tXref: h rec.autos:1",
       true, 1, 3089},
      {"7\t\t\t\t\t\t0\t0", true, 7, 0},       // every text field empty, no extra fields
      {"7\ts\tf\td\tm\tr\t100", false, 0, 0},  // no :lines field
      {"0\ts\tf\td\tm\tr\t100\t1", false, 0, 0},
      {"x7\ts\tf\td\tm\tr\t100\t1", false, 0, 0},
      {"7\ts\tf\td\tm\tr\t1e2\t1", false, 0, 0},
      {"7\ts\tf\td\tm\tr\t-5\t1", false, 0, 0},
      {"2147483648\ts\tf\td\tm\tr\t5\t1", false, 0, 0},
      {"7\ts\tf\td\tm\tr\t5\tnot checked", true, 7, 5},
      {"7\t" + std::string(MaxBlockLineOctets, 's') + "\tf\td\tm\tr\t5\t1", false, 0, 0},
  };
  for (const Case& c : cases) {
    OverviewEntry entry;
    EXPECT_EQ(parseOverviewLine(c.line, entry), c.ok) << c.line.substr(0, 60);
    if (c.ok) {
      EXPECT_EQ(entry.number, c.number);
      EXPECT_EQ(entry.bytes, c.bytes);
    }
  }
}

TEST(NntpReply, ActiveLines) {
  struct Case {
    std::string line;
    bool ok;
    std::string group;
    int64_t high, low;
    char status;
  };
  const Case cases[] = {
      {"misc.test 3002322 3000234 y", true, "misc.test", 3002322, 3000234, 'y'},
      {"alt.empty 0000000000 0000000001 m", true, "alt.empty", 0, 1,
       'm'},  // empty, numbers zero-padded
      {"comp.os.linux 12 1 =comp.os.linux.misc", true, "comp.os.linux", 12, 1, '='},
      {"junk 5 1 x", true, "junk", 5, 1, 'x'},
      {"alt.odd+name_1-2 5 1 n", true, "alt.odd+name_1-2", 5, 1, 'n'},
      {"misc.test 3 1", false, "", 0, 0, 0},          // no status
      {"misc.test 3 1 y extra", false, "", 0, 0, 0},  // a fifth field
      {"misc.test  3 1 y", false, "", 0, 0, 0},       // two blanks
      {"misc.test\t3\t1\ty", false, "", 0, 0, 0},     // tabs
      {"misc.test 1 5 y", false, "", 0, 0, 0},        // high far below low
      {"misc.test -3 1 y", false, "", 0, 0, 0},
      {"misc.test 2147483648 1 y", false, "", 0, 0, 0},
      {"misc.test 3 1 q", false, "", 0, 0, 0},  // no such status
      {"misc.test 3 1 yy", false, "", 0, 0, 0},
      {"misc.test 3 1 =", false, "", 0, 0, 0},         // an alias of nothing
      {"misc.* 3 1 y", false, "", 0, 0, 0},            // a wildmat character in the name
      {"misc.te\x1bst 3 1 y", false, "", 0, 0, 0},     // a control character
      {"misc.t\xc3\xa9st 3 1 y", false, "", 0, 0, 0},  // not ASCII
      {" 3 1 y", false, "", 0, 0, 0},
      {"../../etc 3 1 y", false, "", 0, 0, 0},  // a path, an option, a drive
      {"-oQ/tmp 3 1 y", false, "", 0, 0, 0},
      {"C:x 3 1 y", false, "", 0, 0, 0},
      {"misc.test 3 1 =../etc", false, "", 0, 0, 0},
      {std::string(MaxGroupNameOctets + 1, 'g') + " 3 1 y", false, "", 0, 0, 0},
      {"", false, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ActiveEntry entry;
    EXPECT_EQ(parseActiveLine(c.line, entry), c.ok) << c.line.substr(0, 60);
    if (c.ok) {
      EXPECT_EQ(entry.group, c.group);
      EXPECT_EQ(entry.high, c.high);
      EXPECT_EQ(entry.low, c.low);
      EXPECT_EQ(entry.status, c.status);
    }
  }
}

}  // namespace
