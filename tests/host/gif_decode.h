#pragma once
// Used by the GIF writer's tests and its fuzz target.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel::gif_check {

// A small, strict GIF reader of our own, written from the format and nothing else: it accepts
// one image with a global colour table and fails on anything out of place, including a code
// wider or narrower than the decoder's table implies, which is how an encoder's off-by-one in the
// code width shows.

struct DecodedGif {
  int width = 0, height = 0;
  std::vector<uint32_t> palette;  // 0xRRGGBB, the whole global table
  std::vector<uint8_t> indices;
  int minCodeSize = 0;
  int widestCode = 0;    // bits
  int clearsInside = 0;  // clear codes after the first code of the stream
  uint32_t rgb(std::size_t i) const { return palette[indices[i]]; }
};

inline DecodedGif decodeGif(const std::vector<uint8_t>& f) {
  std::size_t at = 0;
  auto need = [&](std::size_t n) {
    if (at + n > f.size()) throw std::runtime_error("truncated at byte " + std::to_string(at));
  };
  auto byte = [&] {
    need(1);
    return f[at++];
  };
  auto word = [&] {
    need(2);
    const int v = f[at] | f[at + 1] << 8;
    at += 2;
    return v;
  };

  DecodedGif g;
  need(6);
  if (std::string(f.begin(), f.begin() + 6) != "GIF89a") throw std::runtime_error("bad signature");
  at = 6;
  g.width = word();
  g.height = word();
  const int flags = byte();
  byte();  // background
  byte();  // aspect
  if (!(flags & 0x80)) throw std::runtime_error("no global colour table");
  const int entries = 2 << (flags & 7);
  for (int i = 0; i < entries; ++i) {
    need(3);
    g.palette.push_back(uint32_t(f[at]) << 16 | f[at + 1] << 8 | f[at + 2]);
    at += 3;
  }
  while (f.at(at) == 0x21) {  // extensions are allowed and skipped
    at += 2;
    for (int len = byte(); len; len = byte()) at += len;
  }
  if (byte() != 0x2C) throw std::runtime_error("no image descriptor");
  if (word() != 0 || word() != 0) throw std::runtime_error("image not at the origin");
  if (word() != g.width || word() != g.height) throw std::runtime_error("image size differs from the screen");
  if (byte() != 0) throw std::runtime_error("local table or interlace set");
  g.minCodeSize = byte();
  if (g.minCodeSize < 2 || g.minCodeSize > 8) throw std::runtime_error("bad minimum code size");
  std::vector<uint8_t> data;
  for (int len = byte(); len; len = byte()) {
    need(len);
    data.insert(data.end(), f.begin() + at, f.begin() + at + len);
    at += len;
  }
  if (byte() != 0x3B || at != f.size()) throw std::runtime_error("no trailer at the end");

  const int clear = 1 << g.minCodeSize, end = clear + 1;
  std::vector<int> prefix(4096, -1), length(4096, 1);
  std::vector<uint8_t> suffix(4096), first(4096);
  for (int c = 0; c < clear; ++c) suffix[c] = first[c] = uint8_t(c);
  int size = g.minCodeSize + 1, avail = clear + 2, prev = -1;
  std::size_t bit = 0, codes = 0;
  const std::size_t pixels = std::size_t(g.width) * g.height;
  std::vector<uint8_t> string;
  for (;;) {
    if (bit + size > data.size() * 8) throw std::runtime_error("code stream ends without an end code");
    int code = 0;
    for (int i = 0; i < size; ++i, ++bit) code |= (data[bit >> 3] >> (bit & 7) & 1) << i;
    g.widestCode = std::max(g.widestCode, size);
    ++codes;
    if (code == clear) {
      if (codes > 1) ++g.clearsInside;
      size = g.minCodeSize + 1;
      avail = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) break;
    if (code > avail || (prev < 0 && code >= clear) || (code == avail && prev < 0))
      throw std::runtime_error("code " + std::to_string(code) + " not in the table (next " +
                               std::to_string(avail) + ")");
    const int known = code < avail ? code : prev;
    string.assign(length[known], 0);
    for (int c = known, i = length[known] - 1; i >= 0; c = prefix[c], --i) string[i] = suffix[c];
    if (code == avail) string.push_back(first[prev]);
    if (g.indices.size() + string.size() > pixels)
      throw std::runtime_error("more pixels than the image holds");
    g.indices.insert(g.indices.end(), string.begin(), string.end());
    if (prev >= 0 && avail < 4096) {
      prefix[avail] = prev;
      suffix[avail] = string[0];
      first[avail] = first[prev];
      length[avail] = length[prev] + 1;
      if (++avail == (1 << size) && size < 12) ++size;
    }
    prev = code;
  }
  if (g.indices.size() != pixels) throw std::runtime_error("fewer pixels than the image holds");
  if ((data.size() * 8 - bit) >= 8) throw std::runtime_error("data after the end code");
  for (uint8_t i : g.indices)
    if (i >= g.palette.size()) throw std::runtime_error("index beyond the colour table");
  return g;
}

}  // namespace quorvel::gif_check
