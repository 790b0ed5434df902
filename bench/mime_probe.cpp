// Decodes the encoded words of every header value in a file (one value a
// line) for a UTF-8 terminal, the way the selection screen does for its
// subject and author columns, and prints the decoded bytes' count. Built
// three times: with vantrel's own decoder, with PROBE_GMIME against GMime 3
// (g_mime_init first, as a program using it must), and with PROBE_READ_ONLY
// reading the values without decoding them, the baseline of the other two.
#include <cstdio>
#include <fstream>
#include <string>

#ifdef PROBE_GMIME
#include <gmime/gmime.h>
#elif !defined(PROBE_READ_ONLY)
#include "text/encoded_words.h"
#endif

int main(int argc, char** argv) {
#ifdef PROBE_GMIME
  g_mime_init();
#endif
  if (argc < 2) return 0;
  std::ifstream values(argv[1]);
  std::string value;
  size_t total = 0;
  while (std::getline(values, value)) {
#ifdef PROBE_GMIME
    char* decoded = g_mime_utils_header_decode_text(nullptr, value.c_str());
    total += std::string(decoded).size();
    g_free(decoded);
#elif defined(PROBE_READ_ONLY)
    total += value.size();
#else
    total += decodeHeaderValue(value, TermCharset::Utf8).size();
#endif
  }
  std::printf("%zu\n", total);
  return 0;
}
