// Escape sequences become single special keys; everything else passes as it
// came, and nothing is lost when a sequence is cut short.
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<int>;

void takeAll(KeyDecoder& decoder, Keys& keys) {
  while (decoderHasKey(decoder)) keys.push_back(decoderTakeKey(decoder));
}

// Each burst arrives at once and is followed by a pause long enough for the
// time-out.
Keys decodeBursts(const std::vector<std::string_view>& bursts) {
  KeyDecoder decoder;
  Keys keys;
  for (std::string_view burst : bursts) {
    for (char c : burst) {
      decodeByte(decoder, static_cast<uint8_t>(c));
      takeAll(decoder, keys);
    }
    decodeTimeout(decoder);
    takeAll(decoder, keys);
  }
  return keys;
}

Keys bytesOf(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

}  // namespace

TEST(KeyDecoder, SpecialKeysBecomeZeroAndScanCodePlus128) {
  struct Case {
    const char* sequence;
    int key;
  } cases[] = {
      {"\x1b[A", 128 + 72},
      {"\x1b[B", 128 + 80},
      {"\x1b[C", 128 + 77},
      {"\x1b[D", 128 + 75},
      {"\x1b[H", 128 + 71},
      {"\x1b[F", 128 + 79},
      {"\x1bOA", 128 + 72},
      {"\x1bOH", 128 + 71},
      {"\x1bOF", 128 + 79},
      {"\x1bOP", 128 + 59},
      {"\x1bOQ", 128 + 60},
      {"\x1bOS", 128 + 62},
      {"\x1b[1~", 128 + 71},
      {"\x1b[2~", 128 + 82},
      {"\x1b[3~", 128 + 83},
      {"\x1b[4~", 128 + 79},
      {"\x1b[5~", 128 + 73},
      {"\x1b[6~", 128 + 81},
      {"\x1b[7~", 128 + 71},
      {"\x1b[8~", 128 + 79},
      {"\x1b[11~", 128 + 59},
      {"\x1b[15~", 128 + 63},
      {"\x1b[17~", 128 + 64},
      {"\x1b[21~", 128 + 68},
      {"\x1b[[A", 128 + 59},
      {"\x1b[[E", 128 + 63},
      // Complete sequences the table does not hold are still one key.
      {"\x1b[1;5A", 128},
      {"\x1b[200~", 128},
      {"\x1b[16~", 128},
      {"\x1bOx", 128},
      {"\x1b[[Z", 128},
      {"\x1b[G", 128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeBursts({c.sequence}), (Keys{0, c.key})) << &c.sequence[1];
}

TEST(KeyDecoder, PlainBytesAndLoneEscapes) {
  struct Case {
    std::vector<std::string_view> bursts;
    Keys keys;
  } cases[] = {
      {{"aQ\r\n\t"}, bytesOf("aQ\r\n\t")},
      {{"\xc8\x7f"}, {200, 127}},  // high bytes are not special keys
      {{"\x1b"}, {27}},            // nothing followed in time
      {{"\x1b", "\x1b"}, {27, 27}},
      {{"\x1bx"}, {27, 'x'}},            // ESC then a plain byte
      {{"\x1b\x1b[A"}, {27, 0, 200}},    // the second ESC starts the sequence
      {{"\x1b[", "A"}, {27, '[', 'A'}},  // a sequence cut by the time-out
      {{"\x1b[1"}, {27, '[', '1'}},
      {{"\x1bO"}, {27, 'O'}},
      {{"\x1b[1\r"}, {27, '[', '1', '\r'}},  // a control byte cuts it
      {{"\x1b[\x1b[B"}, {27, '[', 0, 208}},  // so does a new ESC
      {{"\x1b[[", "x"}, {27, '[', '[', 'x'}},
      {{"\x1b[A\x1bOQq"}, {0, 200, 0, 188, 'q'}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeBursts(c.bursts), c.keys) << "first burst: " << c.bursts[0].substr(1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWithoutTimeoutIsOneKey) {
  KeyDecoder decoder;
  decodeByte(decoder, 27);
  EXPECT_TRUE(decoderHolding(decoder));
  EXPECT_FALSE(decoderHasKey(decoder));
  decodeByte(decoder, '[');
  decodeByte(decoder, '6');
  EXPECT_TRUE(decoderHolding(decoder));
  decodeByte(decoder, '~');
  EXPECT_FALSE(decoderHolding(decoder));
  Keys keys;
  takeAll(decoder, keys);
  EXPECT_EQ(keys, (Keys{0, 209}));
  EXPECT_EQ(decoderTakeKey(decoder), 0);  // empty queue
  EXPECT_EQ(decoderRoom(decoder), KeyQueueSize);
}

// A CSI sequence longer than the bytes held is a terminal's answer: one
// key when it ends, nothing when it is cut, given up past MaxStringBytes.
TEST(KeyDecoder, LongCsiAnswerIsOneKey) {
  struct Case {
    std::vector<std::string> bursts;
    Keys keys;
  } cases[] = {
      {{"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {0, 128}},  // device attributes
      {{"\x1b[" + std::string(40, '1') + "~q"}, {0, 128, 'q'}},
      {{"\x1b[" + std::string(40, '1') + "\rq"}, {'\r', 'q'}},  // cut by a control byte
      {{"\x1b[" + std::string(40, '1'), "q"}, {'q'}},           // and by a pause
      {{"\x1b[" + std::string(13, '1'), "q"},
       {27, '[', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1',
        'q'}},  // held whole
      {{"\x1b[" + std::string(MaxStringBytes + 20, '1') + "q"},
       bytesOf(std::string(20 - 13, '1') + "q")},  // 13 held, the cap's counted: given up
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> bursts(c.bursts.begin(), c.bursts.end());
    EXPECT_EQ(decodeBursts(bursts), c.keys) << c.bursts[0].substr(0, 50);
  }
}

// Random byte streams with random pauses: the decoder never holds more than
// it may, never loses a byte that is not part of a special key, and every 0
// it makes is followed by a key of 128 or more.
TEST(KeyDecoder, RandomStreamsKeepTheInvariants) {
  const char alphabet[] = {27,   '[', 'O', '1',    '2', '~', ';',  'A', 'Q',
                           '\r', 'a', '[', '\x90', 'P', ']', '\\', '\a'};
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder;
    Keys keys;
    int length = static_cast<int>(random() % 40);
    int fed = 0;
    for (int i = 0; i < length; ++i) {
      ASSERT_GE(decoderRoom(decoder), MaxKeysPerStep);
      decodeByte(decoder, static_cast<uint8_t>(alphabet[random() % sizeof alphabet]));
      ++fed;
      ASSERT_LT(decoder.heldLength, MaxHeldBytes);
      if (random() % 5 == 0) takeAll(decoder, keys);
      if (random() % 7 == 0) decodeTimeout(decoder);
    }
    decodeTimeout(decoder);
    EXPECT_FALSE(decoderHolding(decoder));
    takeAll(decoder, keys);
    int plain = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == 0) {
        ASSERT_LT(i + 1, keys.size());
        EXPECT_GE(keys[i + 1], 128);
        ++i;
      } else {
        ++plain;
      }
    }
    EXPECT_LE(plain, fed);
  }
}

// A terminal's answer strings are no keys, whole, up to ST or BEL; what
// follows them is. "P" is Down's scan code and "X" marks a group read: none
// of their bytes may reach a command.
TEST(KeyDecoder, TerminalStringsAreNeverKeys) {
  struct Case {
    std::vector<std::string_view> bursts;
    Keys keys;
  } cases[] = {
      {{"\x1bP>|XTerm(380)\x1b\\a"}, {'a'}},         // DCS, ended by ST
      {{"\x1bP1$r0;1m\x1b\\"}, {}},                  // a DECRQSS answer
      {{"\x1b]11;rgb:ffff/ffff/ffff\x07q"}, {'q'}},  // OSC, ended by BEL
      {{"\x1b]10;rgb:0/0/0\x1b\\"}, {}},
      {{"\x1b_Gi=1;OK\x1b\\N"}, {'N'}},             // APC
      {{"\x1b^private\x1b\\"}, {}},                 // PM
      {{"\x1bXstart of string\x1b\\X"}, {'X'}},     // SOS
      {{"\x1bP>|XTerm", "Q"}, {'Q'}},               // one cut by the time-out
      {{"\x1bPabc\x18Q"}, {'Q'}},                   // CAN cancels it
      {{"\x1bPabc\x1aQ"}, {'Q'}},                   // and SUB
      {{"\x1bPabc\x1b[A"}, {0, 200}},               // a new sequence ends it
      {{"\x1b]0;\xc3\xa9\x9c\x90\x1b\\Z"}, {'Z'}},  // 8-bit bytes are its text
      {{"\x1b", "P"}, {27, 'P'}},                   // ESC, a pause, then P: keys
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeBursts(c.bursts), c.keys) << "first burst: " << c.bursts[0].substr(1);
}

TEST(KeyDecoder, TerminalStringHoldsNoMoreThanItsCap) {
  KeyDecoder decoder;
  Keys keys;
  const std::string endless = "\x1bP" + std::string(MaxStringBytes - 3, 'x');
  for (char c : endless) decodeByte(decoder, static_cast<uint8_t>(c));
  EXPECT_TRUE(decoderInString(decoder));
  EXPECT_TRUE(decoderHolding(decoder));
  EXPECT_EQ(decoder.heldLength, 0);
  // The byte that reaches the cap gives the string up; the next are keys.
  for (char c : std::string("xab")) decodeByte(decoder, static_cast<uint8_t>(c));
  EXPECT_FALSE(decoderInString(decoder));
  takeAll(decoder, keys);
  EXPECT_EQ(keys, bytesOf("ab"));
}
