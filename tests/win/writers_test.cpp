// The image file writers: what a decoder reads back from their files, and what they leave
// behind when they fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "harness_win.h"
#include "output/save_win.h"
#include "pattern_bitmap_win.h"
#include "support/error.h"
#include "support/file_write_win.h"

namespace qvtest {
namespace {

using quorvel::ui::Bitmap;

// Tests the PNG, JPEG, GIF and BMP writers and writeFileReplacing by writing a 173×61 pattern into
// a temporary folder and reading it back. The writers() table is the list the tests loop over.
// Each entry pairs a writer's file extension with the container name decodeImage reports, and
// writer() finds an entry by name. The checks cover pixel fidelity after decoding, the GIF palette
// limit, BMP and JPEG header fields, clamping of the JPEG quality, and which files remain after
// failed or replacing writes. The last test moves the target folder while a large write is still
// running.
std::vector<uint8_t> readFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Plants given bytes in a file, such as the oversized old file that a replacing write must
// overwrite whole.
void writeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A row of the writer table. write gives every writer the same signature, and the JPEG entry fixes
// the quality at 90.
struct Writer {
  const char* name;
  const wchar_t* extension;
  const wchar_t* container;  // as decodeImage names it
  std::function<void(const Bitmap&, const std::wstring&)> write;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"PNG", L"png", L"png", quorvel::BitmapToPNGFile},
      {"JPG", L"jpg", L"jpeg",
       [](const Bitmap& b, const std::wstring& f) { quorvel::BitmapToJPGFile(b, f, 90); }},
      {"GIF", L"gif", L"gif", quorvel::BitmapToGIFFile},
      {"BMP", L"bmp", L"bmp", quorvel::BitmapToBMPFile},
  };
  return all;
}

// Throws logic_error carrying the name when no row has it.
const Writer& writer(const char* name) {
  for (const Writer& w : writers())
    if (std::string(w.name) == name) return w;
  throw std::logic_error(name);
}

class Writers : public ::testing::Test {
 protected:
  Writers() : picture(173, 61) { paintPattern(picture); }
  // Builds <folder>\<stem>.<extension>, for example capture.png for the PNG writer.
  std::wstring target(const Writer& w, const wchar_t* stem = L"capture") const {
    return folder.path() + L"\\" + stem + L"." + w.extension;
  }
  TempFolder folder;
  Bitmap picture;  // odd sizes: no row of any format ends on a round number
};

TEST_F(Writers, EachFileDecodesBackToThePicture) {
  struct Row {
    const char* writer;
    // A value of 99 or more asks for an exact pixel match. Lower values are the least PSNR, in
    // decibels, that the lossy formats must reach.
    double minimumPsnr;  // 99: exact
  } rows[] = {{"PNG", 99}, {"BMP", 99}, {"GIF", 30}, {"JPG", 28}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.writer);
    const Writer& w = writer(r.writer);
    ASSERT_NO_THROW(w.write(picture, target(w)));
    Image decoded;
    std::wstring container;
    ASSERT_TRUE(decodeImage(target(w), decoded, &container));
    EXPECT_EQ(container, w.container);
    ASSERT_EQ(decoded.width, picture.width());
    ASSERT_EQ(decoded.height, picture.height());
    if (r.minimumPsnr >= 99) {
      EXPECT_EQ(mismatches(decoded, picture), 0);
    } else {
      EXPECT_GE(psnr(decoded, picture), r.minimumPsnr);
    }
  }
  // Only the four targets remain, so any temporary files the writers used must have been removed.
  EXPECT_EQ(folder.files(),
            (std::vector<std::wstring>{L"capture.bmp", L"capture.gif", L"capture.jpg", L"capture.png"}))
      << "nothing else is left beside the files";
}

TEST_F(Writers, GifReducesToAPaletteAndKeepsAFewColoursExactly) {
  const Writer& gif = writer("GIF");
  gif.write(picture, target(gif, L"many"));
  Image many;
  ASSERT_TRUE(decodeImage(target(gif, L"many"), many));
  // The pattern may hold more colours than a palette allows. After decoding, at most 256 distinct
  // colours may remain.
  EXPECT_LE(distinctColors(many), 256u);

  Bitmap few(97, 45);
  paint(few, [](int x, int y) { return fewColors(x, y, 200); });
  gif.write(few, target(gif, L"few"));
  Image decoded;
  ASSERT_TRUE(decodeImage(target(gif, L"few"), decoded));
  EXPECT_EQ(mismatches(decoded, few), 0) << "200 colours fit the palette as they are";
}

