// The reply draft: what the reply composer settled about one reply, handed
// to the mail spooler when the reply is sent, and the reply file's name.
#pragma once

#include <string>

/// The working record of one reply, read by the spooler.
struct ReplyDraft {
  std::string replySubject;      ///< subject of the reply
  std::string articleMessageId;  ///< the article's Message-ID:, empty if none
  std::string recipient;         ///< address the reply goes to
  std::string recipientName;     ///< name after the address on the To: line
  std::string fromValue;         ///< userName@nodeName (fullName)
  bool toAuthor = false;         ///< the article's own address was accepted
  std::string envelopeLines[4];  ///< lines 1 to 4 as the program wrote them
};

/// tempDir + "\" + userName + ".mai".
std::string replyFilePath();

/// The user's own From: value, "userName@nodeName (fullName)": the name a
/// quoted comment without control bytes, left out when the value would be
/// longer than a text holds (a comment cut short would not be one).
std::string ownFromValue();
/// prefix + " " + the comment quoted, with no control byte, when that fits in
/// a text; else prefix alone (cut to a text). An empty comment gives prefix.
std::string withComment(const std::string& prefix, const std::string& comment);
