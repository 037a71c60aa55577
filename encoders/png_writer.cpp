#include "encoders/png_writer.h"

#include <zlib.h>

#if defined(__linux__)
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "encoders/png_bands.h"
#include "encoders/png_deflate.h"
#include "encoders/png_rows.h"
#include "support/error.h"
#include "support/parallel_for.h"
#include "support/uninitialized.h"

// How the encoder spends its time. A capture is split into horizontal bands of up to
// kBandBytes of filtered data, which the threads (one per core) take in turn to filter and
// deflate. Each band's deflater is primed with the end of the band before, so the decoder sees
// one continuous stream and the split costs next to nothing in size. Bands are joined on byte
// boundaries (zlib's sync flush, or the same empty stored block from our own coder); the adler-32
// of the whole is put together from the bands' own checksums.
//
// Screen content is of two kinds that want opposite treatment. Text and interface drawings repeat
// exactly: unfiltered, they are long byte strings that a match search finds again, which any
// predictor would blur. Photos, gradients and scaled pictures do not repeat: filtered, their bytes
// are small residuals that cost what their entropy says, and a match search spends its time on
// coincidences. Each band is judged by what its rows are made of, which decides its form, and then
// by compressing two samples of it with zlib and with our own coder (see prepareBand).

namespace quorvel {
namespace {

// A band's deflater is primed with this much of the band before: a little more would be
// found again, but priming zlib costs about as much as deflating the same bytes. Our own coder
// for filtered bands primes cheaply and gets deflate's whole window.
constexpr std::size_t kDictionary = 16 * 1024;
constexpr std::size_t kWindow = 32 * 1024;
// The samples a band's coding is chosen by: kSamples pieces of about kSampleBytes of whole rows,
// spread over the band, each primed with up to kSampleBytes of the rows above it (a sample alone
// would hide the repeats of text and interface, which lie further back than a sample is long).
constexpr int kSamples = 2;
constexpr std::size_t kSampleBytes = 8 * 1024;
// How deep our coder searches a filtered band for repeats when its samples showed that repeats
// make up at least kRepeatsWorthSearching of it. Maps and scaled pictures repeat at many distances
// (tiles, the same shade of a street or of water), where the nearest place of eight equal bytes
// is often not the longest match; in photos, where repeats are rare, a deeper search finds about
// nothing and only costs time.
constexpr int kDeepSearch = 4;
constexpr double kRepeatsWorthSearching = 0.10;
// It is taken when it makes the samples smaller by at least 1/kDeepSearchGain.
constexpr std::size_t kDeepSearchGain = 200;
// A flat band is filtered only where its samples come out smaller by more than 1/kFilteredHandicap.
constexpr std::size_t kFilteredHandicap = 8;

constexpr std::size_t kBandBytes = 384 * 1024;    // filtered bytes per band, at most
constexpr std::size_t kMinBandBytes = 64 * 1024;  // and at least, but for the last
constexpr uint32_t kMaxChunk = 0x7FFFFFFF;        // PNG chunk length limit

using namespace png_rows;

// ---- checksums --------------------------------------------------------------------------

uint32_t crc32Of(uint32_t crc, const uint8_t* p, std::size_t len) {
  while (len > 0) {
    const uInt step = uInt(std::min<std::size_t>(len, 1u << 30));
    crc = uint32_t(::crc32(crc, p, step));
    p += step;
    len -= step;
  }
  return crc;
}

// ---- bands ------------------------------------------------------------------------------

// zlib settings for a band: a level, which picks zlib's greedy or lazy matcher, and that
// matcher's limits (see deflateTune).
struct Setting {
  int level;
  int good, lazy, nice, chain;
};

// Greedy matching that remembers every position, even inside long matches. On runs it keeps
// the match distances short (one pixel, one row), which costs far fewer bits than the jumps
// that zlib's fast levels make after skipping over a long match.
constexpr Setting kEveryPosition = {3, 4, 258, 258, 8};

struct Band {
  int y0 = 0, y1 = 0;
  std::size_t filteredBytes = 0;
  std::size_t rowBytes = 0;  // of a filtered row: its type and its samples
  PngBandCoding coding = PngBandCoding::kPlain;
  bool ownCoder = false;  // our coder, or zlib with `setting`
  int depth = 1;          // of our coder's search
  Setting setting{};
  uint32_t adler = 1;  // of the band's filtered bytes
  // The deflate data of a band that was done before the bands above it, until it joins the file.
  std::vector<uint8_t> deflated;
  uint32_t crc = 0;  // of `deflated`
  bool done = false;
};

// One raw deflate stream per thread, reset for every band, with its own output buffer: setting
// a stream up and touching fresh memory cost more than deflating a flat band.
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&z_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw Error("The PNG encoder could not start zlib: out of memory.");
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Deflates `in` after `dictionary` (the bytes just before it in the whole stream) and
  // returns the deflate data, which stays valid until the next call. All but the last band end
  // on a byte boundary (sync flush), so the bands' outputs can simply be concatenated.
  std::pair<const uint8_t*, std::size_t> compress(const Setting& setting, const uint8_t* dictionary,
                                                  std::size_t dictionaryLen, const uint8_t* in,
                                                  std::size_t len, bool last) {
    if (deflateReset(&z_) != Z_OK || deflateParams(&z_, setting.level, Z_DEFAULT_STRATEGY) != Z_OK ||
        deflateTune(&z_, setting.good, setting.lazy, setting.nice, setting.chain) != Z_OK ||
        (dictionaryLen > 0 && deflateSetDictionary(&z_, dictionary, uInt(dictionaryLen)) != Z_OK))
      throw Error("The PNG encoder could not set zlib up.");
    std::size_t produced = 0;
    reserve(0, deflateBound(&z_, uLong(std::min(len, kMaxStep))) + 64);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      const uInt step = uInt(std::min(len, kMaxStep));
      const bool final = step == len;
      z_.next_in = const_cast<Bytef*>(in);
      z_.avail_in = step;
      int rc;
      do {
        if (produced == capacity_) reserve(produced, 2 * capacity_);
        const uInt room = uInt(std::min(capacity_ - produced, kMaxStep));
        z_.next_out = out_.get() + produced;
        z_.avail_out = room;
        rc = deflate(&z_, final ? flush : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR) throw Error("The PNG encoder failed inside zlib.");
        produced += room - z_.avail_out;
      } while (z_.avail_out == 0 || (final && last && rc != Z_STREAM_END));
      in += step;
      len -= step;
      if (final) break;
    }
    return {out_.get(), produced};
  }

