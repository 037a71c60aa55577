/*
 * Computes Windows Runtime identifiers for generic interface instances without the system.
 * parameterizedIid puts a fixed 16-byte namespace before the signature, hashes both with the local
 * sha1, and folds the first 16 digest bytes into a Guid as a version-5 name-based UUID. guidText
 * and bracedGuid both render through one formatter, and the braced form is the one signatures
 * embed.
 */
#include "ocr/winrt_iid.h"

#include <cstdio>
#include <vector>

namespace quorvel {

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the calls here use 1, 5 and 30.
uint32_t rotl(uint32_t v, int n) {
  return (v << n) | (v >> (32 - n));
}

// The namespace of generic instance identifiers, in network byte order.
constexpr uint8_t kPinterfaceNamespace[16] = {0x11, 0xf4, 0x7a, 0xd5, 0x7b, 0x73, 0x42, 0xc0,
                                              0xab, 0xae, 0x87, 0x8b, 0x1e, 0x16, 0xad, 0xee};

}  // namespace

std::array<uint8_t, 20> sha1(std::string_view bytes) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<uint8_t> m(bytes.begin(), bytes.end());
  const uint64_t bits = uint64_t(bytes.size()) * 8;
  m.push_back(0x80);
  while (m.size() % 64 != 56) m.push_back(0);
  // The message length in bits, most significant byte first.
  for (int i = 7; i >= 0; --i) m.push_back(uint8_t(bits >> (i * 8)));
  for (std::size_t block = 0; block < m.size(); block += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(m[block + i * 4]) << 24 | uint32_t(m[block + i * 4 + 1]) << 16 |
             uint32_t(m[block + i * 4 + 2]) << 8 | uint32_t(m[block + i * 4 + 3]);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<uint8_t, 20> out{};
  // Each state word is emitted most significant byte first, so h[0] fills out[0..3] and h[4] fills
  // out[16..19].
  for (int i = 0; i < 20; ++i) out[i] = uint8_t(h[i / 4] >> (24 - (i % 4) * 8));
  return out;
}

namespace {

std::string format(const Guid& g, const char* open, const char* close) {
  char text[40];
  std::snprintf(text, sizeof text, "%s%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x%s", open,
                unsigned(g.data1), unsigned(g.data2), unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2],
                g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7], close);
  return text;
}

}  // namespace

std::string guidText(const Guid& guid) {
  return format(guid, "", "");
}

std::string bracedGuid(const Guid& guid) {
  return format(guid, "{", "}");
}

Guid parameterizedIid(std::string_view signature) {
  std::string input(reinterpret_cast<const char*>(kPinterfaceNamespace), sizeof kPinterfaceNamespace);
  input.append(signature);
  const auto d = sha1(input);
  Guid g{};
  g.data1 = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
  g.data2 = uint16_t(d[4] << 8 | d[5]);
  g.data3 = uint16_t(((d[6] << 8 | d[7]) & 0x0FFF) | 0x5000);
  for (int i = 0; i < 8; ++i) g.data4[i] = d[8 + i];
  g.data4[0] = uint8_t((g.data4[0] & 0x3F) | 0x80);
  return g;
}

}  // namespace quorvel
