// The design compiler: from a source and its pictures to the design file's members and records.
#include "design/design_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "design/design_records.h"
#include "design/dwt.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Many tests change this text by replacing a fragment, so its wording and line breaks matter to
// them. Child has no Buttons, Options or Preview of its own: it takes Main's two buttons through
// Parent and shows what the compiler writes for the missing keys.
const char* const kTinySource = R"([Description]
Name = Tiny
Author = Tester
Filename = tiny
SchemeNames = Main, Child
[Objects]
Load = Back, back.bmp, 0, 0, 0, OO_USEMASK,
       Play, pics\play.bmp, 20, 0, 0, OO_YFRAMES
[Scheme_Main]
Preview = Back
Background = Back
Options = SO_GOONTOP
Size = 100, 40
Buttons = Play, 4, 5, 0, 0, PC_PLAY, UC_LBUTTONCLICK|UC_SAF01SEC, BT_PLOTBUTTON|BT_VIRTUAL,
          NULL, 0, 0, 100, 10, PC_MOVING, UC_LBUTTON, BT_ONLYPLACE
[Scheme_Child]
Parent = Main
Background = Back
Size = 100, 40
)";

// Keeps what the compiler reports, answers the overwrite question from a field and only notes the
// pauses, so no test really waits.
class RecordingView : public DesignCompilerView {
 public:
  void ShowStatus(const std::string& line) override { statuses.push_back(line); }
  // A later text replaces an earlier one for the same field, so after a run the map holds the last
  // value shown.
  void ShowField(CompilerField field, const std::string& text) override { fields[field] = text; }
  bool ConfirmOverwrite(const std::string& path) override {
    asked.push_back(path);
    return overwrite;
  }
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  // Cancelling is timed by the number of pauses so far: -1 never cancels, and 0 cancels as soon as
  // the first pause has been recorded.
  bool CancelRequested() override {
    return cancelAfterPauses >= 0 && int(pauses.size()) > cancelAfterPauses;
  }

  std::vector<std::string> statuses;
  std::map<CompilerField, std::string> fields;
  std::vector<std::string> asked;
  std::vector<int> pauses;
  bool overwrite = false;
  int cancelAfterPauses = -1;
};

// A folder with a source and its pictures (the compiler only copies picture bytes).
class CompilerTest : public ::testing::Test {
 protected:
  // Each test has a folder under its own name, emptied first because files left by an earlier run,
  // above all an old design file, would change the outcome.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = TempPath(std::string("compiler_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/pics");
    Picture("back.bmp", "BACK");
    Picture("pics/play.bmp", "PLAY");
  }

  void Picture(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the compiler opens the file.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Source(const std::string& text, const std::string& name = "design.qxd") {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  DesignCompileResult Compile(const std::string& text) {
    return CompileDesign(Source(text), view_);
  }
  // The default name comes from Filename = tiny in the source, with .des added, in the folder of
  // the source.
  std::string Output(const std::string& name = "tiny.des") const { return dir_ + "/" + name; }

  std::string dir_;
  RecordingView view_;
};

// Only the first match is replaced. Text that is not found is a test failure, as the unchanged
// source would then be compiled and the intended change never tried.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Design {
  std::string comment;
  std::vector<std::string> members;
  std::vector<DESOBJECT> objects;
  std::vector<DESBUTTON> records;
};

// Reads the file back through the archive functions. A member that is absent leaves its vector
// empty, so tests can also read designs whose compilation stopped early.
Design ReadDesign(const std::string& path) {
  Design d;
  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  EXPECT_NE(lib, nullptr) << path;
  if (lib == nullptr) return d;
  d.comment = dwtGetComment(lib);
  for (const DWTENTRY& e : lib->entries) d.members.push_back(dwtEntryName(e));
  std::vector<uint8_t> bytes;
  if (dwtReadMember(lib, "Objects.dat", bytes)) {
    // Whole records only: the division drops a partial one at the end, and the copy is sized by
    // the records rather than by the bytes.
    d.objects.resize(bytes.size() / sizeof(DESOBJECT));
    std::memcpy(d.objects.data(), bytes.data(), d.objects.size() * sizeof(DESOBJECT));
  }
  if (dwtReadMember(lib, "Buttons.dat", bytes)) {
    d.records.resize(bytes.size() / sizeof(DESBUTTON));
    std::memcpy(d.records.data(), bytes.data(), d.records.size() * sizeof(DESBUTTON));
  }
  dwtClose(lib);
  return d;
}

