// The design archive: byte-exact layout, member names, comments and the error codes.
#include "design/dwt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A plain literal ends at its first zero byte, so callers with zeros inside pass a std::string of
// explicit length.
Bytes B(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A fresh path in the scratch folder, with nothing there yet.
std::string FreshPath(const std::string& name) {
  std::string path = TempPath("dwt_" + name);
  std::filesystem::remove(path);
  return path;
}

// An archive made with dwtCreate and opened for writing.
DWTLIB* NewArchive(const std::string& path) {
  // These are EXPECT checks because ASSERT needs a void function. A failed open is therefore
  // recorded, but the null handle still reaches the caller. The path must not exist yet, which is
  // why callers get it from FreshPath.
  EXPECT_TRUE(dwtCreate(path.c_str()));
  DWTLIB* lib = dwtOpen(path.c_str(), kDwtModeWrite);
  EXPECT_NE(lib, nullptr);
  return lib;
}

// Takes the whole fixed-size field, so the zero units behind a short name can be checked too.
std::vector<uint16_t> NameUnits(const DWTENTRY& e) {
  return {e.name, e.name + kDwtNameUnits};
}

TEST(DwtLayout, NewArchiveClosedWithoutAddsIsNineBytes) {
  std::string path = FreshPath("empty.des");
  ASSERT_TRUE(dwtCreate(path.c_str()));
  // An empty comment is just its terminator and a checksum of 0, followed by a four-byte directory
  // size of 0 and the three magic letters: 2 + 4 + 3 = 9.
  EXPECT_EQ(ReadWholeFile(path), (Bytes{0, 0, 0, 0, 0, 0, 'V', 'e', 'k'}));
  DWTLIB* lib = dwtOpen(path.c_str(), kDwtModeWrite);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->headerSize, 2u);
  EXPECT_EQ(lib->count(), 0u);
  EXPECT_TRUE(dwtClose(lib));
  EXPECT_EQ(dwtGetLastError(), DWT_OK);
  EXPECT_EQ(ReadWholeFile(path), (Bytes{0, 0, 0, 0, 0, 0, 'V', 'e', 'k'}));
}

TEST(DwtLayout, CommentAbcGivesChecksum26AndHeaderSize5) {
  std::string path = FreshPath("abc.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtSetComment(lib, "abc"));
  EXPECT_EQ(lib->headerSize, 5u);
  ASSERT_TRUE(dwtClose(lib));
  // The checksum is the low byte of the character sum: 0x61 + 0x62 + 0x63 = 0x126, stored as 0x26.
  // Three characters, the terminator and the checksum make the header size of 5.
  EXPECT_EQ(ReadWholeFile(path), (Bytes{'a', 'b', 'c', 0, 0x26, 0, 0, 0, 0, 'V', 'e', 'k'}));
  lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->headerSize, 5u);
  EXPECT_EQ(dwtGetComment(lib), "abc");
  dwtClose(lib);
}

TEST(DwtLayout, MembersFollowTheHeaderAndTheDirectoryEndsTheFile) {
  std::string path = FreshPath("two.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtSetComment(lib, "C"));
  ASSERT_TRUE(dwtAddData(lib, "One.bmp", "12345", 5));
  ASSERT_TRUE(dwtAddData(lib, "two", "xy", 2));
  ASSERT_TRUE(dwtClose(lib));

  Bytes file = ReadWholeFile(path);
  // Header 3, member data 5 + 2, two directory entries of 64 bytes each, trailer 7.
  ASSERT_EQ(file.size(), 3u + 7 + 128 + 7);
  // The second C is the checksum: with a single character, the sum is the character itself (0x43).
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 10), B(std::string("C\0C12345xy", 10)));
  DWTENTRY first;
  std::memcpy(&first, file.data() + 10, 64);
  EXPECT_EQ(dwtEntryName(first), "one.bmp");
  EXPECT_EQ(first.offset, 3u);
  EXPECT_EQ(first.size, 5u);
  EXPECT_EQ(NameUnits(first)[7], 0);  // zero-filled behind the name
  // An entry holds 40 bytes of name, then offset and size of four bytes each. The 16 bytes from 48
  // on must be zero.
  const uint8_t* rest = file.data() + 10 + 48;
  EXPECT_TRUE(std::all_of(rest, rest + 16, [](uint8_t b) { return b == 0; }));
  DWTENTRY second;
  std::memcpy(&second, file.data() + 74, 64);
  // The second member starts right behind the first: 3 + 5 = 8.
  EXPECT_EQ(second.offset, 8u);
  EXPECT_EQ(Bytes(file.end() - 7, file.end()), (Bytes{128, 0, 0, 0, 'V', 'e', 'k'}));
}

