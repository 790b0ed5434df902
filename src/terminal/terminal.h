// The Terminal: every character the user sees and every key the user types,
// on the console (localMode) or the serial channel, with the program's ANSI
// sequences. Output is collected and flushed before every wait for input.
// Four files make it, each with its header: the channel itself, its modes,
// buffers and failures (terminal_channel), what the program writes
// (terminal_output), the keys and lines it reads (terminal_input) and the
// line handed to a child (terminal_handover).
#pragma once

#include "terminal/terminal_channel.h"
#include "terminal/terminal_handover.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_output.h"
