// Handing the caller's line to a child (the editor, a relayed program): the
// terminal suspended and resumed around it, the descriptors it takes, what
// the relay does to the bytes both ways, and the line dropped meanwhile.
#pragma once

#include "platform/pty_relay.h"

/// Hands the terminal to a child process (modes restored, output flushed).
void termSuspend();
/// Takes the terminal back after a child process.
void termResume();
/// The descriptor a child should use as its standard input, output and error;
/// -1 when that is the program's own.
int termChildFd();
/// The channel's descriptors for a child that takes it over.
struct ChannelFds {
  int inFd = -1;            ///< where the caller's keys come from
  int outFd = -1;           ///< where the caller's screen is written
  bool isTerminal = false;  ///< both are a terminal a full-screen child can run on
};
ChannelFds termChannelFds();
/// What the channel does to the bytes a child's pseudo-terminal exchanges
/// with it: the serial channel's telnet commands taken out of the caller's
/// bytes (answered in telnet mode) and, in telnet mode, every 255 written
/// doubled.
ChannelCoding termChannelCoding();
/// The caller hung up while a child had the channel: the program ends with
/// exit code 129, writing nothing more to the line.
[[noreturn]] void termLineDropped();