 private:
  static constexpr std::size_t kMaxStep = std::size_t(1) << 30;  // zlib counts in 32 bits

  // Grows the output buffer to at least `size` bytes, keeping the first `keep`. It is not
  // cleared: zlib writes every byte that is read back.
  void reserve(std::size_t keep, std::size_t size) {
    if (size <= capacity_) return;
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[size]);
    if (keep > 0) std::memcpy(bigger.get(), out_.get(), keep);
    out_ = std::move(bigger);
    capacity_ = size;
  }

  z_stream z_{};
  std::unique_ptr<uint8_t[]> out_;
  std::size_t capacity_ = 0;
};

// What a thread keeps between bands: the band, its forms, and our coder.
struct Scratch {
  // The band, in one form at a time (see png_bands.h). It starts kWindow bytes in, where the end
  // of the band before goes once it is known, so that either coder finds its dictionary just
  // before the band.
  ByteBuffer band;
  png_bands::BandForms forms;
  png_deflate::Coder coder;
};

// Deflates in[0..len), a form of the band, with our coder searching `depth` deep or with zlib as
// the band's setting says, primed with the `dictionaryLen` bytes that come just
// before `in` in memory, and returns the deflate data (valid until the next use of either coder).
std::pair<const uint8_t*, std::size_t> deflateAs(const Band& band, bool ownCoder, int depth,
                                                 Deflater& deflater, png_deflate::Coder& coder,
                                                 const uint8_t* in, std::size_t len,
                                                 std::size_t dictionaryLen, bool last) {
  if (ownCoder)
    return coder.deflate(in, len, std::min(dictionaryLen, kWindow), last, depth,
                         band.coding == PngBandCoding::kPlain ? band.rowBytes : 0);
  const std::size_t primed = std::min(dictionaryLen, kDictionary);
  return deflater.compress(band.setting, in - primed, primed, in, len, last);
}

