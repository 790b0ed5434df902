// Reading text files: line ends, Ctrl-Z, long lines in pieces, cut files,
// only regular files, rewinds, spellings, raw bytes.
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

#include "support/text_file_fixture.h"

namespace {

using namespace test_support;
using Lines = std::vector<std::string>;

// Each test puts exact bytes under a host name, reads them back through a t: path, and compares
// the lines, pieces or raw bytes that come out. The rules for line ends, forms, file kinds and
// spellings are tables of cases run by one loop, so a further rule is mostly a further row. The
// other tests follow one reader through pieces and rewinds, read every shortened copy of one file,
// or check raw reads and deletion.
class TextReaderTest : public TextFileFixture {};

// In the row with 8191 letters the CR is byte 8192, the last one the reader's buffer holds, so its
// LF can only come with the next fill. It must still count as one line end; otherwise an empty
// line would appear before "b".
TEST_F(TextReaderTest, LineEndsCtrlZAndLongLines) {
  const std::string x300(300, 'x'), x255(255, 'x');
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},  // no line end after the last line
      {"a\n\rb", {"a", "", "b"}},      // LF then CR are two line ends
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"", {}},
      {"\x1a", {}},
      {"a\r\n\x1a junk\r\n", {"a"}},
      {"ab\x1a"
       "cd\r\n",
       {"ab"}},
      {x300 + "\nb", {x255, "b"}},
      {x300 + "\r\nb\r\n", {x255, "b"}},
      {std::string(8191, 'a') + "\r\nb\r\n",
       {std::string(255, 'a'), "b"}},  // CR LF across a refill
      {std::string("\0tab\tbyte\xff", 10) + "\n", {std::string("\0tab\tbyte\xff", 10)}},
  };
  for (const Case& c : cases) {
    put("f", c.bytes);
    EXPECT_EQ(readAll("f"), c.lines)
        << "input of " << c.bytes.size() << " bytes: " << c.bytes.substr(0, 20);
  }
}

TEST_F(TextReaderTest, FormsDecideWhereTheTextEndsAndHowLongALineIs) {
  // 9000 characters are more than the 8192 byte buffer, so such a line has to be put together from
  // more than one fill.
  const std::string x300(300, 'x'), x255(255, 'x'), x9000(9000, 'y');
  struct Case {
    std::string bytes;
    TextForm form;
    Lines lines;
  } cases[] = {
      {"a\r\nSubject: \x1a!\r\nbody\r\n", TextForm::Article, {"a", "Subject: \x1a!", "body"}},
      {"a\r\nSubject: \x1a!\r\nbody\r\n", TextForm::OwnWholeLines, {"a", "Subject: "}},
      {x300 + "\nb", TextForm::OwnWholeLines, {x300, "b"}},
      {x300 + "\r\nb\x1a", TextForm::Article, {x300, "b\x1a"}},
      {x9000 + "\r\n" + x9000 + "\r", TextForm::Article, {x9000, x9000}},  // across refills
  };
  for (const Case& c : cases) {
    put("f", c.bytes);
    EXPECT_EQ(readAll("f", c.form), c.lines) << c.bytes.substr(0, 20);
  }
}

TEST_F(TextReaderTest, PiecesCarryALineOfAnyLengthAndEndWithIt) {
  // At 4096 bytes a piece, 20000 characters need at least five pieces: four full ones make 16384
  // and 3616 remain.
  const std::string line(20000, 'p');
  put("f", line + "\r\n" + "ab\r\n" + line);
  TextReader reader;
  ASSERT_TRUE(openText(reader, "t:\\f", TextForm::Article));
  Lines lines;
  std::string piece;
  while (!atEndOfText(reader)) {
    std::string whole;
    bool ended = false;
    // The last line of the file has no line end, so readTextPiece must also report the end of the
    // line at the end of the file, or this loop would not stop.
    while (!ended) {
      ended = readTextPiece(reader, piece, 4096);
      EXPECT_LE(piece.size(), 4096u);
      whole += piece;
    }
    lines.push_back(whole);
  }
  EXPECT_EQ(lines, (Lines{line, "ab", line}));
  EXPECT_EQ(readTextLine(reader, 5), "");
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader, 5), "ppppp");  // the rest of a line kept short is passed over
  EXPECT_EQ(readTextLine(reader, 5), "ab");
}

