// The PNG writer on pictures of random size, row padding and content, read back with libpng:
// every pixel must come back as it was.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "encoders/png_writer.h"

using namespace quorvel;

namespace {

// The encoded file and the read position, handed to libpng as its io pointer.
struct Reader {
  const std::vector<uint8_t>* file;
  std::size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // A read past the end goes to fail through png_error, so a truncated file stops the run.
  if (r->at + n > r->file->size()) png_error(png, "read past the end");
  std::memcpy(out, r->file->data() + r->at, n);
  r->at += n;
}

// Reports libpng's message and aborts; it never returns, so no setjmp is needed around the reads.
void fail(png_structp, png_const_charp message) {
  std::fprintf(stderr, "libpng: %s\n", message);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  const fuzz::FuzzPicture picture = fuzz::makePicture(data, 1024, 512);
  const std::vector<uint8_t> file = encodePng(picture.view());

  Reader reader{&file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &reader, readBytes);
  png_read_info(png, info);
  FUZZ_CHECK(png_get_image_width(png, info) == png_uint_32(picture.width));
  FUZZ_CHECK(png_get_image_height(png, info) == png_uint_32(picture.height));
  // The writer's output must be 8-bit RGB without alpha.
  FUZZ_CHECK(png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8);
  std::vector<uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
  for (int y = 0; y < picture.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    const uint8_t* in = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride;
    // The file's RGB bytes against the picture's BGRx pixels; the fourth byte is not compared.
    for (int x = 0; x < picture.width; ++x)
      FUZZ_CHECK(row[3 * x] == in[4 * x + 2] && row[3 * x + 1] == in[4 * x + 1] &&
                 row[3 * x + 2] == in[4 * x]);
  }
  png_read_end(png, nullptr);
  // The reader must have taken every byte of the file, so nothing may follow the data libpng
  // reads.
  FUZZ_CHECK(reader.at == file.size());
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}
