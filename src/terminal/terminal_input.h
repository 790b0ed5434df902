// The Terminal's input: keys decoded from the channel's bytes, the line
// editors of both channels, the notices held until a key, and opening the
// channel, which on the console ends with a size check that waits for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Opens the channel named by the options: the console when localMode, else
/// the descriptor handedFd when it is not -1 (the caller's line a board's
/// drop file names), else the port (0 = COM1, 1 = COM2: the VANTREL_COM1 /
/// VANTREL_COM2 device, or standard input and output when none is set),
/// putting a terminal into raw mode; closes an earlier one that differs.
/// Writes before the first call go to the profile's default channel, opened
/// on demand. A device that cannot be opened, or a descriptor that is not
/// open or is a file: a message on standard error and exit 1.
void termOpenChannel(bool localMode, int16_t fossilPort, int handedFd = -1);
/// The call may last `seconds` more (a board's time left; 0 or less: no
/// limit). A minute before its end a notice shows on the screen's last row;
/// at the end another, then timeUp runs (it keeps what was read and may end
/// the program itself) and the program ends normally, exit 0. Both act while
/// the program waits for a key.
void termSetTimeLimit(int64_t seconds, void (*timeUp)());

/// True when a key waits (never consumes it). Output stays buffered.
bool termKeyReady();
/// One key, waiting for it. A special key arrives as 0, then 128 + its scan
/// code. End of input or a dead line ends the program (exit 129).
uint8_t termReadKey();
/// True when the key that termReadKey would return next is the second byte
/// of a special key (128 or more, already decoded); does not wait.
bool termSpecialCodePending();
/// One key press: like termReadKey, but a special key's two bytes are taken
/// together and give 0, so that its code cannot act at the next wait.
uint8_t termReadKeyPress();
/// An edited line: the serial editor (250 characters) or the console's line
/// reader (126 characters).
std::string termReadLine();
/// The bytes the channel delivered that no key read has taken yet; they are
/// the next keys of a child that takes the channel over, and are gone here.
std::string termTakeUnreadInput();
/// A notice on the prompt row, " - press any key " after it, held until a key
/// is pressed: for an outcome the caller must see before the screen is drawn
/// again. Nothing once the line has dropped.
void termHoldNotice(std::string_view text);
/// Tells of a lock file that was refused (a link planted at its name, say):
/// "<lock file's name> is not a plain file - <outcome>" held as termHoldNotice
/// holds it, and the lock file's whole path in the sysop's log.
void termLockRefused(const std::string& dosPathOfFile, std::string_view outcome);