TEST_F(TextReaderTest, EveryCutOfAFileReadsAsAPrefixOfIt) {
  const std::string whole = "Path: a!b\r\nSubject: cut\rFrom: x@y\n\n" + std::string(400, 'z') +
                            "\r\nlast\r\n\x1atrailing";
  put("whole", whole);
  const Lines full = readAll("whole");
  // The six lines are the three headers, the empty line from the second LF, the z line cut from
  // 400 to 255, and "last". The text after the Ctrl-Z gives none.
  ASSERT_EQ(full.size(), 6u);
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    put("cut", whole.substr(0, length));
    const Lines lines = readAll("cut");
    ASSERT_LE(lines.size(), full.size()) << length;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only the last line of a cut file may be incomplete. Cut at 14 bytes, the file gives "Path:
      // a!b" whole and then "Sub", a prefix of "Subject: cut".
      if (i + 1 < lines.size()) {
        ASSERT_EQ(lines[i], full[i]) << length;
      } else {
        ASSERT_EQ(full[i].compare(0, lines[i].size(), lines[i]), 0) << length;
      }
    }
  }
}

TEST_F(TextReaderTest, OnlyRegularFilesOpen) {
  put("plain", "text\n");
  ASSERT_EQ(::mkdir(host("dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(host("fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
  ASSERT_EQ(::symlink("plain", host("link").c_str()), 0);
  struct Case {
    const char* dos;
    bool opens;
    bool appends;  ///< a link is read through, never written through
  } cases[] = {
      {"t:\\plain", true, true},     {"t:\\PLAIN", true, true}, {"t:\\link", true, false},
      {"t:\\missing", false, false}, {"t:\\dir", false, false}, {"t:\\fifo", false, false},
      {"/dev/null", false, false},
  };
  for (const Case& c : cases) {
    TextReader reader;
    EXPECT_EQ(openText(reader, c.dos), c.opens) << c.dos;
    std::string bytes;
    EXPECT_EQ(readFileBytes(c.dos, bytes, 100), c.opens) << c.dos;
    TextWriter writer;
    // Append neither creates nor empties a file, so trying it on every row leaves the files as
    // they were for the check after the loop.
    EXPECT_EQ(openTextWriter(writer, c.dos, LineEnd::CrLf, CreateMode::Append), c.appends) << c.dos;
  }
  EXPECT_EQ(get("plain"), "text\n");
}

TEST_F(TextReaderTest, RewindReadsTheFileAsItIsNow) {
  put("join", "one\r\ntwo\r\n");
  TextReader reader;
  ASSERT_TRUE(openText(reader, "t:\\join"));
  EXPECT_EQ(readTextLine(reader), "one");
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader), "one");
  atomicRewrite("t:\\join", {"new"}, LineEnd::CrLf);
  // Here the rewind has to go by the path, since a descriptor kept from the first open could still
  // give "one".
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader), "new");
  EXPECT_TRUE(atEndOfText(reader));
  // Gone by its name: the open file still holds the text it had.
  ASSERT_EQ(::unlink(host("join").c_str()), 0);
  rewindText(reader);
  EXPECT_EQ(readTextLine(reader), "new");
}

TEST_F(TextReaderTest, ReadersTakeTheExactSpellingElseTheFirstVariant) {
  // No file is spelled KILL, so that row must fall back on a variant. Kill comes first in byte
  // order, because capital K sorts before small k.
  put("Kill", "first variant");
  put("kill", "exact");
  put("kilL", "last variant");
  struct Case {
    const char* dos;
    const char* text;
  } cases[] = {{"t:\\kill", "exact"}, {"t:\\KILL", "first variant"}, {"t:\\kilL", "last variant"}};
  for (const Case& c : cases) {
    std::string bytes;
    ASSERT_TRUE(readFileBytes(c.dos, bytes, 100)) << c.dos;
    EXPECT_EQ(bytes, c.text) << c.dos;
    // Both ways of reading must settle on the same file for a spelling, so each row goes through
    // readFileBytes and openText.
    TextReader reader;
    ASSERT_TRUE(openText(reader, c.dos)) << c.dos;
    EXPECT_EQ(readTextLine(reader), c.text) << c.dos;
  }
}

TEST_F(TextReaderTest, ReadFileBytesAndRemoveFile) {
  // The length is given because the zero byte would otherwise end the literal after one character.
  // Ctrl-Z, zero and CR LF must all come back untouched.
  const std::string raw("\x1a\0\r\nrecord", 10);
  put("Users", raw);
  std::string bytes;
  ASSERT_TRUE(readFileBytes("t:\\USERS", bytes, 1000));
  EXPECT_EQ(bytes, raw);
  // A limit below the file's size is no failure: the first 4 of the 10 bytes are returned.
  ASSERT_TRUE(readFileBytes("t:\\users", bytes, 4));
  EXPECT_EQ(bytes, raw.substr(0, 4));
  removeFile("t:\\users");
  removeFile("t:\\users");  // missing: not an error
  EXPECT_EQ(entries(), std::set<std::string>{});
}

}  // namespace
