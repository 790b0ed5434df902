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

/// The user's own From: value: userName@nodeName (fullName), cut to 255.
std::string ownFromValue();
/// tempDir + "\" + userName + ".mai".
std::string replyFilePath();