TEST(DwtLayout, EmptyMemberSharesItsOffsetWithTheNext) {
  std::string path = FreshPath("zero.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtAddData(lib, "empty", nullptr, 0));
  ASSERT_TRUE(dwtAddData(lib, "next", "n", 1));
  EXPECT_EQ(lib->entries[0].offset, lib->entries[1].offset);
  EXPECT_EQ(lib->entries[0].size, 0u);
  ASSERT_TRUE(dwtClose(lib));
  lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(dwtGetSize(lib, "empty"), 0u);
  // A size of 0 is also what a missing member gives, so only the error code tells the two apart.
  EXPECT_EQ(dwtGetLastError(), DWT_OK);
  // Filled beforehand to show that reading an empty member clears what the vector held.
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_TRUE(dwtReadMember(lib, "empty", bytes));
  EXPECT_TRUE(bytes.empty());
  dwtClose(lib);
}

TEST(DwtNames, LengthCaseAndFolderRules) {
  struct Case {
    const char* given;
    bool accepted;
    const char* stored;
  };
  const Case cases[] = {
      {"abcdefghijklmnopqrst", true, "abcdefghijklmnopqrst"},  // 20: no terminator
      {"abcdefghijklmnopqrstu", false, ""},                    // 21: code 6
      {"pics/Sub/Knob.BMP", true, "knob.bmp"},                 // folders dropped, lowered
      {"old\\style\\Play.bmp", true, "play.bmp"},
      {"Ünïcode.bmp", true, "Ünïcode.bmp"},  // only A to Z are lowered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::string path = FreshPath("names.des");
    DWTLIB* lib = NewArchive(path);
    EXPECT_EQ(dwtAddData(lib, c.given, "d", 1), c.accepted);
    EXPECT_EQ(dwtGetLastError(), c.accepted ? DWT_OK : DWT_LONG_NAME);
    if (c.accepted) {
      ASSERT_EQ(lib->count(), 1u);
      EXPECT_EQ(dwtEntryName(lib->entries[0]), c.stored);
      // The lookup takes the name as given, with folders and capitals, so it must reduce names the
      // same way as the add does.
      EXPECT_EQ(dwtGetSize(lib, c.given), 1u);
    } else {
      EXPECT_EQ(lib->count(), 0u);
      EXPECT_EQ(dwtGetSize(lib, c.given), 0u);
      // An overlong name is reported as such by the lookup as well, not as a member that was not
      // found.
      EXPECT_EQ(dwtGetLastError(), DWT_LONG_NAME);
    }
    dwtClose(lib);
  }
}

TEST(DwtNames, TwentyUnitNameIsStoredWithoutTerminator) {
  std::string path = FreshPath("twenty.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtAddData(lib, "ABCDEFGHIJKLMNOPQRST", "d", 1));
  std::vector<uint16_t> units = NameUnits(lib->entries[0]);
  EXPECT_EQ(units.front(), 'a');
  // The last of the 20 units is a letter, so code reading the name must stop at the field's length
  // and not search for a zero.
  EXPECT_EQ(units.back(), 't');
  dwtClose(lib);
}

TEST(DwtNames, NamesDifferingOnlyInCaseAreOneMember) {
  std::string path = FreshPath("dup.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtAddData(lib, "Back.bmp", "1", 1));
  EXPECT_FALSE(dwtAddData(lib, "bACK.BMP", "22", 2));
  EXPECT_EQ(dwtGetLastError(), DWT_DUPLICATE);
  EXPECT_EQ(lib->count(), 1u);  // the archive is left as it was
  // The source gets its own folder because its file name becomes the member name. Without the
  // folder, BACK.BMP reduces to back.bmp and collides with the member already stored.
  std::filesystem::create_directories(TempPath("dwt_case"));
  std::string source = TempPath("dwt_case/BACK.BMP");
  WriteFile(source, B("333"));
  EXPECT_FALSE(dwtAddFile(lib, source.c_str()));
  EXPECT_EQ(dwtGetLastError(), DWT_DUPLICATE);
  EXPECT_EQ(lib->count(), 1u);
  dwtClose(lib);
}

TEST(DwtOpen, RefusesWhatIsNotAnArchive) {
  struct Case {
    const char* what;
    Bytes file;
    uint32_t code;
  };
  // Each file breaks one rule. The checksum 0x27 is one above the right value for "abc", three
  // bytes cannot hold the seven-byte trailer, and a directory of 64 bytes does not fit into the
  // two bytes before the trailer.
  const Case cases[] = {
      {"bad magic", {0, 0, 0, 0, 0, 0, 'V', 'e', 'x'}, DWT_NOT_A_LIBRARY},
      {"bad checksum", {'a', 'b', 'c', 0, 0x27, 0, 0, 0, 0, 'V', 'e', 'k'}, DWT_NOT_A_LIBRARY},
      {"too short for a trailer", {'V', 'e', 'k'}, DWT_NOT_A_LIBRARY},
      {"directory beyond the file", {0, 0, 64, 0, 0, 0, 'V', 'e', 'k'}, DWT_NOT_A_LIBRARY},
      {"no checksum byte", {'a', 0}, DWT_NOT_A_LIBRARY},
      {"empty file", {}, DWT_NOT_A_LIBRARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = FreshPath("bad.des");
    WriteFile(path, c.file);
    EXPECT_EQ(dwtOpen(path.c_str(), 0), nullptr);
    EXPECT_EQ(dwtGetLastError(), c.code);
  }
  EXPECT_EQ(dwtOpen(FreshPath("missing.des").c_str(), 0), nullptr);
  EXPECT_EQ(dwtGetLastError(), DWT_FILE_NOT_FOUND);
  // A null path also gives a null handle but resets the code to DWT_OK, so callers cannot rely on
  // the code alone to notice that nothing was opened.
  EXPECT_EQ(dwtOpen(nullptr, 0), nullptr);
  EXPECT_EQ(dwtGetLastError(), DWT_OK);
}

TEST(DwtOpen, HeaderWithoutTerminatorInTheFirst8192BytesIsRefused) {
  std::string path = FreshPath("long_header.des");
  // The first zero byte is at position 9000, in the trailer. The trailer itself is well formed
  // with an empty directory, so the refusal comes from the header.
  Bytes file(9000, 'x');
  Bytes trailer{0, 0, 0, 0, 'V', 'e', 'k'};
  file.insert(file.end(), trailer.begin(), trailer.end());
  WriteFile(path, file);
  EXPECT_EQ(dwtOpen(path.c_str(), 0), nullptr);
  EXPECT_EQ(dwtGetLastError(), DWT_NOT_A_LIBRARY);
}

TEST(DwtOpen, DirectorySizeIsRoundedDownToWholeEntries) {
  // header 00 00 | "DATA" | entry | 6 stray bytes | D = 70 | "Vek"
  Bytes file{0, 0, 'D', 'A', 'T', 'A'};
  Bytes entry(64, 0);
  const char name[] = "data";
  // Names are stored as two-byte units, low byte first, so each ASCII letter goes to an even
  // position and the byte after it stays zero.
  for (int i = 0; i < 4; ++i) entry[2 * i] = static_cast<uint8_t>(name[i]);
  // Offset 2 and size 4 point at "DATA", directly behind the two header bytes.
  entry[40] = 2;
  entry[44] = 4;
  file.insert(file.end(), entry.begin(), entry.end());
  // The directory start is counted back with the full 70 bytes: 83 - 7 - 70 = 6, where the entry
  // begins. Only the number of entries is rounded down, 70 / 64 = 1. Counting back 64 bytes
  // instead would start at 12, inside the entry.
  file.insert(file.end(), 6, 0xEE);
  Bytes trailer{70, 0, 0, 0, 'V', 'e', 'k'};
  file.insert(file.end(), trailer.begin(), trailer.end());
  std::string path = FreshPath("d70.des");
  WriteFile(path, file);

  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->count(), 1u);
  Bytes data;
  ASSERT_TRUE(dwtReadMember(lib, "DATA", data));
  EXPECT_EQ(data, B("DATA"));
  dwtClose(lib);
}

TEST(DwtOpen, ReadersShareTheArchiveAndAWriterHasItAlone) {
  std::string path = FreshPath("exclusive.des");
  ASSERT_TRUE(dwtCreate(path.c_str()));
  DWTLIB* first = dwtOpen(path.c_str(), 0);
  ASSERT_NE(first, nullptr);
  DWTLIB* second = dwtOpen(path.c_str(), 0);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(dwtOpen(path.c_str(), kDwtModeWrite), nullptr);
  // An archive in use gives the same code as a missing file, so this code does not prove that the
  // path is absent.
  EXPECT_EQ(dwtGetLastError(), DWT_FILE_NOT_FOUND);
  // Both readers have to be closed before the writer can open the archive.
  dwtClose(second);
  dwtClose(first);
  DWTLIB* writer = dwtOpen(path.c_str(), kDwtModeWrite);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(dwtOpen(path.c_str(), 0), nullptr);
  EXPECT_EQ(dwtGetLastError(), DWT_FILE_NOT_FOUND);
  dwtClose(writer);
}

TEST(DwtComment, GrowthAfterMembersIsCutWithCode10AndShrinkIsPaddedWithFF) {
  std::string path = FreshPath("comment.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtSetComment(lib, "abc"));
  ASSERT_TRUE(dwtAddData(lib, "m", "MEMBER", 6));

  // The member data begins at offset 5, which leaves room for three characters. The call returns
  // false, yet it still stores the cut text.
  EXPECT_FALSE(dwtSetComment(lib, "abcdef"));
  EXPECT_EQ(dwtGetLastError(), DWT_COMMENT_TOO_LONG);
  EXPECT_EQ(lib->headerSize, 5u);
  // Read before dwtClose: the header is already in the file, and the member bytes behind it are
  // untouched.
  Bytes file = ReadWholeFile(path);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 11), B(std::string("abc\0\x26MEMBER", 11)));

  EXPECT_TRUE(dwtSetComment(lib, "x"));
  EXPECT_EQ(dwtGetLastError(), DWT_OK);
  // The header keeps its size, since shrinking it would move the data away from the offset stored
  // for the member.
  EXPECT_EQ(lib->headerSize, 5u);
  ASSERT_TRUE(dwtClose(lib));
  file = ReadWholeFile(path);
  // 0x78 + 0xFF + 0xFF = 0x276
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), (Bytes{'x', 0xFF, 0xFF, 0, 0x76}));

  lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(dwtGetComment(lib), "x\xFF\xFF");  // the padding belongs to the comment
  Bytes member;
  ASSERT_TRUE(dwtReadMember(lib, "M", member));
  EXPECT_EQ(member, B("MEMBER"));
  dwtClose(lib);
}

