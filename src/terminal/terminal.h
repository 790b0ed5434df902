// The Terminal: every character the user sees and every key the user types,
// on the console (localMode) or the serial channel, with the program's ANSI
// sequences. Output is collected and flushed before every wait for input.
// Three files make it, each with its header: the channel itself, its modes,
// buffers and failures (terminal_channel), what the program writes
// (terminal_output) and the keys and lines it reads (terminal_input).
#pragma once

#include "terminal/terminal_channel.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_output.h"
