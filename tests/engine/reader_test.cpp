/*
 * Checks reading from a module image held in memory, the extraction of names and song messages
 * from it, and array allocation. The image, its cursor and its failure flag are state shared by
 * free functions, so a case that reads must first install its own image, from bytes or from a
 * file. Each read moves the cursor; running past the end supplies zeros and raises the flag that
 * ReadFailed reports. Extracted texts belong to the caller, who releases them with MemFree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/error.h"
#include "engine/image.h"
#include "engine/memory.h"
#include "engine/text.h"
#include "model/moddata.h"
#include "qx.h"
#include "support/corpus.h"

namespace {

// Releases the text even when an ASSERT leaves the test early. Cases without a name hand null to
// MemFree, so it has to accept null. Copying an Owned would release the same text twice.
struct Owned {
  char* text;
  ~Owned() { MemFree(text); }
};

TEST(Reader, TypedReadsAssembleBytesInBothOrders) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xEF, 0x01};
  ImageFromMemory(bytes, sizeof bytes);
  EXPECT_EQ(ReadU32BE(), 0x12345678u);
  // Bytes 4 to 7 repeat bytes 0 to 3, so the two results differ by byte order alone.
  EXPECT_EQ(ReadU32LE(), 0x78563412u);
  EXPECT_EQ(ReadU16BE(), 0xABCDu);
  EXPECT_EQ(ReadU16LE(), 0x01EFu);
  EXPECT_EQ(ReadFailed(), 0);
  ImageRewind();
  EXPECT_EQ(ReadU8(), 0x12);
  // Mode 1 counts from the cursor and mode 0 from the start. After one byte read the cursor is at
  // 1, so 4 more lead to byte 5, which is 0x34.
  ImageSeek(4, 1);
  EXPECT_EQ(ReadU8(), 0x34);
  ImageSeek(8, 0);
  uint16_t words[2];
  ReadU16LEArray(words, 2);
  EXPECT_EQ(words[0], 0xCDABu);
  EXPECT_EQ(words[1], 0x01EFu);
  ImageSeek(0, 0);
  uint32_t dwords[3];
  ReadU32BEArray(dwords, 3);
  EXPECT_EQ(dwords[2], 0xABCDEF01u);
  // The third value ends exactly at byte 12, the image's end. Reaching the end is no failure; only
  // going past it is.
  EXPECT_EQ(ReadFailed(), 0);
}

TEST(Reader, ReadsPastTheEndYieldZerosAndAreReported) {
  const uint8_t bytes[] = {1, 2, 3};
  ImageFromMemory(bytes, sizeof bytes);
  EXPECT_EQ(ReadU16BE(), 0x0102u);
  EXPECT_EQ(ReadFailed(), 0);
  EXPECT_EQ(ReadU16BE(), 0x0300u);  // the byte that is there, then a zero
  EXPECT_EQ(ReadFailed(), 1);
  uint8_t buffer[4] = {9, 9, 9, 9};
  // The result is the count asked for, not the count found, so callers must use ReadFailed to
  // notice a short image. The nines are overwritten with zeros.
  EXPECT_EQ(ReadBytes(buffer, 4), 4u);
  EXPECT_EQ(std::memcmp(buffer, "\0\0\0\0", 4), 0);
  // Seeking before the start or far past the end never reads outside the image.
  ImageSeek(-10, 0);
  // The image begins with 1, so a 0 shows that the position wasn't moved up to the first byte.
  EXPECT_EQ(ReadU8(), 0);
  // The low 32 bits of this offset are all zero. Cut to 32 bits it would land on byte 0, and the
  // first word would be 0x0201.
  ImageSeek(int64_t{1} << 40, 0);
  uint16_t words[3] = {7, 7, 7};
  ReadU16LEArray(words, 3);
  EXPECT_EQ(words[0] | words[1] | words[2], 0);
  // A rewind or a new image starts without failure.
  ImageRewind();
  EXPECT_EQ(ReadFailed(), 0);
  // Four bytes from a three-byte image raise the failure again, so the next check proves that a
  // new image clears it.
  ReadBytes(buffer, 4);
  ImageFromMemory(bytes, sizeof bytes);
  EXPECT_EQ(ReadFailed(), 0);
  EXPECT_EQ(ImageSize(), 3u);
}

TEST(Reader, FileImageHoldsTheWholeFileAndMissingFilesFailWith2) {
  std::string path = TempPath("reader-file.bin");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("MODULE", f);
  std::fclose(f);
  ASSERT_EQ(ImageFromFile(path.c_str()), 0);
  EXPECT_EQ(ImageSize(), 6u);
  EXPECT_EQ(ReadU32BE(), 0x4D4F4455u);
  ImageRelease();
  EXPECT_EQ(ImageSize(), 0u);
  EXPECT_EQ(ImageFromFile(TempPath("no-such-file.mod").c_str()), QX_ERR_FILE_NOT_FOUND);
  // On Linux fopen can open a folder for reading, so a successful open alone doesn't prove that
  // there is a file to load.
  EXPECT_EQ(ImageFromFile(QX_TEST_TMP), QX_ERR_FILE_NOT_FOUND);  // a folder is not a module
}

struct NameCase {
  const char* field;
  uint32_t width;
  const char* expected;  // null: no name
};

TEST(DupName, TrimsTrailingBlanksAndReplacesControlBytes) {
  // The byte 0xE9 is treated like a control byte: dropped at the end, turned into a blank in the
  // middle. The literal with \x07 is split because the following b would otherwise be read as part
  // of the escape.
  const NameCase cases[] = {
      {"Word    \0\0\0\0\0\0\0\0\0\0\0\0", 20, "Word"},
      {"                    ", 20, nullptr},
      {"\0\0\0\0", 4, nullptr},
      {"a\x07"
       "b",
       3, "a b"},
      {"ab\xE9", 3, "ab"},
      {"a\xE9z", 3, "a z"},
      {"exactly-eight", 8, "exactly-"},
  };
  for (const NameCase& c : cases) {
    Owned name{DupName(c.field, c.width)};
    if (c.expected == nullptr) {
      EXPECT_EQ(name.text, nullptr) << c.field;
    } else {
      ASSERT_NE(name.text, nullptr) << c.field;
      EXPECT_STREQ(name.text, c.expected);
    }
  }
}

TEST(SongMessage, LinesLoseTrailingBlanksButKeepTheirFirstByte) {
  std::string image = "Hello";
  image.resize(32, ' ');
  image += std::string(32, ' ');
  image += "TAIL";
  ImageFromMemory(image.data(), static_cast<uint32_t>(image.size()));
  MODDATA module{};
  // A stale error is planted so that the check below shows a successful read resetting it to 0.
  SetMyLastError(7);
  // For kind 5 the count is in lines of 32 bytes, so 2 lines move the cursor by 64. The blank
  // second line keeps one blank before its line end.
  ASSERT_TRUE(ReadSongMessage(module, 2, 5));
  EXPECT_EQ(GetMyLastError(), 0);
  ASSERT_NE(module.message, nullptr);
  EXPECT_STREQ(module.message, "Hello\n \n");
  EXPECT_EQ(ImageTell(), 64);  // the cursor stands behind the message
  MemFree(module.message);
}

TEST(SongMessage, WidthsCountsAndTruncation) {
  struct Case {
    int kind;
    uint32_t count;
    std::string bytes;
    const char* expected;
  };
  // For kinds 2 and 11 the count is in bytes, split into lines of 40 and 36: 39 bytes of kind 11
  // give one full line and "yz ", which loses its blank. A null expected text marks the two cases
  // whose text is built in the loop.
  const Case cases[] = {
      {2, 0, "", ""},                                       // empty message, still allocated
      {2, 45, std::string(40, 'a') + "bc\0\0\0", nullptr},  // 40-byte lines; the short last line
      {11, 36 + 3, std::string(36, 'x') + "yz ", nullptr},
      {10, 5, "ab\0\0\0", "ab\n"},
      {5, 3, "short", "short\n"},  // count beyond the image: what is there
  };
  for (const Case& c : cases) {
    ImageFromMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    MODDATA module{};
    ASSERT_TRUE(ReadSongMessage(module, c.count, c.kind));
    ASSERT_NE(module.message, nullptr);
    std::string expected;
    if (c.expected != nullptr) {
      expected = c.expected;
    } else if (c.kind == 2) {
      expected = std::string(40, 'a') + "\nbc\n";
    } else {
      expected = std::string(36, 'x') + "\nyz\n";
    }
    EXPECT_EQ(module.message, expected) << "kind " << c.kind;
    MemFree(module.message);
  }
}

TEST(SongMessage, HugeCountsAreBoundedByTheImage) {
  std::string bytes(1000, 'm');
  ImageFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
  MODDATA module{};
  ASSERT_TRUE(ReadSongMessage(module, 0xFFFFFFFFu, 5));
  ASSERT_NE(module.message, nullptr);
  // In lines of 32, the 1000 bytes make 31 full lines and one of 8. With 32 line ends that is 1032
  // characters, below the bound.
  EXPECT_LT(std::strlen(module.message), 1100u);
  MemFree(module.message);
}

TEST(Memory, ArrayProductOverflowIsRefused) {
  // Half of SIZE_MAX times 4 is more than size_t can hold, so the product must be checked before
  // it is used as a size.
  EXPECT_EQ(MemAllocArray(SIZE_MAX / 2, 4), nullptr);
  void* p = MemAllocArray(10, 4);
  EXPECT_NE(p, nullptr);
  MemFree(p);
}

}  // namespace
