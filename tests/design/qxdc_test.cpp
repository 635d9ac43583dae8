// qxdc on the command line: compiling the default design's source, listing a design file,
// replacing an existing design only when forced, and its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// status is -1 when the pipe couldn't be opened or when the command ended without a normal exit.
// That matches none of the statuses the tests expect, so both cases show up as failures.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// A file that can't be opened reads as an empty string. Two absent files would therefore compare
// equal, which is why the first test asserts that the design exists before comparing contents.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs qxdc with its standard input not a terminal.
ToolRun Qxdc(const std::string& args) {
  // The test's name and this counter together give each call its own error file, so a test that
  // runs the tool several times never reads the messages of an earlier run.
  static int runs = 0;
  std::string errPath = TempPath(std::string("qxdc_stderr_") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 std::to_string(++runs));
  // Only the tool's path and the error file are quoted here. args goes to the shell as it is, so
  // callers put single quotes around their own paths.
  std::string command =
      std::string("'") + QXDC_PATH + "' " + args + " </dev/null 2>'" + errPath + "'";
  ToolRun run{-1, {}, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  // Standard output is drained to its end before pclose, so the tool can't block on a full pipe.
  // Standard error goes to a file and needs no second reader.
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
  // pclose waits for the command to end, so the error file is complete when it is read below. It
  // returns a wait status, from which the exit code must be extracted.
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = Slurp(errPath);
  return run;
}

// A fresh copy of the default design's source folder.
std::string CopyOfDefaultSource(const std::string& name) {
  std::string dir = TempPath(name);
  // A zelko.des left by an earlier run would make a compilation without --force fail, so the
  // folder starts empty.
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(ZELKO_DESIGN_SOURCE_DIR)) {
    // A compiled design lying in the source folder is left out for the same reason.
    if (entry.path().extension() == ".des") continue;
    fs::copy(entry.path(), dir + "/" + entry.path().filename().string());
  }
  return dir;
}

TEST(Qxdc, CompilesTheDefaultDesignAndListsItsMembers) {
  std::string dir = CopyOfDefaultSource("qxdc_default");
  ToolRun compile = Qxdc("'" + dir + "/zelko.qxd'");
  ASSERT_EQ(compile.status, 0) << compile.out << compile.err;
  EXPECT_NE(compile.out.find("Compiling ZelkoPlayer design source\n"), std::string::npos);
  EXPECT_NE(compile.out.find("Scheme: Ivory\n"), std::string::npos);
  EXPECT_NE(compile.out.find("Sucefully compiled...\n"), std::string::npos);
  ASSERT_TRUE(fs::exists(dir + "/zelko.des"));
  EXPECT_EQ(Slurp(dir + "/zelko.des"), Slurp(ZELKO_DEFAULT_DESIGN))
      << "the build's design is this source compiled";

  ToolRun list = Qxdc("list '" + dir + "/zelko.des'");
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* line :
       {"ZelkoPlayer design file\n", "Name:Zelko\n", "Schemes:Classic,Ivory,Mini\n",
        "  objects.dat ", "  buttons.dat ", "  bg_classic.bmp "})
    EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".bmp") continue;
    std::string row = "  " + entry.path().filename().string() + " ";
    std::string size = std::to_string(fs::file_size(entry.path())) + "\n";
    size_t at = list.out.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    // The size must end the row. For "1078\n" (5 characters) with the line end at position 40, the
    // comparison starts at 40 - 5 + 1 = 36 and covers 36 to 40.
    EXPECT_EQ(list.out.substr(list.out.find('\n', at) - size.size() + 1, size.size()), size) << row;
  }
}

TEST(Qxdc, ExistingDesignIsReplacedOnlyWithForce) {
  std::string dir = CopyOfDefaultSource("qxdc_force");
  ASSERT_EQ(Qxdc("'" + dir + "/zelko.qxd'").status, 0);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // tool runs.
  std::ofstream(dir + "/zelko.des", std::ios::binary | std::ios::trunc) << "kept";

  ToolRun again = Qxdc("'" + dir + "/zelko.qxd'");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("Couldn't create file"), std::string::npos) << again.err;
  EXPECT_EQ(Slurp(dir + "/zelko.des"), "kept");

  ToolRun forced = Qxdc("--force '" + dir + "/zelko.qxd'");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(Slurp(dir + "/zelko.des"), Slurp(ZELKO_DEFAULT_DESIGN));
}

TEST(Qxdc, FailedCompilationExitsWithTheMessageAndLeavesNoDesign) {
  std::string dir = CopyOfDefaultSource("qxdc_fail");
  std::string source = Slurp(dir + "/zelko.qxd");
  size_t at = source.find("Background = BgMini\n");
  ASSERT_NE(at, std::string::npos);
  // The position was asserted above because erase throws when given npos. Without this line the
  // Mini scheme lacks its background and compilation has to stop.
  source.erase(at, std::string("Background = BgMini\n").size());
  std::ofstream(dir + "/zelko.qxd", std::ios::binary | std::ios::trunc) << source;

  ToolRun run = Qxdc("'" + dir + "/zelko.qxd'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Inexisting line (scheme Mini)"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir + "/zelko.des"));
}

TEST(Qxdc, UsageAndUnreadableFiles) {
  struct Case {
    const char* args;
    int status;
    const char* text;  // in standard output or standard error
  };
  // Status 2 answers a wrong command line, 1 a file that can't be used, and 0 the request for
  // help. The last row takes the tool's own executable as a file that exists but isn't a design;
  // joining it to "list " requires QXDC_PATH to be a string literal.
  const Case cases[] = {
      {"", 2, "Usage: qxdc"},
      {"--bogus x.qxd", 2, "unknown option --bogus"},
      {"a.qxd b.qxd", 2, "one design source at a time"},
      {"list", 2, "list takes one design file"},
      {"--help", 0, "Usage: qxdc [--force] SOURCE.qxd"},
      {"/nonexistent/none.qxd", 1, "Error openning source"},
      {"list /nonexistent/none.des", 1, "File not found"},
      {"list " QXDC_PATH, 1, "Not a DWT library"},
  };
  for (const Case& c : cases) {
    ToolRun run = Qxdc(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE((run.out + run.err).find(c.text), std::string::npos)
        << c.args << ": " << run.out << run.err;
  }
}

}  // namespace