// The record that ends a scheme takes a button's place in Buttons.dat, so it is read by copying
// the bytes into the other type.
SCHEMEEND AsEnd(const DESBUTTON& record) {
  SCHEMEEND end;
  std::memcpy(&end, &record, sizeof(end));
  return end;
}

bool IsZero(const DESBUTTON& record) {
  static const DESBUTTON zero{};
  return std::memcmp(&record, &zero, sizeof(zero)) == 0;
}

TEST_F(CompilerTest, CompilesTheSourceIntoItsMembersAndRecords) {
  DesignCompileResult result = Compile(kTinySource);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.message, "Sucefully compiled...");
  EXPECT_EQ(result.outputPath, Output());
  EXPECT_EQ(result.objects, 2);
  // Inherited buttons count too: two in Main and the same two again in Child.
  EXPECT_EQ(result.buttons, 4);
  EXPECT_EQ(result.schemes, 2);
  EXPECT_EQ(view_.statuses, (std::vector<std::string>{
                                "Compiling ZelkoPlayer design source", "Creating DWT Library",
                                "Adding objects to Design file",
                                "Adding objects datas to Design file", "Allocating scheme datas",
                                "Compiling scheme", "Allocating scheme datas", "Compiling scheme",
                                "Adding buttons datas to Design file", "Sucefully compiled..."}));
  EXPECT_EQ(view_.fields[CompilerField::kName], "Tiny");
  EXPECT_EQ(view_.fields[CompilerField::kAuthor], "(c) Tester");
  EXPECT_EQ(view_.fields[CompilerField::kSchemes], "2");
  EXPECT_EQ(view_.fields[CompilerField::kTotalObjects], "2");
  // Main was shown before it, and the map keeps only the last text.
  EXPECT_EQ(view_.fields[CompilerField::kScheme], "Child");
  EXPECT_TRUE(view_.asked.empty());

  Design d = ReadDesign(Output());
  const std::string header =
      "ZelkoPlayer design file\r\nAuthor:Tester\r\nName:Tiny\r\nSchemes:Main,Child\r\n";
  // An ASSERT, because substr below throws when the comment is shorter than the header.
  ASSERT_EQ(d.comment.substr(0, header.size()), header);
  std::string notice = d.comment.substr(header.size());
  EXPECT_EQ(notice.find("\r\n"), notice.size() - 2) << "one line of format notice";
  // Pictures are stored under their bare file name, without the pics folder, in the order of Load
  // and ahead of the two data members.
  EXPECT_EQ(d.members,
            (std::vector<std::string>{"back.bmp", "play.bmp", "objects.dat", "buttons.dat"}));

  ASSERT_EQ(d.objects.size(), 2u);
  EXPECT_STREQ(d.objects[1].name, "play.bmp");
  EXPECT_EQ(d.objects[1].step, 20);
  EXPECT_EQ(d.objects[1].options, OO_YFRAMES);
  EXPECT_EQ(d.objects[0].options, OO_USEMASK);
  DESOBJECT expected{};
  std::strcpy(expected.name, "back.bmp");
  expected.options = OO_USEMASK;
  EXPECT_EQ(std::memcmp(&d.objects[0], &expected, sizeof(expected)), 0) << "other bytes zero";

  // Main: zero, Play, drag area, end; Child: zero, the parent's two, end.
  ASSERT_EQ(d.records.size(), 8u);
  EXPECT_TRUE(IsZero(d.records[0]));
  const DESBUTTON& play = d.records[1];
  // Names turn into indexes in the order of Load: Back is 0 and Play is 1.
  EXPECT_EQ(play.object, 1);
  EXPECT_EQ(play.x, 4);
  EXPECT_EQ(play.y, 5);
  EXPECT_EQ(play.command, PC_PLAY);
  EXPECT_EQ(play.flags, 0x90u);
  EXPECT_EQ(play.type, 0xC0000001u) << "BT_VIRTUAL is cleared";
  EXPECT_EQ(d.records[2].command, PC_MOVING);
  EXPECT_EQ(d.records[2].type, BT_ONLYPLACE);
  SCHEMEEND main = AsEnd(d.records[3]);
  EXPECT_EQ(main.marker, -1);
  EXPECT_EQ(main.background, 0);
  EXPECT_EQ(main.options, SO_GOONTOP);
  EXPECT_EQ(main.width, 100);
  EXPECT_EQ(main.height, 40);
  EXPECT_EQ(main.preview, 0);
  EXPECT_TRUE(IsZero(d.records[4]));
  EXPECT_EQ(std::memcmp(&d.records[5], &d.records[1], 64), 0);
  SCHEMEEND child = AsEnd(d.records[7]);
  EXPECT_EQ(child.options, 0u) << "no Options key";
  EXPECT_EQ(child.preview, -1) << "no Preview key";
}