// The same, with the band's own search depth.
std::pair<const uint8_t*, std::size_t> deflateAs(const Band& band, bool ownCoder, Deflater& deflater,
                                                 png_deflate::Coder& coder, const uint8_t* in,
                                                 std::size_t len, std::size_t dictionaryLen, bool last) {
  return deflateAs(band, ownCoder, band.depth, deflater, coder, in, len, dictionaryLen, last);
}

// Prepares rows [band.y0, band.y1) in the forms it may be coded in (scratch.forms) and chooses
// the band's coding.
//
// First by what the rows are made of. Rows that are mostly runs of one colour stay unfiltered
// (their repeats are exact byte strings that the match search finds), the others take the
// predictor with the smallest capped residuals; then the band as a whole is judged by its share
// of flat bytes (runs, or zero residuals). Flat bands (interface, text) compress best unfiltered
// throughout, by zlib or by our coder; where they are nearly all runs, a greedy search that
// remembers every position keeps the match distances short (one pixel, one row), which costs far
// fewer bits than the jumps zlib's fast levels make after a long match; smooth shaded areas need
// the lazy, deeper search, against which our coder tries the mixed form. Bands that are not flat
// (photos, gradients, scaled pictures, text beside them) go to our coder, which codes them as
// small as zlib's searches or smaller in a fraction of the time, mixed or every row filtered.
//
// Each choice between codings is made by trial: two samples of the band are compressed each way,
// and the smaller wins.
void prepareBand(const ImageView& image, Band& band, Scratch& scratch, Deflater& deflater) {
  const std::size_t rowBytes = png_bands::rowBytes(image.width);
  const int rows = band.y1 - band.y0;
  band.filteredBytes = std::size_t(rows) * rowBytes;
  band.rowBytes = rowBytes;
  // The band is written in full before it is read.
  if (scratch.band.size() < kWindow + band.filteredBytes) scratch.band.resize(kWindow + band.filteredBytes);
  uint8_t* const data = scratch.band.data() + kWindow;

  // The mixed form first, with the counts that judge the band.
  png_bands::BandForms& forms = scratch.forms;
  forms.writeMixed(image, band.y0, band.y1, data);
  const std::size_t runs = forms.runBytes(), flat = forms.flatBytes();

  // The samples: whole rows, spread evenly over the band, each primed with the bytes above it;
  // a band too short to sample is tried whole.
  const int sampleRows = int(std::clamp<std::size_t>(kSampleBytes / rowBytes, 1, std::size_t(rows)));
  const int samples = rows <= kSamples * sampleRows ? 1 : kSamples;
  std::size_t sampled = 0, repeats = 0;  // bytes of the samples, and of repeats among them, by our coder
  const auto trial = [&](bool ownCoder, std::size_t bound, int depth = 1) {
    std::size_t size = 0;
    for (int k = 0; k < samples && size < bound; ++k) {
      const int first = samples == 1 ? 0 : std::max(0, (2 * k + 1) * rows / (2 * samples) - sampleRows / 2);
      const int end = samples == 1 ? rows : std::min(rows, first + sampleRows);
      const std::size_t from = std::size_t(first) * rowBytes, len = std::size_t(end - first) * rowBytes;
      size += deflateAs(band, ownCoder, depth, deflater, scratch.coder, data + from, len,
                        std::min(from, kSampleBytes), false)
                  .second;
      if (ownCoder) sampled += len, repeats += scratch.coder.repeatBytes();
    }
    return size;
  };
  // Our coder's search goes deeper where the samples showed repeats and the deeper search makes
  // them smaller (`size`: theirs at depth 1, in the band's form).
  const auto chooseDepth = [&](std::size_t size) {
    if (double(repeats) < kRepeatsWorthSearching * double(sampled)) return;
    const std::size_t bound = size - size / kDeepSearchGain;
    if (trial(true, bound, kDeepSearch) < bound) band.depth = kDeepSearch;
  };
  const std::size_t bytes = band.filteredBytes;
  const auto finish = [&] { band.adler = png_rows::adler32(1, data, bytes); };
  if (flat * 100 >= bytes * 90) {  // flat: every row unfiltered, the plain form
    // Unless its flat bytes are mostly zero residuals (a blurred or shaded background) rather than
    // runs, where our coder on the mixed form may beat any search of the plain rows, or rows
    // repeat the row above, which filtered are zeros (a pattern: a repeat a row back costs a
    // distance's extra bits at every step).
    band.coding = PngBandCoding::kMixed;  // the form the trials code
    const std::size_t mixedSize = runs * 100 < bytes * 90 ? trial(true, SIZE_MAX) : SIZE_MAX;
    std::size_t filteredSize = SIZE_MAX;
    if (forms.repeatRows() > 0) {
      forms.toFiltered();
      band.coding = PngBandCoding::kFiltered;
      filteredSize = trial(true, mixedSize);
      // Taken only where it is clearly smaller: at the edges of patterns and areas the samples
      // favour it more than the whole band does.
      if (filteredSize != SIZE_MAX) filteredSize += filteredSize / kFilteredHandicap;
    }
    forms.toPlain();
    band.coding = PngBandCoding::kPlain;
    if (flat * 100 >= bytes * 99)
      band.setting = kEveryPosition;
    else if (runs * 100 >= bytes * 90)
      band.setting = {3, 4, 16, 258, 16};
    else
      band.setting = {6, 8, 32, 128, 64};
    const std::size_t ownBest = std::min(mixedSize, filteredSize);
    const std::size_t byZlib = trial(false, ownBest);
    const std::size_t byOwn = trial(true, std::min(byZlib, ownBest));
    if (ownBest < std::min(byZlib, byOwn)) {
      forms.toMixed();
      band.coding = PngBandCoding::kMixed;
      if (filteredSize < mixedSize) {
        forms.toFiltered();
        band.coding = PngBandCoding::kFiltered;
      }
      band.ownCoder = true;
      chooseDepth(ownBest);
    } else {
      band.ownCoder = byOwn < byZlib;
    }
  } else {
    // Our coder, on the mixed form or with every row filtered, whichever makes the samples
    // smaller; they are the same where no row is one of runs, and then filtered. Where the samples
    // showed repeats (text over a gradient, dithered or few-coloured pictures), unfiltered rows may
    // keep more of them: the plain form is tried too.
    band.ownCoder = true;
    bool runRows = false;
    for (int y = band.y0; y < band.y1 && !runRows; ++y) runRows = forms.runRow(y);
    band.coding = PngBandCoding::kMixed;
    const std::size_t mixedSize = runRows ? trial(true, SIZE_MAX) : SIZE_MAX;
    forms.toFiltered();
    band.coding = PngBandCoding::kFiltered;
    const std::size_t filteredSize = trial(true, mixedSize == SIZE_MAX ? SIZE_MAX : mixedSize + 1);
    const bool filtered = filteredSize <= mixedSize;
    const std::size_t best = std::min(filteredSize, mixedSize);
    if (double(repeats) >= kRepeatsWorthSearching * double(sampled)) {
      forms.toPlain();
      band.coding = PngBandCoding::kPlain;
      if (trial(true, best) < best) return finish();
    }
    if (band.coding == PngBandCoding::kPlain) {  // back from the plain trial
      forms.toMixed();
      if (filtered) forms.toFiltered();
    } else if (!filtered) {
      forms.toMixed();
    }
    band.coding = filtered ? PngBandCoding::kFiltered : PngBandCoding::kMixed;
    chooseDepth(best);
  }
  finish();
}

