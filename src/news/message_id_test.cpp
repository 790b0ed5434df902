// The Message-IDs a caller may type, and the reasons the others are refused.
#include "news/message_id.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageId, TypedFormsAndRefusals) {
  struct Case {
    std::string typed;
    std::string id;       ///< what it is read as; empty when refused
    std::string problem;  ///< why it is refused
  };
  // Room is left for the two brackets, the "@" and one letter: 246 + 2 + 2 is 250, the most
  // allowed. With "@yz" the total is 251, with or without typed brackets.
  const std::string longest(MaxMessageIdOctets - 2 - 2, 'x');
  // When several things are wrong, the order of the checks decides the reason: "<a@b> 1" is
  // refused for its space before its brackets are compared. The case with a null byte gives its
  // length, since the literal would otherwise end at that byte.
  const Case cases[] = {
      {"<1993Apr5.123@zoo.toronto.edu>", "<1993Apr5.123@zoo.toronto.edu>", ""},
      {"1993Apr5.123@zoo.toronto.edu", "<1993Apr5.123@zoo.toronto.edu>", ""},
      {"  <a@b>\t", "<a@b>", ""},  // blanks at the ends are typing slips
      {"a@b@c", "<a@b@c>", ""},
      {"<\"q\"@[1.2.3.4]>", "<\"q\"@[1.2.3.4]>", ""},
      {"<" + longest + "@y>", "<" + longest + "@y>", ""},  // 250 octets in all
      {"<" + longest + "@yz>", "", "it is longer than 250 characters"},
      {longest + "@yz", "", "it is longer than 250 characters"},
      {"<a b@c>", "", "it holds a space"},
      {"a@b c", "", "it holds a space"},
      {"a@b\x01", "", "it holds a control character"},
      {std::string("a@\0b", 4), "", "it holds a control character"},
      {"a@b\x7f", "", "it holds a control character"},
      {"a@b\r\nQUIT", "", "it holds a control character"},
      {"j\xfcrgen@b", "", "it holds a character that is not ASCII"},
      {"<a<b@c>", "", "it holds a < or > inside"},
      {"a>b@c", "", "it holds a < or > inside"},
      {"<a>b@c>", "", "it holds a < or > inside"},
      {"<a@b> 1", "", "it holds a space"},
      {"<a@b", "", "its < has no >"},
      {"a@b>", "", "its > has no <"},
      {"<", "", "its < has no >"},
      {">", "", "its > has no <"},
      {"<>", "", "it is empty"},
      {"", "", "it is empty"},
      {"zoo.toronto.edu", "", "it has no @"},
      {"<@b>", "", "it needs text before and after its @"},
      {"a@", "", "it needs text before and after its @"},
  };
  for (const Case& c : cases) {
    // A refused text must leave id as it was, which a preset value makes visible.
    std::string id = "unchanged";
    std::string problem;
    const bool read = parseMessageId(c.typed, id, problem);
    EXPECT_EQ(read, !c.id.empty()) << c.typed;
    // One comparison serves both outcomes: the id when the text was read, the reason when it was
    // not.
    EXPECT_EQ(read ? id : problem, read ? c.id : c.problem) << c.typed;
    if (!read) {
      EXPECT_EQ(id, "unchanged") << c.typed;
    }
  }
}

}  // namespace