TEST_F(CompilerTest, FailuresStopWithTheirMessage) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* message;
  };
  // Each row changes one place in the tiny source. As only the first match is replaced, rows aimed
  // at Child include a neighbouring line: Background = Back followed directly by Size occurs only
  // there, since in Main the Options line stands between them. One row expects success, because a
  // blank between two flags is accepted.
  const Case cases[] = {
      {"scheme without Background", "[Scheme_Child]\nParent = Main\nBackground = Back",
       "[Scheme_Child]\nParent = Main", "Inexisting line"},
      {"two objects with one name", "Play, pics", "Back, pics", "Duplicate definition"},
      {"object named like a constant", "Play, pics", "PC_PLAY, pics", "Duplicate definition"},
      {"minus sign", "Play, 4, 5", "Play, -4, 5", "Can't read number"},
      {"unknown symbol", "PC_MOVING", "PC_MOVE", "Can't read number"},
      {"blank instead of a bar is no error", "UC_LBUTTONCLICK|UC_SAF01SEC",
       "UC_LBUTTONCLICK UC_SAF01SEC", "Sucefully compiled..."},
      {"missing scheme section", "SchemeNames = Main, Child", "SchemeNames = Main, Other",
       "Unexisting section"},
      {"parent without a section", "Parent = Main", "Parent = Nobody", "Unexisting section"},
      {"empty parent", "Parent = Main", "Parent = ,", "Unexpecing free line"},
      {"a value left out takes the next line", "Parent = Main", "Parent =", "Unexisting section"},
      {"missing Description", "[Description]", "[Describe]", "Unexisting section"},
      {"empty name", "Name = Tiny", "Name = ,", "Unexpecing free line"},
      {"missing Filename", "Filename = tiny", "File = tiny", "Inexisting line"},
      {"scheme without Buttons", "Buttons = Play", "Button = Play", "Inexisting line"},
      {"button cut short", ", BT_ONLYPLACE\n", "\n", "Unexisting part"},
      {"Size without a height", "Background = Back\nSize = 100, 40",
       "Background = Back\nSize = 100", "Unexisting part"},
      {"picture name of 21 characters", "back.bmp, 0", "abcdefghijklmnopq.bmp, 0",
       "Long file name (max.20 char)"},
      {"empty picture path", "back.bmp, 0", ", 0", "Error openning source"},
      {"missing picture", "back.bmp, 0", "nothing.bmp, 0", "Error openning source"},
      {"two pictures of one file", "pics\\play.bmp", "back.bmp", "Duplicate DWT file found"},
      {"line end before the equals sign", "Author = Tester", "Author\n= Tester",
       "Unexpecing end of line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A design file left by the row before would raise the overwrite question, which the view
    // answers with no.
    fs::remove(Output());
    // A new view, so that the last status below belongs to this row.
    view_ = RecordingView();
    std::string source = *c.from ? Replace(kTinySource, c.from, c.to) : std::string(kTinySource);
    DesignCompileResult result = Compile(source);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(view_.statuses.back(), c.message);
    EXPECT_EQ(result.ok, std::string(c.message) == "Sucefully compiled...");
  }
}

TEST_F(CompilerTest, FailedCompilationLeavesAClosedDesignFile) {
  // The error lies in a button, and the pictures and object records are written before the schemes
  // are compiled, so the file already has three members.
  DesignCompileResult result = Compile(Replace(kTinySource, "Play, 4, 5", "Play, -4, 5"));
  ASSERT_FALSE(result.ok);
  EXPECT_TRUE(result.outputCreated);
  Design d = ReadDesign(Output());  // an archive again, without Buttons.dat
  EXPECT_EQ(d.members, (std::vector<std::string>{"back.bmp", "play.bmp", "objects.dat"}));
}

