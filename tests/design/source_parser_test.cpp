// The design source parser: how keys, parts and symbolic numbers are found in a section.
#include "design/source_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "design/design_records.h"

namespace {

// Returns a parser with the built-in symbols defined and the section already selected, so callers
// can ask for keys at once. The check is EXPECT because ASSERT can't be used in a function that
// returns a value.
DesignSourceParser ParserFor(const std::string& text, const char* section) {
  DesignSourceParser parser;
  parser.SetText(text);
  parser.defineBuiltins();
  EXPECT_EQ(parser.selectSection(section), PARSE_OK);
  return parser;
}

TEST(SourceParser, SectionsEndAtTheNextBracket) {
  DesignSourceParser parser;
  parser.SetText("[A]\nKey = 1\n[B]\nOther = 2\n");
  std::string value;
  EXPECT_EQ(parser.selectSection("C"), PARSE_NO_SECTION);
  ASSERT_EQ(parser.selectSection("A"), PARSE_OK);
  // Other exists in the text but behind the bracket that opens B, so a search from A must stop
  // before it.
  EXPECT_EQ(parser.getValue("Other", value, false), PARSE_NO_KEY);
  ASSERT_EQ(parser.selectSection("B"), PARSE_OK);
  EXPECT_EQ(parser.getValue("Other", value, false), PARSE_OK);
  EXPECT_EQ(value, "2");
  // The search is bounded at the front too: after B is selected, the keys of A are out of reach.
  EXPECT_EQ(parser.getValue("Key", value, false), PARSE_NO_KEY);
}

TEST(SourceParser, TextParts) {
  struct Case {
    const char* what;
    const char* text;
    const char* key;
    int part;
    bool emptyAllowed;
    int code;
    const char* value;
  };
  // Parts count from 0 and are found by counting commas, across line ends but not past the
  // section. In "List = A, B" followed by "Author = Me, too", the second comma stands in the
  // Author line, so part 2 is "too". Keys are found as plain text: "Name" first matches inside
  // "SchemeNames", and the value after the next equals sign is "One". A match in the header or
  // inside a value meets a line end before an equals sign and fails.
  const Case cases[] = {
      {"blanks around a part are dropped", "[S]\nKey =  one two \t\n", "Key", 0, false, PARSE_OK,
       "one two"},
      {"CR LF line ends", "[S]\r\nKey = v\r\nNext = w\r\n", "Key", 0, false, PARSE_OK, "v"},
      {"second part", "[S]\nKey = a, b ,c\n", "Key", 1, false, PARSE_OK, "b"},
      {"a trailing comma continues the list on the next line", "[S]\nKey = a,\n  b\n", "Key", 1,
       false, PARSE_OK, "b"},
      {"a later line with a comma continues the list", "[S]\nList = A, B\nAuthor = Me, too\n",
       "List", 2, false, PARSE_OK, "too"},
      {"the list does not pass the end of the section", "[S]\nList = A\n[T]\nX = 1, 2\n", "List", 1,
       false, PARSE_NO_PART, ""},
      {"too few commas", "[S]\nKey = a, b\n", "Key", 2, false, PARSE_NO_PART, ""},
      {"missing key", "[S]\nKey = a\n", "Nope", 0, false, PARSE_NO_KEY, ""},
      {"line end before the equals sign", "[S]\nKey\n= a\n", "Key", 0, false,
       PARSE_UNEXPECTED_LINE_END, ""},
      {"byte 7 ends a line too", "[S]\nKey \a= a\n", "Key", 0, false, PARSE_UNEXPECTED_LINE_END,
       ""},
      {"no equals sign at all", "[S]\nKey", "Key", 0, false, PARSE_UNEXPECTED_LINE_END, ""},
      {"empty text refused", "[S]\nKey = a,,b\n", "Key", 1, false, PARSE_EMPTY_TEXT, ""},
      {"empty text allowed", "[S]\nKey = a,,b\n", "Key", 1, true, PARSE_OK, ""},
      {"key found inside another key", "[S]\nSchemeNames = One, Two\nName = Design\n", "Name", 0,
       false, PARSE_OK, "One"},
      {"key found in the section header", "[Scheme_Size]\nSize = 1, 2\n", "Size", 0, false,
       PARSE_UNEXPECTED_LINE_END, ""},
      {"key found inside a value", "[S]\nA = PreviewPane\nPreview = 3\n", "Preview", 0, false,
       PARSE_UNEXPECTED_LINE_END, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    // The section's name is cut from the text itself. In "[Scheme_Size]" the closing bracket is at
    // 12, so 11 characters from position 1 give "Scheme_Size".
    DesignSourceParser parser = ParserFor(text, text.substr(1, text.find(']') - 1).c_str());
    // The preset shows whether a successful call wrote its result: the case that allows empty text
    // expects "" and would fail if the string were left alone.
    std::string value = "unchanged";
    EXPECT_EQ(parser.getPart(c.key, value, c.emptyAllowed, c.part), c.code);
    if (c.code == PARSE_OK) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(SourceParser, TextEndsAtANulByte) {
  // The length is given because a plain C string would stop at the NUL. Its 15 bytes reach through
  // "b" and leave out the last line end. The comma lies behind the NUL, so part 1 doesn't exist.
  DesignSourceParser parser = ParserFor(std::string("[S]\nKey = a\0, b\n", 15), "S");
  std::string value;
  EXPECT_EQ(parser.getPart("Key", value, false, 1), PARSE_NO_PART);
}

TEST(SourceParser, NumericParts) {
  struct Case {
    const char* part;
    int code;
    uint32_t value;
  };
  // Pieces between bars are combined by OR: 12|3 is 1100 | 0011 = 1111, or 15. Of each piece only
  // the first word counts, and what follows it is skipped up to the next bar. A wholly empty part
  // is 0, but an empty piece beside a bar is refused. Numbers are unsigned decimals up to
  // 4294967295; one more is refused and doesn't wrap to 0.
  const Case cases[] = {
      {"UC_LBUTTONCLICK|UC_SAF01SEC", PARSE_OK, 0x90},
      {"BT_PLOTBUTTON", PARSE_OK, 0xC0000001},
      {"BT_PLOTBUTTON|BT_VIRTUAL", PARSE_OK, 0xC1000001},
      {" UC_LBUTTON | UC_RBUTTON ", PARSE_OK, 3},
      {"UC_LBUTTON UC_RBUTTON", PARSE_OK, 1},  // a blank instead of a bar: the rest is ignored
      {"UC_LBUTTON trailing words|UC_RBUTTON", PARSE_OK, 3},
      {"", PARSE_OK, 0},
      {"NULL", PARSE_OK, 0},
      {"PC_SCHEMENEXT", PARSE_OK, 55},
      {"SO_NOSYSTEMTRAY|SO_GOONTOP", PARSE_OK, 0x110},
      {"12", PARSE_OK, 12},
      {"12|3", PARSE_OK, 15},
      {"4294967295", PARSE_OK, 0xFFFFFFFF},
      {"4294967296", PARSE_BAD_NUMBER, 0},
      {"-5", PARSE_BAD_NUMBER, 0},
      {"0x10", PARSE_BAD_NUMBER, 0},
      {"uc_lbutton", PARSE_BAD_NUMBER, 0},  // symbols are case-sensitive
      {"UC_LBUTTON|", PARSE_BAD_NUMBER, 0},
      {"|UC_LBUTTON", PARSE_BAD_NUMBER, 0},
      {"Knob", PARSE_OK, 7},  // an object name defined by the source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    // The "x, " in front makes the tested text part 1, so the numeric reading is also checked
    // behind a comma.
    DesignSourceParser parser = ParserFor(std::string("[S]\nKey = x, ") + c.part + "\n", "S");
    ASSERT_EQ(parser.defineName("Knob", 7), PARSE_OK);
    uint32_t value = 0xDEAD;
    EXPECT_EQ(parser.parseValue("Key", value, 1), c.code);
    if (c.code == PARSE_OK) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(SourceParser, NumericLimits) {
  DesignSourceParser parser = ParserFor("[S]\nKey = " + std::string(64, '1') + "\n", "S");
  uint32_t value = 0;
  EXPECT_EQ(parser.parseValue("Key", value, 0), PARSE_BAD_NUMBER) << "token of 64 characters";
  std::string longPart;
  // Three hundred times "1|" and a final "1" make 601 characters, with each single number short
  // and valid. Only the length of the part can be the reason for refusal.
  for (int i = 0; i < 300; ++i) longPart += "1|";
  longPart += "1";
  parser = ParserFor("[S]\nKey = " + longPart + "\n", "S");
  EXPECT_EQ(parser.parseValue("Key", value, 0), PARSE_BAD_NUMBER) << "part of 601 characters";
  // The cut at 511 characters falls after a "1", since digits stand at even positions. A cut after
  // a bar would leave an empty piece and fail for another reason.
  parser = ParserFor("[S]\nKey = " + longPart.substr(0, 511) + "\n", "S");
  EXPECT_EQ(parser.parseValue("Key", value, 0), PARSE_OK);
}

TEST(SourceParser, SymbolTable) {
  DesignSourceParser parser;
  ASSERT_EQ(parser.defineBuiltins(), PARSE_OK);
  uint32_t value = 0;
  struct Case {
    const char* name;
    uint32_t value;
  };
  const Case builtins[] = {
      {"NULL", 0},
      {"UC_SAFXOR", UC_SAFXOR},
      {"BT_VIRTUALMASK", BT_VIRTUALMASK},
      {"BT_FOCUS", BT_FOCUS},
      {"SO_NOTOPMOST", SO_NOTOPMOST},
      {"OO_USEMASK", OO_USEMASK},
      {"PC_SETBALmid", 19},
      {"PC_SHUFFLEOFF", 64},
      {"PC_BALRIGHT", 70},
  };
  for (const Case& c : builtins) {
    EXPECT_EQ(parser.lookupName(c.name, value), PARSE_OK) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  EXPECT_EQ(parser.lookupName("PC_DEVICES", value), PARSE_NOT_DEFINED);
  // Names from the source share one table with the built-in symbols. A second "Play" is refused
  // even with a different value, and so is a name that repeats a built-in such as PC_PLAY. "play"
  // is accepted because case counts.
  EXPECT_EQ(parser.defineName("Play", 0), PARSE_OK);
  EXPECT_EQ(parser.defineName("Play", 1), PARSE_DUPLICATE);
  EXPECT_EQ(parser.defineName("PC_PLAY", 1), PARSE_DUPLICATE);
  EXPECT_EQ(parser.defineName("play", 2), PARSE_OK);
  parser.clearNames();
  EXPECT_EQ(parser.lookupName("Play", value), PARSE_NOT_DEFINED);
}

TEST(SourceParser, Messages) {
  struct Case {
    int code;
    const char* text;
  };
  // The texts are compared byte for byte, spelling included, so changing a message means changing
  // this table. Code 14 must give an empty string and not null, since EXPECT_STREQ tells the two
  // apart.
  const Case cases[] = {
      {0, "Sucess"},
      {4, "Unexpecing end of line"},
      {6, "Unexpecing free line"},
      {7, "Unexisting section"},
      {8, "Inexisting line"},
      {9, "Unexisting part"},
      {10, "Can't read number"},
      {12, "Duplicate definition"},
      {14, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(ParseMessage(c.code), c.text) << c.code;
}

}  // namespace