TEST_F(Writers, BmpHoldsThePixelsAsTheyAreAt32BitsPerPixel) {
  const Writer& bmp = writer("BMP");
  bmp.write(picture, target(bmp));
  const std::vector<uint8_t> file = readFile(target(bmp));
  // 14-byte file header, plus 40-byte info header, plus 4 bytes per pixel with no row padding: 14
  // + 40 + 173 × 61 × 4 = 42,266 bytes.
  ASSERT_EQ(file.size(), 14u + 40u + std::size_t(picture.width()) * picture.height() * 4);
  // The bit count is a little-endian 16-bit value at offset 28: 14 bytes of file header, then 14
  // bytes into the info header.
  EXPECT_EQ(file[28] | file[29] << 8, 32) << "bits per pixel";
}

// The markers of a JPEG file up to its first scan: {marker, the bytes of its segment}.
std::vector<std::pair<int, std::vector<uint8_t>>> jpegSegments(const std::vector<uint8_t>& f) {
  std::vector<std::pair<int, std::vector<uint8_t>>> segments;
  // Starts at 2 to step over the start-of-image marker, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= f.size() && f[at] == 0xFF) {
    const int marker = f[at + 1];
    // The length is big-endian and counts its own two bytes but not the marker. The body is
    // therefore length − 2 bytes from at + 4, and the next marker is at at + 2 + length.
    const std::size_t length = std::size_t(f[at + 2]) << 8 | f[at + 3];
    // A segment that runs past the end of the file stops the walk.
    if (at + 2 + length > f.size()) break;
    segments.push_back({marker, std::vector<uint8_t>(f.begin() + at + 4, f.begin() + at + 2 + length)});
    if (marker == 0xDA) break;  // start of scan: entropy-coded data follows
    at += 2 + length;
  }
  return segments;
}

class WritersJpeg : public Writers {
 protected:
  // Each quality gets its own file, q<quality>.jpg, so several saves can be compared byte for
  // byte.
  std::vector<uint8_t> save(int quality) {
    const std::wstring path = folder.path() + L"\\q" + std::to_wstring(quality) + L".jpg";
    quorvel::BitmapToJPGFile(picture, path, quality);
    return readFile(path);
  }
};

TEST_F(WritersJpeg, IsAColourBaselineFile) {
  const std::vector<uint8_t> file = save(90);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file[0] << 8 | file[1], 0xFFD8);
  int frames = 0;
  for (const auto& [marker, segment] : jpegSegments(file)) {
    // Every marker outside C1..CF passes, and so do C4 and CC, which are not frame headers. The
    // only frame marker accepted is therefore C0.
    EXPECT_TRUE(marker < 0xC1 || marker > 0xCF || marker == 0xC4 || marker == 0xCC)
        << "frame marker " << std::hex << marker << " is not baseline";
    if (marker == 0xC0) {
      ++frames;
      ASSERT_GE(segment.size(), 6u);
      // In the frame body, precision (1 byte), height (2) and width (2) come first, so byte 5 is
      // the component count.
      EXPECT_EQ(segment[5], 3) << "three colour components";
    }
  }
  EXPECT_EQ(frames, 1);
}

TEST_F(WritersJpeg, FollowsTheAskedQuality) {
  const std::vector<uint8_t> q60 = save(60), q90 = save(90), q100 = save(100);
  if (q60 == q100) {
    GTEST_SKIP()
        << "this system's JPEG encoder gives the same file at every ImageQuality (Wine's ignores the "
           "option), so the quality cannot be seen in the file";
  }
  EXPECT_LT(q60.size(), q90.size());
  EXPECT_LT(q90.size(), q100.size());
  // Values outside 1..100 are held to it.
  EXPECT_EQ(save(0), save(1));
  EXPECT_EQ(save(250), q100);
}

TEST_F(Writers, AFailedWriteLeavesNoFile) {
  Bitmap empty;
  ::CreateDirectoryW((folder.path() + L"\\taken.png").c_str(), nullptr);
  struct Row {
    const char* why;
    const Bitmap* bitmap;
    std::wstring path;  // {ext} is the writer's extension
  } rows[] = {
      {"the folder does not exist", &picture, folder.path() + L"\\missing\\capture.{ext}"},
      {"the bitmap is empty", &empty, folder.path() + L"\\capture.{ext}"},
      {"a folder has the name", &picture, folder.path() + L"\\taken.png"},
  };
  for (const Row& r : rows)
    for (const Writer& w : writers()) {
      SCOPED_TRACE(std::string(w.name) + ": " + r.why);
      std::wstring path = r.path;
      // Replaces the first {ext}. Five is its length.
      if (const auto at = path.find(L"{ext}"); at != std::wstring::npos) path.replace(at, 5, w.extension);
      try {
        w.write(*r.bitmap, path);
        ADD_FAILURE() << "no error";
      } catch (const quorvel::Error& e) {
        EXPECT_STRNE(e.what(), "") << "the error has a message";
      }
      // Checked after every writer and row, so a leftover file is tied to the pair named in the
      // trace.
      EXPECT_EQ(folder.files(), std::vector<std::wstring>{}) << "no file, not even a temporary one";
    }
}