// ---- file ------------------------------------------------------------------------------

uint8_t* putBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
  return p + 4;
}

// Writes a chunk whose data is already in place at p + 8 and returns the end of the chunk.
uint8_t* finishChunk(uint8_t* p, const char type[4], std::size_t size) {
  putBe32(p, uint32_t(size));
  std::memcpy(p + 4, type, 4);
  return putBe32(p + 8 + size, crc32Of(0, p + 4, 4 + size));
}

// The file as it is made: the signature and header, then the bands' deflate data as each joins in
// order, in IDAT chunks of as many whole bands as fit in one, then the zlib trailer and IEND. The
// zlib stream is a header, the bands' deflate data, and the adler-32 of all the filtered bytes;
// the chunks' CRCs are combined from the bands' own, so no byte is read twice.
class PngFile {
 public:
  PngFile(const ImageView& image, const std::vector<Band>& bands) : total_(bands.size()) {
    // Room for the most the bands can take (a coder stores what it cannot compress): only what is
    // written is touched, and the file never moves. Past kMostReserved (screens far beyond 4K) the
    // system might not grant that much at once, and the file grows as it must instead.
    const std::size_t rowBytes = std::size_t(image.width) * 3 + 1;
    std::size_t bound = 8 + 25 + 12 + sizeof kZlibHeader + 4;
    for (const Band& b : bands) {
      const std::size_t filtered = std::size_t(b.y1 - b.y0) * rowBytes;
      bound += filtered + filtered / 256 + 64 + 12;
    }
    file_.reserve(std::min(bound, kMostReserved));
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    add(signature, sizeof signature);
    uint8_t ihdr[8 + 13 + 4];
    uint8_t* p = ihdr + 8;
    p = putBe32(p, uint32_t(image.width));
    p = putBe32(p, uint32_t(image.height));
    p[0] = 8;  // bits per sample
    p[1] = 2;  // truecolour, no alpha
    p[2] = 0;  // deflate
    p[3] = 0;  // adaptive filtering
    p[4] = 0;  // no interlace
    finishChunk(ihdr, "IHDR", 13);
    add(ihdr, sizeof ihdr);
  }

