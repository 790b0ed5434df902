// Escape sequences as terminals send them for cursor, editing and function
// keys:
//   ESC "[" then parameter bytes (0x30-0x3F), intermediate bytes (0x20-0x2F)
//   and one final byte (0x40-0x7E)       ESC [ A, ESC [ 6 ~, ESC [ 1 1 ~
//   ESC "O" then one final byte           ESC O Q (with parameter bytes allowed)
//   ESC "[" "[" then one letter           the linux console's F1-F5
// A complete sequence is looked up in one table by its exact bytes; one that
// the table does not hold is still one key (scan code 0, delivered as 128),
// so that none of its letters reaches a command. A byte that cannot continue
// a sequence cuts it: the bytes held so far are delivered as they came. A
// CSI sequence longer than the bytes held (a terminal's answer, such as the
// attributes ESC [ ? 64 ; 1 ; 2 ; 6 ; 9 ; 15 ; 16 ; 17 ; 18 ; 21 ; 22 c) is
// one key too, and cut short it is dropped whole.
//
// A terminal answers some requests (its version, a setting, a colour) with a
// string: ESC "P" (DCS), ESC "]" (OSC), ESC "_" (APC), ESC "^" (PM) or
// ESC "X" (SOS), any bytes, then ST (ESC "\") or BEL. The whole string is
// passed over, none of it a key ("ESC P >|XTerm(380) ESC \" holds an "X").
// CAN or SUB cancels it, and an ESC that does not make ST starts a new
// sequence, as terminals read them. The 8-bit forms (0x90, 0x9D ...) are
// not read so: those bytes are text in UTF-8 and the DOS code pages.
#include "terminal/key_decoder.h"

#include "terminal/key_codes.h"