TEST_F(Writers, AnExistingFileIsReplacedWhole) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    const std::wstring path = target(w);
    // 1 MiB of 'x', far larger than the written picture. A write that overwrote only the start of
    // the file would leave its size at 1 MiB.
    writeFile(path, std::vector<uint8_t>(1 << 20, 'x'));
    ASSERT_NO_THROW(w.write(picture, path));
    EXPECT_LT(readFile(path).size(), std::size_t(1) << 20) << "nothing of the old file is left at its end";
    Image decoded;
    ASSERT_TRUE(decodeImage(path, decoded));
    EXPECT_EQ(decoded.width, picture.width());
  }
  // The lossless files are exactly what a fresh write gives.
  for (const char* name : {"PNG", "BMP", "GIF"}) {
    SCOPED_TRACE(name);
    const Writer& w = writer(name);
    w.write(picture, target(w, L"fresh"));
    EXPECT_EQ(readFile(target(w)), readFile(target(w, L"fresh")));
  }
}

// Answers whether any *.tmp file exists in the folder, catching a writer's temporary file while
// the write is in progress.
bool holdsTemporaryFile(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((folder + L"\\*.tmp").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::FindClose(h);
  return true;
}

// Runs writeFileReplacing on its own thread and keeps the error message. The destructor waits for
// the thread, so the object that run uses through self outlives it. bytes is borrowed and must
// outlive the write.
struct BackgroundWrite {
  std::wstring path;
  const std::vector<char>* bytes;
  std::string error;
  quorvel::UniqueHandle thread;
  explicit BackgroundWrite(std::wstring p, const std::vector<char>& b) : path(std::move(p)), bytes(&b) {
    thread.reset(::CreateThread(nullptr, 0, &BackgroundWrite::run, this, 0, nullptr));
  }
  ~BackgroundWrite() { ::WaitForSingleObject(thread.get(), INFINITE); }
  bool done() const { return ::WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }
  static DWORD WINAPI run(void* p) {
    auto* self = static_cast<BackgroundWrite*>(p);
    try {
      quorvel::writeFileReplacing(self->path, self->bytes->data(), self->bytes->size());
    } catch (const quorvel::Error& e) {
      self->error = e.what();
    }
    return 0;
  }
};

TEST(FileWrite, AFolderMovedAwayDuringAWriteKeepsNoTemporaryFile) {
  // Someone moves the folder while a large file is being written into it. Either the folder
  // stays put until the write is done, or the write fails; a temporary file is never left behind.
  TempFolder root;
  const std::wstring folder = root.path() + L"\\shots", moved = root.path() + L"\\moved";
  // 64 MiB makes the write last long enough for its temporary file to be seen.
  const std::vector<char> bytes(64u << 20, 'x');
  // Up to three attempts, each on a freshly created folder.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    BOOL movedAway = FALSE;
    DWORD moveError = 0;
    bool seen = false;
    {
      BackgroundWrite write(folder + L"\\big.bin", bytes);
      // Spins until the temporary file shows up or the write ends. seen records which of the two
      // happened.
      while (!write.done() && !(seen = holdsTemporaryFile(folder))) {
      }
      if (seen) {
        // The move is tried only while the temporary file exists, so it falls in the middle of the
        // write.
        movedAway = ::MoveFileW(folder.c_str(), moved.c_str());
        moveError = ::GetLastError();
      }
      ::WaitForSingleObject(write.thread.get(), INFINITE);
      if (seen) {
        EXPECT_FALSE(holdsTemporaryFile(folder));
        EXPECT_FALSE(holdsTemporaryFile(moved)) << "no temporary file in the moved folder";
        if (movedAway) {
          EXPECT_FALSE(write.error.empty()) << "the write reports that its folder went away";
        } else {
          EXPECT_EQ(write.error, "");
          WIN32_FILE_ATTRIBUTE_DATA data{};
          EXPECT_TRUE(::GetFileAttributesExW((folder + L"\\big.bin").c_str(), GetFileExInfoStandard, &data));
          EXPECT_EQ(data.nFileSizeLow, bytes.size()) << "the file is complete";
          std::printf("the folder could not be moved during the write (error %lu)\n", moveError);
        }
        // One attempt that saw the temporary file settles the test.
        return;
      }
    }
    // The write was over before its temporary file was seen (a fast disk): try again.
    ::DeleteFileW((folder + L"\\big.bin").c_str());
    ::RemoveDirectoryW(folder.c_str());
  }
  GTEST_SKIP() << "every write was over before its temporary file could be seen";
}

}  // namespace
}  // namespace qvtest
