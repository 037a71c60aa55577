// Makes the seed inputs of the deflate_coder and png_bands targets from screenshots: bands of
// real screens, in the forms the PNG writer codes them in, and crops of them as pictures.
//   build/fuzz/make_seeds OUT_DIR SCREENSHOT.png...
// writes OUT_DIR/deflate_coder/<name>-* and OUT_DIR/png_bands/<name>-*.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "encoders/png_bands.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> bgrx;
  ImageView view() const { return {bgrx.data(), width, height, width * 4}; }
};

bool readPng(const std::string& path, Screenshot& shot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  shot.width = int(image.width), shot.height = int(image.height);
  shot.bgrx.resize(std::size_t(shot.width) * std::size_t(shot.height) * 4);
  return png_image_finish_read(&image, nullptr, shot.bgrx.data(), 0, nullptr) != 0;
}

// The settings a target reads from the end of its input, one value after the other, each as
// FuzzedDataProvider takes it: `bytes` bytes, the most significant at the very end.
class Settings {
 public:
  void add(uint64_t value, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) taken_.push_back(uint8_t(value >> (8 * k)));
  }
  void appendTo(std::vector<uint8_t>& input) const {
    input.insert(input.end(), taken_.rbegin(), taken_.rend());
  }

 private:
  std::vector<uint8_t> taken_;  // in the order they are taken
};

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::perror(path.c_str());
  if (f) std::fclose(f);
}

// A deflate_coder input: `bytes` as long stretches, cut in two at the middle, each piece with all
// the bytes before it as its dictionary; the last piece final.
std::vector<uint8_t> coderInput(const std::vector<uint8_t>& bytes, int depth) {
  std::vector<uint8_t> input;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 65536);
    input.push_back(7);  // a stretch of bytes as they are: 1 + the next word of them
    input.push_back(uint8_t(n - 1)), input.push_back(uint8_t((n - 1) >> 8));
    input.insert(input.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n));
    at += n;
  }
  Settings s;
  s.add(uint64_t(depth - 1), 1);                         // depth 1 to 6
  s.add(1, 1);                                           // the last piece is final
  s.add(1, 1);                                           // two pieces
  s.add(1, 1);                                           // the first starts at the beginning
  s.add(0x8000, 2);                                      // the second at the middle
  for (int k = 0; k < 2; ++k) s.add(0, 1), s.add(0, 2);  // all the bytes before as the dictionary
  s.add(1, 1);                                           // not one of the large buffers
  s.appendTo(input);
  return input;
}

// A png_bands input: the crop's rows, each in the shortest of the row steps, and its settings.
std::vector<uint8_t> bandsInput(const ImageView& crop, int y0, uint32_t steps) {
  std::vector<uint8_t> input;
  const int w = crop.width;
  for (int y = 0; y < crop.height; ++y) {
    const uint8_t* row = crop.row(y);
    const uint8_t* above = y > 0 ? crop.row(y - 1) : nullptr;
    std::vector<int> changed;
    for (int x = 0; x < w; ++x)
      if (!above ? (row[4 * x] | row[4 * x + 1] | row[4 * x + 2]) != 0
                 : !std::equal(row + 4 * x, row + 4 * x + 3, above + 4 * x))
        changed.push_back(x);
    if (changed.empty()) {
      input.push_back(1);  // the row above again
      continue;
    }
    if (changed.size() <= 16) {  // the row above with a few pixels changed
      input.push_back(uint8_t(3 | (changed.size() - 1) << 2));
      for (int x : changed) {
        input.push_back(uint8_t(x)), input.push_back(uint8_t(x >> 8));
        input.insert(input.end(), row + 4 * x, row + 4 * x + 4);
      }
      continue;
    }
    std::vector<uint8_t> runs;  // runs of up to 256 pixels
    for (int x = 0; x < w;) {
      int run = 1;
      while (x + run < w && run < 256 && std::equal(row + 4 * x, row + 4 * x + 3, row + 4 * (x + run))) ++run;
      runs.push_back(uint8_t(run - 1));
      runs.insert(runs.end(), row + 4 * x, row + 4 * x + 4);
      x += run;
    }
    if (runs.size() < std::size_t(w) * 4) {
      input.push_back(2);
      input.insert(input.end(), runs.begin(), runs.end());
    } else {
      input.push_back(0);
      input.insert(input.end(), row, row + 4 * w);
    }
  }
  Settings s;
  s.add(uint64_t(w - 1), 2);            // width 1 to 256
  s.add(uint64_t(crop.height - 1), 1);  // height 1 to 32
  if (crop.height > 1) s.add(uint64_t(y0), 1);
  s.add(0, 1);  // no row padding
  s.add(steps, 4);
  s.appendTo(input);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR SCREENSHOT.png...\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out / "deflate_coder");
  fs::create_directories(out / "png_bands");
  for (int a = 2; a < argc; ++a) {
    Screenshot shot;
    if (!readPng(argv[a], shot)) {
      std::fprintf(stderr, "cannot read %s\n", argv[a]);
      return 1;
    }
    const std::string name =
        fs::path(argv[a]).stem().string().substr(0, fs::path(argv[a]).stem().string().find('_'));
    // Three bands of the coder's size, at a quarter, half and three quarters down, in the form the
    // writer gives them, of full rows of at most 1024 pixels: about 8 KiB each, like the
    // samples the writer tries its coders on.
    const ImageView view = shot.view().sub({0, 0, std::min(shot.width, 1024), shot.height});
    const std::size_t rowBytes = png_bands::rowBytes(view.width);
    const int rows = int(std::max<std::size_t>(1, 8 * 1024 / rowBytes));
    for (int k = 1; k <= 3; ++k) {
      const int y0 = std::min(k * view.height / 4, view.height - rows);
      std::vector<uint8_t> band(std::size_t(rows) * rowBytes);
      png_bands::BandForms forms;
      forms.writeMixed(view, y0, y0 + rows, band.data());
      if (k == 2) forms.toFiltered();
      if (k == 3) forms.toPlain();
      write(out / "deflate_coder" / (name + "-" + std::to_string(k)), coderInput(band, k == 2 ? 4 : 1));
    }
    // Crops of 256 x 32 pixels as pictures, the band starting on their second row: one at the top
    // left, one in the middle.
    for (int k = 0; k < 2; ++k) {
      const int x = k == 0 ? 0 : shot.width / 2, y = k == 0 ? 0 : shot.height / 2;
      const ImageView crop = shot.view().sub({x, y, x + 256, y + 32});
      write(out / "png_bands" / (name + "-" + std::to_string(k + 1)),
            bandsInput(crop, 1, 0xB6E1u * uint32_t(k + 1)));
    }
  }
  return 0;
}