TEST_F(CompilerTest, MissingSourceIsReportedBeforeAnythingElse) {
  DesignCompileResult result = CompileDesign(dir_ + "/none.qxd", view_);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.outputCreated);
  EXPECT_EQ(view_.statuses, std::vector<std::string>{"Error openning source"});
}

// Base mixes virtual and fixed buttons, with PC_PLAY and PC_STOP twice each, so a replacement by
// command has to pick the right ones.
TEST_F(CompilerTest, ChildReplacesVirtualParentButtonsByCommand) {
  const std::string source = R"([Description]
Name = Family
Author = Tester
Filename = tiny
SchemeNames = Base, Child
[Objects]
Load = Back, back.bmp, 0, 0, 0, 0
[Scheme_Base]
Background = Back
Size = 10, 10
Buttons = Back, 1, 0, 0, 0, PC_PLAY, 0, BT_PLOTBUTTON|BT_VIRTUAL,
          Back, 2, 0, 0, 0, PC_STOP, 0, BT_PLOTBUTTON,
          Back, 3, 0, 0, 0, PC_PLAY, 0, BT_PLOTBUTTON|BT_VIRTUAL,
          Back, 4, 0, 0, 0, PC_STOP, 0, BT_PLOTBUTTON|BT_VIRTUAL,
          Back, 5, 0, 0, 0, PC_EXIT, 0, BT_PLOTBUTTON|BT_VIRTUAL
[Scheme_Child]
Background = Back
Size = 10, 10
Parent = Base
Buttons = Back, 11, 0, 0, 0, PC_PLAY, 0, BT_PLOTBUTTON,
          Back, 12, 0, 0, 0, PC_STOP, 0, BT_PLOTBUTTON|BT_VIRTUAL,
          Back, 13, 0, 0, 0, PC_EXIT, 0, BT_PLOTBUTTON|BT_KEEPPARENT
)";
  DesignCompileResult result = Compile(source);
  ASSERT_TRUE(result.ok) << result.message;
  Design d = ReadDesign(Output());
  std::vector<int> childXs;
  std::vector<int> commands;
  // Base takes records 0 to 6: the zero record, five buttons and the end. Record 7 is Child's zero
  // record, so its buttons begin at 8, and the last record is its end.
  for (size_t i = 8; i + 1 < d.records.size(); ++i) {
    childXs.push_back(d.records[i].x);
    commands.push_back(d.records[i].command);
    EXPECT_EQ(d.records[i].type, BT_PLOTBUTTON) << "source-only bits cleared";
  }
  // Entry 11 replaces both virtual PLAY buttons and is appended; entry 12 (itself virtual)
  // replaces the one virtual STOP button once; entry 13 keeps the parent's EXIT beside it.
  EXPECT_EQ(childXs, (std::vector<int>{11, 2, 11, 12, 5, 11, 12, 13}));
  EXPECT_EQ(commands, (std::vector<int>{PC_PLAY, PC_STOP, PC_PLAY, PC_STOP, PC_EXIT, PC_PLAY,
                                        PC_STOP, PC_EXIT}));
  EXPECT_EQ(AsEnd(d.records.back()).marker, -1);
  // Five in Base, then in Child the five places taken from it and three of its own.
  EXPECT_EQ(result.buttons, 5 + 5 + 3);
}

TEST_F(CompilerTest, ExistingDesignFileIsReplacedOnlyAfterYes) {
  std::ofstream(Output(), std::ios::binary) << "old";
  DesignCompileResult result = Compile(kTinySource);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Couldn't create file");
  EXPECT_FALSE(result.outputCreated);
  EXPECT_EQ(view_.asked, std::vector<std::string>{Output()});
  EXPECT_EQ(ReadWholeFile(Output()).size(), 3u);

  view_ = RecordingView();
  // Set after the new view is assigned, which puts the answer back to no.
  view_.overwrite = true;
  result = Compile(kTinySource);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(ReadDesign(Output()).members.size(), 4u);
}

TEST_F(CompilerTest, OutputNameAndPicturesAreTakenFromTheSourceFolder) {
  fs::create_directories(dir_ + "/out");
  // The source text holds one backslash, taken as a folder separator just as in the picture path.
  std::string source = Replace(kTinySource, "Filename = tiny", "Filename = out\\named");
  // Remembered to show that the compiler leaves the working folder as it was.
  std::string cwd = fs::current_path();
  DesignCompileResult result = CompileDesign(Source(source), view_);
  EXPECT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.outputPath, dir_ + "/out/named.des");
  EXPECT_TRUE(fs::exists(dir_ + "/out/named.des"));
  EXPECT_EQ(fs::current_path().string(), cwd);
}