namespace {

// DOS scan codes of the keys the program can see.
constexpr uint8_t ScanF1 = 59, ScanF2 = 60, ScanF3 = 61, ScanF4 = 62, ScanF5 = 63;
constexpr uint8_t ScanF6 = 64, ScanF7 = 65, ScanF8 = 66, ScanF9 = 67, ScanF10 = 68;
constexpr uint8_t ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75;
constexpr uint8_t ScanRight = 77, ScanEnd = 79, ScanDown = 80, ScanPgDn = 81;
constexpr uint8_t ScanInsert = 82, ScanDelete = 83;

constexpr uint8_t Esc = KeyEscape;

struct SequenceKey {
  std::string_view bytes;  // the sequence without its ESC
  uint8_t scanCode;
};

// xterm, VT100/VT220 and linux console forms of the keys.
constexpr SequenceKey SequenceTable[] = {
    {"[A", ScanUp},    {"[B", ScanDown},    {"[C", ScanRight},   {"[D", ScanLeft},
    {"[H", ScanHome},  {"[F", ScanEnd},     {"OA", ScanUp},      {"OB", ScanDown},
    {"OC", ScanRight}, {"OD", ScanLeft},    {"OH", ScanHome},    {"OF", ScanEnd},
    {"OP", ScanF1},    {"OQ", ScanF2},      {"OR", ScanF3},      {"OS", ScanF4},
    {"[1~", ScanHome}, {"[2~", ScanInsert}, {"[3~", ScanDelete}, {"[4~", ScanEnd},
    {"[5~", ScanPgUp}, {"[6~", ScanPgDn},   {"[7~", ScanHome},   {"[8~", ScanEnd},
    {"[11~", ScanF1},  {"[12~", ScanF2},    {"[13~", ScanF3},    {"[14~", ScanF4},
    {"[15~", ScanF5},  {"[17~", ScanF6},    {"[18~", ScanF7},    {"[19~", ScanF8},
    {"[20~", ScanF9},  {"[21~", ScanF10},   {"[[A", ScanF1},     {"[[B", ScanF2},
    {"[[C", ScanF3},   {"[[D", ScanF4},     {"[[E", ScanF5},
};

constexpr uint8_t Bel = 0x07, Can = 0x18, Sub = 0x1A;

bool isParameterByte(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
// The byte after ESC that opens a terminal string.
bool opensString(uint8_t b) { return b == 'P' || b == ']' || b == '_' || b == '^' || b == 'X'; }
bool isFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

void pushKey(KeyDecoder& d, uint8_t key) {
  if (d.keyCount == KeyQueueSize) return;  // callers keep room; never overwrite
  d.keys[(d.keyHead + d.keyCount) % KeyQueueSize] = key;
  ++d.keyCount;
}

void hold(KeyDecoder& d, uint8_t b, DecodeState next) {
  d.held[d.heldLength++] = b;
  d.state = next;
}

// The held bytes become keys as they are, and the decoder starts afresh.
void releaseHeld(KeyDecoder& d) {
  for (int i = 0; i < d.heldLength; ++i) pushKey(d, d.held[i]);
  d.heldLength = 0;
  d.state = DecodeState::Plain;
}

// The held bytes plus the final byte form one special key.
void completeSequence(KeyDecoder& d, uint8_t finalByte) {
  d.held[d.heldLength++] = finalByte;
  std::string_view sequence(reinterpret_cast<const char*>(d.held) + 1,
                            static_cast<std::size_t>(d.heldLength - 1));
  // A sequence longer than the bytes held is no key of the table.
  const uint8_t scanCode = d.stringLength > 0 ? UnknownScanCode : scanCodeOf(sequence);
  pushKey(d, 0);
  pushKey(d, static_cast<uint8_t>(128 + scanCode));
  d.heldLength = 0;
  d.stringLength = 0;
  d.state = DecodeState::Plain;
}

// A sequence cut short: its bytes are keys as they came, unless it was a
// CSI answer too long to hold, whose bytes are dropped (no one types one).
void cutSequence(KeyDecoder& d) {
  if (d.stringLength > 0) {
    d.heldLength = 0;
    d.stringLength = 0;
    d.state = DecodeState::Plain;
  }
  releaseHeld(d);
}

void startString(KeyDecoder& d) {
  d.heldLength = 0;
  d.stringLength = 2;  // its ESC and the byte after it
  d.state = DecodeState::String;
}

// The string ends (or is given up): none of it is a key.
void endString(KeyDecoder& d) {
  d.stringLength = 0;
  d.state = DecodeState::Plain;
}

void decodePlain(KeyDecoder& d, uint8_t b) {
  if (b == Esc)
    hold(d, b, DecodeState::Escape);
  else
    pushKey(d, b);
}

void decodeString(KeyDecoder& d, uint8_t b) {
  if (d.state == DecodeState::StringEsc) {
    endString(d);
    if (b == '\\') return;  // ST
    // Another sequence begins at that ESC.
    hold(d, Esc, DecodeState::Escape);
    decodeByte(d, b);
    return;
  }
  if (b == Bel || b == Can || b == Sub) {
    endString(d);
  } else if (b == KeyEscape) {
    d.state = DecodeState::StringEsc;
  } else if (++d.stringLength >= MaxStringBytes) {
    endString(d);
  }
}

}  // namespace

uint8_t scanCodeOf(std::string_view sequence) {
  for (const SequenceKey& entry : SequenceTable)
    if (entry.bytes == sequence) return entry.scanCode;
  return UnknownScanCode;
}

void decodeByte(KeyDecoder& d, uint8_t b) {
  switch (d.state) {
    case DecodeState::Plain:
      decodePlain(d, b);
      return;
    case DecodeState::Escape:
      if (b == '[') {
        hold(d, b, DecodeState::Csi);
      } else if (b == 'O') {
        hold(d, b, DecodeState::Ss3);
      } else if (opensString(b)) {
        startString(d);
      } else {
        // ESC and then anything else: the ESC stood alone (ESC ESC starts
        // a new sequence with the second one).
        releaseHeld(d);
        decodePlain(d, b);
      }
      return;
    case DecodeState::LinuxFKey:
      if (isFinalByte(b)) {
        completeSequence(d, b);
      } else {
        releaseHeld(d);
        decodePlain(d, b);
      }
      return;
    case DecodeState::Csi:
      if (b == '[' && d.heldLength == 2) {
        hold(d, b, DecodeState::LinuxFKey);
        return;
      }
      [[fallthrough]];
    case DecodeState::Ss3:
      if (isFinalByte(b)) {
        completeSequence(d, b);
      } else if (isParameterByte(b) && d.heldLength < MaxHeldBytes - 1) {
        hold(d, b, d.state);
      } else if (isParameterByte(b) && d.state == DecodeState::Csi &&
                 d.stringLength < MaxStringBytes) {
        // A terminal's long answer (ESC [ ? 64 ; 1 ; 2 ; ... c): counted,
        // not held, and one key when it ends.
        ++d.stringLength;
      } else {
        // A control byte, a high byte or a runaway sequence: not a key.
        cutSequence(d);
        decodePlain(d, b);
      }
      return;
    case DecodeState::String:
    case DecodeState::StringEsc:
      decodeString(d, b);
      return;
  }
}

void decodeTimeout(KeyDecoder& d) {
  if (decoderInString(d)) endString(d);
  if (d.heldLength > 0) cutSequence(d);
}

bool decoderHolding(const KeyDecoder& d) { return d.heldLength > 0 || decoderInString(d); }

bool decoderInString(const KeyDecoder& d) {
  return d.state == DecodeState::String || d.state == DecodeState::StringEsc;
}

bool decoderHasKey(const KeyDecoder& d) { return d.keyCount > 0; }

uint8_t decoderTakeKey(KeyDecoder& d) {
  if (d.keyCount == 0) return 0;
  uint8_t key = d.keys[d.keyHead];
  d.keyHead = (d.keyHead + 1) % KeyQueueSize;
  --d.keyCount;
  return key;
}

uint8_t decoderPeekKey(const KeyDecoder& d) { return d.keyCount == 0 ? 0 : d.keys[d.keyHead]; }

int decoderRoom(const KeyDecoder& d) { return KeyQueueSize - d.keyCount; }