TEST(DwtComment, ShorterCommentOnAnEmptyArchiveLeavesNoStaleTrailer) {
  std::string path = FreshPath("shrink.des");
  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtSetComment(lib, "a much longer comment"));
  ASSERT_TRUE(dwtClose(lib));
  lib = dwtOpen(path.c_str(), kDwtModeWrite);
  ASSERT_NE(lib, nullptr);
  ASSERT_TRUE(dwtSetComment(lib, "ab"));  // no members: any length, no padding
  ASSERT_TRUE(dwtClose(lib));
  // The checksum is 0x61 + 0x62 = 0xC3. The file must also get shorter, from 30 bytes to 11: the
  // trailer is found from the end of the file, so leftover bytes there would be taken for it.
  EXPECT_EQ(ReadWholeFile(path), (Bytes{'a', 'b', 0, 0xC3, 0, 0, 0, 0, 'V', 'e', 'k'}));
  lib = dwtOpen(path.c_str(), 0);
  EXPECT_NE(lib, nullptr);
  dwtClose(lib);
}

TEST(DwtComment, CommentThatCouldNotBeCheckedOnOpenIsCut) {
  std::string path = FreshPath("huge_comment.des");
  DWTLIB* lib = NewArchive(path);
  std::string text(9000, 'c');
  // False here means cut, not rejected: the shortened comment is stored and the archive stays
  // usable.
  EXPECT_FALSE(dwtSetComment(lib, text.c_str()));
  EXPECT_EQ(dwtGetLastError(), DWT_COMMENT_TOO_LONG);
  ASSERT_TRUE(dwtClose(lib));
  lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  // Opening looks for the terminator within the first 8192 bytes. Leaving room for the terminator
  // and the checksum gives 8190 characters.
  EXPECT_EQ(dwtGetComment(lib).size(), 8190u);
  dwtClose(lib);
}