  std::size_t bands() const { return appended_; }

  // Appends the next band's deflate data, whose CRC is `crc`.
  void append(const Band& band, const uint8_t* data, std::size_t size, uint32_t crc) {
    if (open_ && chunkSize_ + size + 4 > kMaxChunk) closeChunk();
    if (!open_) openChunk();
    if (appended_ == 0) put(kZlibHeader, sizeof kZlibHeader);
    add(data, size);
    crc_ = uint32_t(crc32_combine(crc_, crc, z_off_t(size)));
    chunkSize_ += size;
    adler_ = uint32_t(adler32_combine(adler_, band.adler, z_off_t(band.filteredBytes)));
    if (++appended_ < total_) return;
    uint8_t trailer[4];
    putBe32(trailer, adler_);
    put(trailer, sizeof trailer);
    closeChunk();
    uint8_t iend[12];
    finishChunk(iend, "IEND", 0);
    add(iend, sizeof iend);
  }

  std::vector<uint8_t> take() { return std::move(file_); }

 private:
  static constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};
  static constexpr std::size_t kMostReserved = std::size_t(64) << 20;

  void add(const uint8_t* p, std::size_t n) {
    const std::size_t at = file_.size();
    file_.resize(at + n);  // within the room reserved
    std::memcpy(file_.data() + at, p, n);
  }
  void openChunk() {
    chunkAt_ = file_.size();
    const uint8_t head[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
    add(head, sizeof head);
    crc_ = crc32Of(0, head + 4, 4);
    chunkSize_ = 0;
    open_ = true;
  }
  void put(const uint8_t* p, std::size_t n) {
    add(p, n);
    crc_ = crc32Of(crc_, p, n);
    chunkSize_ += n;
  }
  void closeChunk() {
    if (chunkSize_ > kMaxChunk) throw Error("The image is too large for a PNG file.");
    putBe32(file_.data() + chunkAt_, uint32_t(chunkSize_));
    uint8_t crc[4];
    putBe32(crc, crc_);
    add(crc, sizeof crc);
    open_ = false;
  }

  std::vector<uint8_t> file_;
  std::size_t total_ = 0, appended_ = 0;
  bool open_ = false;
  std::size_t chunkAt_ = 0, chunkSize_ = 0;  // of the open IDAT chunk: where it starts, its data
  uint32_t crc_ = 0;                         // of the open chunk so far
  uint32_t adler_ = 1;                       // of the filtered bytes of the bands appended
};

