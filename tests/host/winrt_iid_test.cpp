/*
 * Checks a SHA-1 routine against known digests and the derivation of GUIDs for generic WinRT
 * instances from their type signatures. It also checks how recognized text lines are joined. The
 * signature helpers build the same "rc(...)" and "pinterface(...)" strings the rule takes as
 * input, so the GUIDs the program declares are checked against what the rule computes. GUIDs are
 * compared in their text form so that a failure prints readable values.
 */
#include <gtest/gtest.h>

#include "ocr/ocr_text.h"
#include "ocr/winrt_iid.h"
#include "ocr/winrt_ocr_iids.h"

namespace quorvel {
namespace {

namespace iid = winrt_iids;

// Writes each of the 20 digest bytes as two lower-case hex digits, 40 characters in all; the
// buffer holds those two digits and the terminating NUL.
std::string hex(const std::array<uint8_t, 20>& digest) {
  std::string s;
  char b[3];
  for (uint8_t v : digest) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// The rows cover no input at all, a single block, 56 bytes (the padding and length no longer fit,
// so a second block is needed) and 1000 bytes spread over many blocks.
TEST(Sha1, KnownDigests) {
  struct Row {
    std::string input, digest;
  } rows[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(hex(sha1(r.input)), r.digest) << "input of " << r.input.size() << " bytes";
}

// Builds a runtime class signature: the class name and its default interface's GUID in braces.
std::string rc(const char* name, const Guid& defaultInterface) {
  return std::string("rc(") + name + ";" + bracedGuid(defaultInterface) + ")";
}
std::string pinterface(const Guid& generic, const std::string& args) {
  return "pinterface(" + bracedGuid(generic) + ";" + args + ")";
}

// Every generic instance the recognition uses, from the signature of its type: the identifiers
// the program declares must be what the rule gives.
TEST(ParameterizedIid, TheDeclaredInstancesFollowFromTheirSignatures) {
  // The result class signature is shared by the two asynchronous-operation rows.
  const std::string result = rc("Windows.Media.Ocr.OcrResult", iid::IOcrResult);
  struct Row {
    const char* name;
    std::string signature;
    Guid declared;
  } rows[] = {
      {"IAsyncOperation<OcrResult>", pinterface(iid::IAsyncOperation1, result),
       iid::IAsyncOperationOcrResult},
      {"AsyncOperationCompletedHandler<OcrResult>", pinterface(iid::AsyncOperationCompletedHandler1, result),
       iid::AsyncOperationCompletedHandlerOcrResult},
      {"IVectorView<OcrLine>", pinterface(iid::IVectorView1, rc("Windows.Media.Ocr.OcrLine", iid::IOcrLine)),
       iid::IVectorViewOcrLine},
      {"IVectorView<OcrWord>", pinterface(iid::IVectorView1, rc("Windows.Media.Ocr.OcrWord", iid::IOcrWord)),
       iid::IVectorViewOcrWord},
      {"IVectorView<Language>",
       pinterface(iid::IVectorView1, rc("Windows.Globalization.Language", iid::ILanguage)),
       iid::IVectorViewLanguage},
      {"IReference<double>", pinterface(iid::IReference1, "f8"), iid::IReferenceDouble},
  };
  for (const Row& r : rows)
    EXPECT_EQ(guidText(parameterizedIid(r.signature)), guidText(r.declared)) << r.name << ": " << r.signature;
}

// The rule itself, on instances whose identifiers are published elsewhere.
TEST(ParameterizedIid, PublishedVectors) {
  struct Row {
    const char* signature;
    const char* iid;
  } rows[] = {
      {"pinterface({61c17706-2d65-11e0-9ae8-d48564015472};f8)", "2f2d6c29-5473-5f3e-92e7-96572bb990e2"},
      {"pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};{fbc4dd29-245b-11e4-af98-689423260cf8};"
       "cinterface(IInspectable))",
       "f4637d4a-0760-5431-bfc0-24eb1d4f6c4f"},
      {"pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};b1)", "cdb5efb3-5788-509d-9be1-71ccb8a3362a"},
      {"pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};b1)", "c1d3d1a2-ae17-5a5f-b5a2-bdcc8844889a"},
      {"pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};string)", "2f13c006-a03a-5f69-b090-75a43e33423e"},
  };
  for (const Row& r : rows) EXPECT_EQ(guidText(parameterizedIid(r.signature)), r.iid) << r.signature;
}

// Every line is followed by CRLF, the last one included. No lines give empty text, a single empty
// line gives just CRLF, and non-ASCII text passes through unchanged.
TEST(OcrText, EveryLineEndsInCrLf) {
  struct Row {
    std::vector<std::u16string> lines;
    std::u16string text;
  } rows[] = {
      {{u"one", u"two", u"three"}, u"one\r\ntwo\r\nthree\r\n"},
      {{}, u""},
      {{u""}, u"\r\n"},
      {{u"한국어 줄"}, u"한국어 줄\r\n"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(joinTextLines(rows[i].lines), rows[i].text) << "row " << i;
}

}  // namespace
}  // namespace quorvel