TEST(DwtMembers, FilesAndDataReadBackAfterReopening) {
  std::string path = FreshPath("roundtrip.des");
  std::string source = TempPath("dwt_Picture.BMP");
  Bytes big(200000);
  // i * 7 alone repeats every 256 bytes; adding i / 256 makes each block differ from its
  // neighbour.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 256);
  WriteFile(source, big);  // more than one 64 KiB copy chunk

  DWTLIB* lib = NewArchive(path);
  ASSERT_TRUE(dwtSetComment(lib, "round trip"));
  ASSERT_TRUE(dwtAddData(lib, "Objects.dat", "0123456789", 10));
  ASSERT_TRUE(dwtAddFile(lib, source.c_str()));
  ASSERT_TRUE(dwtClose(lib));

  lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->count(), 2u);
  EXPECT_EQ(dwtEntryName(lib->entries[1]), "dwt_picture.bmp");
  EXPECT_EQ(dwtGetSize(lib, "DWT_PICTURE.bmp"), big.size());
  // dwtRead is given no buffer length, so the caller must provide room for the whole member first.
  // dwtReadMember below sizes its vector itself.
  Bytes read(big.size());
  ASSERT_TRUE(dwtRead(lib, "dwt_picture.bmp", read.data()));
  EXPECT_EQ(read, big);
  Bytes objects;
  ASSERT_TRUE(dwtReadMember(lib, "objects.dat", objects));
  EXPECT_EQ(objects, B("0123456789"));

  EXPECT_EQ(dwtGetSize(lib, "missing"), 0u);
  EXPECT_EQ(dwtGetLastError(), DWT_MEMBER_NOT_FOUND);
  EXPECT_FALSE(dwtRead(lib, "missing", read.data()));
  EXPECT_EQ(dwtGetLastError(), DWT_MEMBER_NOT_FOUND);
  // The name has 21 characters, one over the limit, so the code is about its length and not about
  // a missing member.
  EXPECT_FALSE(dwtRead(lib, "a_name_of_twenty_one!", read.data()));
  EXPECT_EQ(dwtGetLastError(), DWT_LONG_NAME);
  EXPECT_TRUE(dwtClose(lib));
}