// Encodes the bands on all cores. Each thread takes the next band, filters it, and deflates
// it primed with the end of the band before (every band but the last is longer than that
// dictionary), waiting for that band's filtering if it is not done yet. Filtered bands live in a
// few recycled buffers, released once deflated and once their successor has its dictionary:
// touching fresh memory for the whole filtered image costs more than filtering it. For the same
// reason a band's deflate data goes straight into the file when the bands above it are there,
// and is copied aside only when it is done before them.
class BandEncoder {
 public:
  BandEncoder(const ImageView& image, std::vector<Band>& bands, PngFile& file, int threads,
              const RowGate* rows)
      : image_(image),
        rows_(rows),
        bands_(bands),
        file_(file),
        threads_(threads),
        filtered_(bands.size()),
        users_(bands.size(), 2) {
    users_.back() = 1;  // the last band is no one's dictionary
  }

  void run() {
    const int threads = int(std::min<std::size_t>(std::size_t(threads_), bands_.size()));
    // Each worker takes bands until none is left; one that gets no thread of its own finds none.
    parallelFor(threads, threads, [this](int, int) { work(); });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  struct Stopped {};  // another thread failed; its error is the one to report

  void work() {
    try {
      Deflater deflater;
      Scratch scratch;
      for (std::size_t i = next_++; i < bands_.size() && !failed_; i = next_++) {
        Band& band = bands_[i];
        // Its rows (and the one above, which the filters read) are there.
        if (rows_) rows_->waitFor(band.y1);
        // The band is prepared in the buffer it is lent from then on: one that is already as
        // large, once there is a spare.
        ByteBuffer* filtered = acquire();
        std::swap(*filtered, scratch.band);
        prepareBand(image_, band, scratch, deflater);
        std::swap(*filtered, scratch.band);
        const ByteBuffer* before = publish(i, filtered);
        // The end of the band before goes just before this one, where either coder refers back.
        uint8_t* data = filtered->data() + kWindow;
        std::size_t primed = 0;
        if (before) {
          const std::size_t size = bands_[i - 1].filteredBytes;
          primed = std::min(size, kWindow);
          std::memcpy(data - primed, before->data() + kWindow + size - primed, primed);
          release(i - 1);
        }
        const auto [deflated, size] = deflateAs(band, band.ownCoder, deflater, scratch.coder, data,
                                                band.filteredBytes, primed, i + 1 == bands_.size());
        const uint32_t crc = crc32Of(0, deflated, size);
        release(i);
        // The band joins the file now if every band above it has; else it waits for them in a
        // copy of its own, as the coder's output is only lent until its next band.
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (file_.bands() == i) {
            file_.append(band, deflated, size, crc);
            appendReady();
            continue;
          }
        }
        band.deflated.assign(deflated, deflated + size);
        band.crc = crc;
        std::lock_guard<std::mutex> lock(mutex_);
        band.done = true;
        appendReady();
      }
    } catch (const Stopped&) {
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
      failed_ = true;
      ready_.notify_all();
    }
  }

