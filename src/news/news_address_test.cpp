// The forms a news server may be named in, and the ones refused.
#include "news/news_address.h"

#include <gtest/gtest.h>

namespace {

TEST(NewsAddress, Forms) {
  struct Case {
    std::string text;
    bool ok;
    std::string host, port;
    bool tls;
  };
  const Case cases[] = {
      {"news.example.com", true, "news.example.com", "119", false},
      {"news.example.com:8119", true, "news.example.com", "8119", false},
      {"news.example.com:563", true, "news.example.com", "563", true},
      {"nntps://news.example.com", true, "news.example.com", "563", true},
      {"nntps://news.example.com:1563/", true, "news.example.com", "1563", true},
      {"nntp://127.0.0.1:1119", true, "127.0.0.1", "1119", false},
      {"[::1]", true, "::1", "119", false},
      {"[2001:db8::1]:563", true, "2001:db8::1", "563", true},
      {"", false, "", "", false},
      {"nntps://", false, "", "", false},
      {":119", false, "", "", false},
      {"news.example.com:", false, "", "", false},
      {"news.example.com:0", false, "", "", false},
      {"news.example.com:65536", false, "", "", false},
      {"news.example.com:x", false, "", "", false},
      {"news example.com", false, "", "", false},
      {"news.example.com/path", false, "", "", false},
      {"user@news.example.com", false, "", "", false},
      {"[::1", false, "", "", false},
      {"[::1]x", false, "", "", false},
      {"[fe80::1%eth0]", false, "", "", false},
  };
  for (const Case& c : cases) {
    NewsAddress address;
    std::string problem;
    EXPECT_EQ(parseNewsAddress(c.text, address, problem), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(address.host, c.host) << c.text;
      EXPECT_EQ(address.port, c.port) << c.text;
      EXPECT_EQ(address.tls, c.tls) << c.text;
    } else {
      EXPECT_FALSE(problem.empty()) << c.text;
    }
  }
}

TEST(NewsAddress, LogText) {
  NewsAddress address;
  std::string problem;
  ASSERT_TRUE(parseNewsAddress("[::1]:1119", address, problem));
  EXPECT_EQ(newsAddressText(address), "[::1]:1119");
  ASSERT_TRUE(parseNewsAddress("nntps://news.example.com", address, problem));
  EXPECT_EQ(newsAddressText(address), "news.example.com:563");
}

}  // namespace

TEST(NewsAddress, LoopbackHosts) {
  const std::pair<std::string, bool> cases[] = {
      {"localhost", true},        {"LocalHost.", true}, {"news.localhost", true},
      {"127.0.0.1", true},        {"127.8.9.10", true}, {"::1", true},
      {"::ffff:127.0.0.1", true}, {"128.0.0.1", false}, {"localhost.example", false},
      {"news.example", false},    {"::2", false},       {"10.0.0.1", false},
      {"xlocalhost", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(isLoopbackHost(host), loopback) << host;
}