TEST(DwtMembers, MemberReachingPastTheFileIsCode8) {
  // header 00 00 | "abcdef" | entry "m" claiming 1000 bytes at offset 2 | D = 64 | "Vek"
  Bytes file{0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
  Bytes entry(64, 0);
  entry[0] = 'm';
  entry[40] = 2;
  // The size is stored low byte first: 0x03E8 = 1000.
  entry[44] = 0xE8;
  entry[45] = 0x03;
  file.insert(file.end(), entry.begin(), entry.end());
  Bytes trailer{64, 0, 0, 0, 'V', 'e', 'k'};
  file.insert(file.end(), trailer.begin(), trailer.end());
  std::string path = FreshPath("short.des");
  WriteFile(path, file);

  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  // Opening does not compare member ranges with the file, and the size is reported as the entry
  // claims it. Only the read notices that 2 + 1000 lies past the end of a 79-byte file.
  EXPECT_EQ(dwtGetSize(lib, "m"), 1000u);
  Bytes read;
  EXPECT_FALSE(dwtReadMember(lib, "m", read));
  EXPECT_EQ(dwtGetLastError(), DWT_SOURCE_READ_ERROR);
  dwtClose(lib);
}

TEST(DwtMembers, MissingSourceLeavesAnEmptyEntry) {
  std::string path = FreshPath("nosource.des");
  DWTLIB* lib = NewArchive(path);
  EXPECT_FALSE(dwtAddFile(lib, TempPath("dwt_no_such.bmp").c_str()));
  EXPECT_EQ(dwtGetLastError(), DWT_SOURCE_OPEN_ERROR);
  // Unlike a duplicate or an overlong name, a source that cannot be opened still leaves its entry
  // behind. After a false result the count may therefore have grown.
  ASSERT_EQ(lib->count(), 1u);
  EXPECT_EQ(lib->entries[0].size, 0u);
  dwtClose(lib);
}

TEST(DwtErrors, OperationsRefusedByState) {
  std::string path = FreshPath("readonly.des");
  ASSERT_TRUE(dwtCreate(path.c_str()));
  // Creating never overwrites, so a path has to be cleared before it is used again.
  EXPECT_FALSE(dwtCreate(path.c_str()));  // exists already
  EXPECT_EQ(dwtGetLastError(), DWT_CANT_CREATE);

  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_FALSE(dwtSetComment(lib, "x"));
  EXPECT_EQ(dwtGetLastError(), DWT_NOT_WRITABLE);
  EXPECT_FALSE(dwtAddData(lib, "m", "x", 1));
  EXPECT_EQ(dwtGetLastError(), DWT_NOT_WRITABLE);
  // The source exists and is readable here, so the refusal is due to the read-only handle alone.
  EXPECT_FALSE(dwtAddFile(lib, path.c_str()));
  EXPECT_EQ(dwtGetLastError(), DWT_NOT_WRITABLE);
  EXPECT_TRUE(dwtClose(lib));
  EXPECT_EQ(ReadWholeFile(path).size(), 9u);  // a read-only close writes nothing

  EXPECT_FALSE(dwtAddFile(nullptr, path.c_str()));
  EXPECT_EQ(dwtGetLastError(), DWT_NOT_A_LIBRARY);
  EXPECT_FALSE(dwtSetComment(nullptr, "x"));
  EXPECT_EQ(dwtGetLastError(), DWT_NOT_A_LIBRARY);
  // A leftover code is set on purpose: finding DWT_OK afterwards shows that closing a null handle
  // succeeds and also resets the code.
  dwtSetLastError(DWT_DUPLICATE);
  EXPECT_TRUE(dwtClose(nullptr));
  EXPECT_EQ(dwtGetLastError(), DWT_OK);
}

TEST(DwtErrors, MessagesOfTheCodes) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  // The texts are compared letter for letter, spelling included. Codes without a message must give
  // an empty string, since EXPECT_STREQ does not accept a null pointer as equal to one.
  const Case cases[] = {
      {0, "Sucess"},
      {4, "Not a DWT library"},
      {6, "Long file name (max.20 char)"},
      {10, "DWT comment to long"},
      {11, "Duplicate DWT file found"},
      {12, ""},
      {99, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(dwtErrorMessage(c.code), c.text) << c.code;
}

TEST(DwtErrors, EachThreadKeepsItsOwnCode) {
  std::string path = FreshPath("thread.des");
  EXPECT_EQ(dwtOpen(path.c_str(), 0), nullptr);
  ASSERT_EQ(dwtGetLastError(), DWT_FILE_NOT_FOUND);
  // 99 is none of the expected codes, so a value the thread never wrote would fail the checks
  // below.
  uint32_t seenByOther = 99;
  uint32_t afterOther = 99;
  std::thread other([&] {
    seenByOther = dwtGetLastError();
    dwtSetLastError(DWT_DUPLICATE);
    afterOther = dwtGetLastError();
  });
  // The join has to come before the checks, because the thread writes to these local variables.
  other.join();
  // The new thread starts with DWT_OK although this one already holds an error, and what it sets
  // later does not change the code here.
  EXPECT_EQ(seenByOther, DWT_OK);
  EXPECT_EQ(afterOther, DWT_DUPLICATE);
  EXPECT_EQ(dwtGetLastError(), DWT_FILE_NOT_FOUND);
}

}  // namespace