  ByteBuffer* acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) {
      storage_.push_back(std::make_unique<ByteBuffer>());
      return storage_.back().get();
    }
    ByteBuffer* buffer = spare_.back();
    spare_.pop_back();
    return buffer;
  }

  // Makes band i's filtered bytes available and returns those of band i - 1 (null for the
  // first band), waiting for them when needed.
  const ByteBuffer* publish(std::size_t i, ByteBuffer* filtered) {
    std::unique_lock<std::mutex> lock(mutex_);
    filtered_[i] = filtered;
    ready_.notify_all();
    if (i == 0) return nullptr;
    ready_.wait(lock, [&] { return filtered_[i - 1] != nullptr || failed_; });
    if (!filtered_[i - 1]) throw Stopped{};
    return filtered_[i - 1];
  }

  // Appends the bands that are done and waiting, in order. Called with the lock held.
  void appendReady() {
    for (std::size_t k = file_.bands(); k < bands_.size() && bands_[k].done; ++k) {
      Band& b = bands_[k];
      file_.append(b, b.deflated.data(), b.deflated.size(), b.crc);
      std::vector<uint8_t>().swap(b.deflated);
    }
  }

  void release(std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--users_[i] == 0) spare_.push_back(filtered_[i]);
  }

  const ImageView& image_;
  const RowGate* rows_;  // null when the whole image is there
  std::vector<Band>& bands_;
  PngFile& file_;  // the bands join it in order, under the lock
  int threads_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  std::exception_ptr error_;  // the first failure
  std::vector<std::unique_ptr<ByteBuffer>> storage_;
  std::vector<ByteBuffer*> spare_;
  std::vector<ByteBuffer*> filtered_;  // per band, once filtered
  std::vector<int> users_;             // per band: its own deflate, its successor's
};

// Bands of kBandBytes, smaller towards the end so that the threads finish together: there a
// band is a share of the rows left, down to kMinBandBytes.
std::vector<Band> planBands(int height, std::size_t rowBytes, std::size_t threads) {
  const auto rowsFor = [&](std::size_t bytes) {
    return int(std::clamp<std::size_t>(bytes / rowBytes, 1, std::size_t(height)));
  };
  const int most = rowsFor(kBandBytes), least = rowsFor(kMinBandBytes);
  std::vector<Band> bands;
  for (int y = 0; y < height;) {
    const int share = int(std::size_t(height - y) / (2 * threads));
    Band band;
    band.y0 = y;
    band.y1 = y + std::min(std::clamp(share, least, most), height - y);
    bands.push_back(std::move(band));
    y = bands.back().y1;
  }
  return bands;
}

}  // namespace

std::vector<PngBandCoding> pngBandCodings(const ImageView& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  std::vector<Band> bands =
      planBands(image.height, std::size_t(image.width) * 3 + 1, std::size_t(usableCores()));
  Deflater deflater;
  Scratch scratch;
  std::vector<PngBandCoding> codings;
  for (Band& band : bands) {
    prepareBand(image, band, scratch, deflater);
    codings.push_back(band.coding);
  }
  return codings;
}

std::vector<uint8_t> encodePng(const ImageView& image) {
  return encodePng(image, 0);
}

namespace {

std::vector<uint8_t> encodePngOf(const ImageView& image, int threads, const RowGate* rows) {
  if (image.width <= 0 || image.height <= 0)
    throw Error("Cannot write a PNG image of " + std::to_string(image.width) + " x " +
                std::to_string(image.height) + " pixels: the image is empty.");
  if (threads <= 0) threads = usableCores();
  std::vector<Band> bands = planBands(image.height, std::size_t(image.width) * 3 + 1, std::size_t(threads));
  PngFile file(image, bands);
  BandEncoder(image, bands, file, threads, rows).run();
  return file.take();
}

}  // namespace

std::vector<uint8_t> encodePng(const ImageView& image, int threads) {
  return encodePngOf(image, threads, nullptr);
}

std::vector<uint8_t> encodePng(const ImageView& image, int threads, const RowGate& rows) {
  return encodePngOf(image, threads, &rows);
}

}  // namespace quorvel