TEST_F(CompilerTest, CancelClosesTheDesignFile) {
  // The first pause comes after the first object, so the compiler sees the request with just one
  // picture stored.
  view_.cancelAfterPauses = 0;
  DesignCompileResult result = Compile(kTinySource);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Compilation cancelled");
  EXPECT_EQ(ReadDesign(Output()).members.size(), 1u) << "closed after the first picture";
}

TEST_F(CompilerTest, ProgressPausesAreLeftToTheView) {
  ASSERT_TRUE(Compile(kTinySource).ok);
  // 50 per object, 250 after the objects, 500 per scheme, 50 per button, 500 before Buttons.dat
  EXPECT_EQ(view_.pauses, (std::vector<int>{50, 50, 250, 500, 50, 50, 500, 50, 50, 500}));
}

TEST_F(CompilerTest, LimitsAreEnforced) {
  std::string manyObjects = "Load = ";
  // Numbers 0 to 256 make 257 objects, one beyond the limit. The comma at each line end carries
  // the list on to the next line.
  for (int i = 0; i < 257; ++i) {
    std::string number = std::to_string(i);
    std::string name = std::string(1, 'p').append(number).append(".bmp");
    Picture(name, "x");
    manyObjects.append("O").append(number).append(", ").append(name).append(", 0, 0, 0, 0,\n");
  }
  DesignCompileResult result =
      Compile(Replace(kTinySource,
                      "Load = Back, back.bmp, 0, 0, 0, OO_USEMASK,\n       Play, "
                      "pics\\play.bmp, 20, 0, 0, OO_YFRAMES\n",
                      manyObjects));
  EXPECT_EQ(result.message, "Too many objects (max.256)");

  // Each further run needs the output gone, or the overwrite question could end it first.
  fs::remove(Output());
  std::string manyButtons = "Buttons = ";
  // With Main's own two buttons this makes 256, and the zero and end records bring the scheme to
  // 258, beyond a limit that counts records and not buttons.
  for (int i = 0; i < 254; ++i) manyButtons += "Play, 0, 0, 0, 0, PC_PLAY, 0, BT_PLOTBUTTON,\n";
  result = Compile(Replace(kTinySource, "Buttons = ", manyButtons));
  EXPECT_EQ(result.message, "Too many buttons (max.256 records)");

  fs::remove(Output());
  result = Compile(Replace(kTinySource, "Author = Tester", "Author = " + std::string(255, 'a')));
  EXPECT_TRUE(result.ok) << "255 characters are allowed";
  fs::remove(Output());
  result = Compile(Replace(kTinySource, "Author = Tester", "Author = " + std::string(256, 'a')));
  EXPECT_EQ(result.message.substr(0, 26), "Text too long (max.255 cha");

  fs::remove(Output());
  std::string longNames = "SchemeNames = Main, Child";
  // Each name of 250 characters passes the limit for one text; together they add more than 2000
  // characters to the comment.
  for (int i = 0; i < 8; ++i) longNames += ", " + std::string(250, 'S');
  result = Compile(Replace(kTinySource, "SchemeNames = Main, Child", longNames));
  EXPECT_EQ(result.message, "DWT comment to long");
  EXPECT_FALSE(result.outputCreated) << "checked before the file is made";
}

TEST_F(CompilerTest, SchemeNamesBeyondTheSixteenthAreIgnored) {
  // This list has 17 names. S16 gets no section, which would stop the compiler if the name were
  // not ignored.
  std::string source = Replace(kTinySource, "SchemeNames = Main, Child",
                               "SchemeNames = Main, Child, S2, S3, S4, S5, S6, S7, S8, S9, S10, "
                               "S11, S12, S13, S14, S15, S16");
  for (int i = 2; i <= 15; ++i)
    source += "[Scheme_S" + std::to_string(i) + "]\nBackground = 0\nSize = 1, 1\nParent = Main\n";
  DesignCompileResult result = Compile(source);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.schemes, 16);
  // S15 ends the line, so the seventeenth name is not in the comment either.
  EXPECT_NE(ReadDesign(Output()).comment.find(",S15\r\n"), std::string::npos);
}

}  // namespace
