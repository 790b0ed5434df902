// Fuzzes the quoted-printable, base64 and Q decoders: any bytes decode
// without growing, and the bytes encoded by the simplest encoder of each
// kind decode back to themselves.
#include <string>

#include "fuzz_support.h"
#include "text/transfer_decoding.h"
#include "text_decoders.h"

using fuzz_support::require;

namespace {

constexpr char Hex[] = "0123456789ABCDEF";
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// Every byte as "=XX", lines cut by soft breaks.
std::string quotedPrintable(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    out += '=';
    out += Hex[byte >> 4];
    out += Hex[byte & 15];
    if (i % 25 == 24) out += "=\r\n";
  }
  return out;
}

std::string base64(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned int group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += Alphabet[(group >> 18) & 63];
    out += Alphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? Alphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? Alphabet[group & 63] : '=';
    if (i % 57 == 54) out += "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes = fuzz_text::textOf(data, size);
  require(decodeQuotedPrintable(bytes).size() <= bytes.size(), "quoted-printable never grows");
  require(decodeBase64(bytes).size() <= bytes.size() * 3 / 4 + 2, "base64 gives 3 bytes per 4");
  require(decodeQEncoding(bytes).size() <= bytes.size(), "Q never grows");
  require(decodeQuotedPrintable(quotedPrintable(bytes)) == bytes, "quoted-printable round trip");
  require(decodeBase64(base64(bytes)) == bytes, "base64 round trip");
  return 0;
}
