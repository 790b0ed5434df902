// Text files as the program reads and writes them: lines ended by CR LF, CR
// or LF; in the program's own files a Ctrl-Z ends the text and at most 255
// characters are kept per line where the file's format says so, while news
// is read whole; writing with the line ends each file needs; atomic rewrites
// under a lock; files created fresh where a link may stand.
// Four files make it, each with its header: text_reader, text_writer,
// file_lock and file_publish.
#pragma once

#include "platform/file_lock.h"
#include "platform/file_publish.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
