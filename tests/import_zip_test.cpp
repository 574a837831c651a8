/*
 * Exercises ZipArchive end to end on archives built in memory by make_zip. Each test builds the
 * bytes, opens them to parse the directory, then finds or reads members under an output cap. A
 * failed open or read returns an error with a message, which several tests check. So a read
 * depends on a successful open, and a failure at either step shows up as a false result rather
 * than partial data.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/zip.h"
#include "mutation_check.h"
#include "reader_samples.h"
#include "zip_writer.h"

namespace kv {
namespace {

using testing::make_zip;
using testing::ZipEntry;

// 1 << 20 is 1,048,576 bytes. The 100,000-byte member and the streamed text (about 289,000 bytes)
// fit under it, but the 8 MiB bomb does not.
constexpr std::uint64_t kCap = 1 << 20;

TEST(ZipArchive, ReadsStoredAndDeflatedMembers) {
  // The same three members are built with and without zip64 records, so both directory layouts
  // must give identical names and data.
  for (bool zip64 : {false, true}) {
    SCOPED_TRACE(zip64 ? "zip64" : "plain");
    const std::string big(100000, 'x');
    // The third field stores the member when false and deflates it when true, as short_stored
    // below also shows. The empty member checks that a zero-length deflated member reads back as
    // an empty string.
    const std::string bytes =
        make_zip({{"a.txt", "hello", false}, {"dir/b.xml", big, true}, {"empty", "", true}}, zip64);
    auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip) << zip.error().message;
    ASSERT_EQ(zip->members().size(), 3u);
    // Members keep the order they were given in, so index 1 is the second entry.
    EXPECT_EQ(zip->members()[1].name, "dir/b.xml");
    auto a = zip->read("a.txt", kCap);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, "hello");
    auto b = zip->read("dir/b.xml", kCap);
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, big);
    auto e = zip->read("empty", kCap);
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, "");
  }
}

TEST(ZipArchive, FindsNamesLeniently) {
  const std::string bytes =
      make_zip({{"xl/Workbook.xml", "w"}, {"/abs.xml", "a"}, {"xl\\back.xml", "b"}});
  auto zip = ZipArchive::open(bytes);
  ASSERT_TRUE(zip);
  // Lookup ignores case, ignores a leading slash on either side, and treats a backslash in a
  // stored name as a slash, as the next three checks show.
  EXPECT_NE(zip->find("xl/workbook.xml"), nullptr);
  EXPECT_NE(zip->find("/xl/Workbook.xml"), nullptr);
  EXPECT_NE(zip->find("abs.xml"), nullptr);
  EXPECT_NE(zip->find("xl/back.xml"), nullptr);
  EXPECT_EQ(zip->find("xl/missing.xml"), nullptr);
  // An exact match wins over one that differs only in case.
  const std::string dup_bytes = make_zip({{"Dup.xml", "upper"}, {"dup.xml", "lower"}});
  auto dup = ZipArchive::open(dup_bytes);
  ASSERT_TRUE(dup);
  EXPECT_EQ(*dup->read("dup.xml", kCap), "lower");
  EXPECT_EQ(*dup->read("Dup.xml", kCap), "upper");
  EXPECT_EQ(*dup->read("DUP.XML", kCap), "upper");
  // A missing name is an error from read, not an empty result.
  EXPECT_FALSE(zip->read("xl/missing.xml", kCap));
}

TEST(ZipArchive, ToleratesBytesBeforeTheArchiveAndATrailingComment) {
  // The 1000 '#' bytes are the data ahead of the archive that the test name refers to.
  std::string bytes = make_zip({{"a", "alpha"}}, false, std::string(1000, '#'));
  // Give it a comment holding a fake end signature.
  bytes[bytes.size() - 2] = 10;
  bytes += std::string("PK\x05\x06xxxxx", 9);
  auto zip = ZipArchive::open(bytes);
  ASSERT_TRUE(zip) << zip.error().message;
  auto a = zip->read("a", kCap);
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(*a, "alpha");
}

TEST(ZipArchive, CapsOutputWhateverTheHeadersSay) {
  const std::string bomb(8 << 20, '\0');  // 8 MiB of zeros deflates to ~8 KiB
  struct Case {
    const char* what;
    std::int64_t fake_size;
  } cases[] = {{"honest sizes", -1}, {"size claims 10 bytes", 10}, {"size claims 0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZipEntry e{"bomb", bomb};
    e.fake_size = c.fake_size;
    e.fast = true;
    const std::string bytes = make_zip({e});
    // Confirms the archive really is small, so the only thing that trips the cap is the expansion.
    ASSERT_LT(bytes.size(), 20000u);
    auto zip = ZipArchive::open(bytes);
    ASSERT_TRUE(zip);
    // A 1 MiB cap is below the 8 MiB output, so the read must fail with a message instead of
    // returning truncated data.
    auto r = zip->read("bomb", 1 << 20);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message.empty());
    // With room enough it comes out whole even though the size lied.
    auto whole = zip->read("bomb", 16 << 20);
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->size(), bomb.size());
  }
}

TEST(ZipArchive, StreamsInPiecesAndStopsWhenAsked) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += std::to_string(i) + ",";
  // "t" uses the default, deflated, and "s" is stored, so both paths feed read_stream.
  const std::string bytes = make_zip({{"t", text}, {"s", text, false}});
  auto zip = ZipArchive::open(bytes);
  ASSERT_TRUE(zip);
  for (const char* name : {"t", "s"}) {
    SCOPED_TRACE(name);
    std::string joined;
    // Returning true from the callback asks for the next piece. Joining the pieces must rebuild
    // the text exactly.
    auto st = zip->read_stream(*zip->find(name), kCap, [&](std::string_view piece) {
      joined.append(piece);
      return true;
    });
    ASSERT_TRUE(st) << st.error().message;
    EXPECT_EQ(joined, text);
    int pieces = 0;
    auto stopped =
        zip->read_stream(*zip->find(name), kCap, [&](std::string_view) { return ++pieces < 1; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().message, kZipStopped);
    EXPECT_EQ(pieces, 1);
  }
}

TEST(ZipArchive, RefusesBadMembers) {
  ZipEntry encrypted{"enc", "secret"};
  // Bit 0 of the ZIP general-purpose flags marks an encrypted member.
  encrypted.flags = 1;
  ZipEntry bad_crc{"crc", "payload"};
  bad_crc.fake_crc = 1234;
  ZipEntry short_stored{"short", "abcdef", false};
  short_stored.fake_compressed = 1 << 20;  // runs past the end of the file
  ZipEntry truncated_deflate{"trunc", std::string(5000, 'q') + "tail"};
  // A compressed size of 3 bytes cuts the deflate stream short, so the member must be refused
  // rather than inflated partly.
  truncated_deflate.fake_compressed = 3;
  const std::string bytes = make_zip({encrypted, bad_crc, short_stored, truncated_deflate});
  auto zip = ZipArchive::open(bytes);
  ASSERT_TRUE(zip);
  auto enc = zip->read("enc", kCap);
  ASSERT_FALSE(enc);
  EXPECT_EQ(enc.error().message, "檔案已加密");
  for (const char* name : {"crc", "short", "trunc"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(zip->read(name, kCap));
  }
}

TEST(ZipArchive, RefusesWhatIsNotAZip) {
  // The eight signature bytes named ole, padded to 608 bytes, are refused at open with the same
  // message the encrypted member got.
  const std::string ole =
      std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0');
  auto enc = ZipArchive::open(ole);
  ASSERT_FALSE(enc);
  EXPECT_EQ(enc.error().message, "檔案已加密");
  // The junk is empty, a bare "PK", 5000 bytes with no signature, and a full 22-byte end record
  // whose fields are all 0xFF. Each must be refused.
  for (const std::string& junk : {std::string(), std::string("PK"), std::string(5000, 'z'),
                                  std::string("PK\x05\x06", 4) + std::string(18, '\xff')}) {
    auto r = ZipArchive::open(junk);
    EXPECT_FALSE(r);
  }
}

// The directory is read or refused, then every member listed is inflated or
// refused with a reason; the checksum lets no damaged member through as data.
TEST(ZipArchive, SurvivesEveryPrefixAndBitFlip) {
  using namespace kv::testing;
  const std::string bytes = zip_sample();
  ASSERT_EQ(ZipArchive::open(bytes)->members().size(), 2u);
  // A mutant counts as read only if every member inflates to one of the two sample texts. Any
  // error ends it as refused with that message.
  auto read_all = [](std::string_view b) {
    auto zip = ZipArchive::open(b);
    if (!zip) return refused(zip.error().message);
    for (const auto& m : zip->members()) {
      auto data = zip->read(m, kCap);
      if (!data) return refused(data.error().message);
      EXPECT_TRUE(*data == "<a>some text that deflates</a>" || *data == "stored")
          << "damaged member handed over: " << *data;
    }
    return was_read();
  };
  // A cut archive has lost its directory.
  expect_mutants(bytes, {.prefixes = true, .masks = {}}, MutantsMust::Refuse, read_all);
  const MutantTally flips = expect_mutants(bytes, {.prefixes = false, .masks = {0x01, 0x08, 0x80}},
                                           MutantsMust::ReadOrRefuse, read_all);
  // Both outcomes must occur, so the bit flips are neither all harmless nor all fatal.
  EXPECT_GT(flips.read, 0u);
  EXPECT_GT(flips.refused, 0u);
}

}  // namespace
}  // namespace kv
