// The default design the build makes: complete tables, pictures that fit their buttons, every
// button type, and schemes the player window can load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "design/bitmap.h"
#include "design/design_records.h"
#include "design/dwt.h"
#include "support/corpus.h"

namespace {

struct Picture {
  bmpInfo16 info{};
  Pixels16 pixels;
};

struct Scheme {
  std::vector<DESBUTTON> buttons;  // without the zero record and the trailer
  SCHEMEEND end;
};

// Loads the design once for the whole suite into static members that the tests share and must
// leave unchanged. objects_ and pictures_ run in parallel: one index, as found in a button or a
// scheme trailer, selects both the record and its decoded picture.
class DefaultDesign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An archive is open to one handle at a time: each test process reads its own copy.
    std::string copy = TempPath("default_design_" + std::to_string(getpid()) + ".des");
    std::filesystem::copy_file(ZELKO_DEFAULT_DESIGN, copy,
                               std::filesystem::copy_options::overwrite_existing);
    DWTLIB* lib = dwtOpen(copy.c_str(), 0);
    std::filesystem::remove(copy);  // the open handle keeps it readable
    ASSERT_NE(lib, nullptr) << copy << ": " << dwtErrorMessage(dwtGetLastError());
    comment_ = dwtGetComment(lib);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(dwtReadMember(lib, "Objects.dat", bytes));
    // The member is a bare array of 64-byte records, copied straight over the structs.
    ASSERT_EQ(bytes.size() % 64, 0u);
    objects_.resize(bytes.size() / 64);
    std::memcpy(objects_.data(), bytes.data(), bytes.size());
    // Taken by reference, so the frame sizes filled in below stay in objects_ for Frames and the
    // window checks.
    for (DESOBJECT& o : objects_) {
      Picture p;
      std::vector<uint8_t> bmp;
      ASSERT_TRUE(dwtReadMember(lib, o.name, bmp)) << o.name;
      p.pixels = bmpDecode16(bmp, p.info);
      ASSERT_NE(p.pixels, nullptr) << o.name;
      // The loader's defaults for frame sizes.
      if (o.frameWidth == 0) o.frameWidth = static_cast<int32_t>(p.info.width);
      // With no step either, the whole picture is a single frame; otherwise the step is the frame
      // height, so step 16 gives frames 16 high.
      if (o.frameHeight == 0) {
        if (o.step == 0) o.step = static_cast<int32_t>(p.info.height);
        o.frameHeight = o.step;
      }
      pictures_.push_back(std::move(p));
    }
    ASSERT_TRUE(dwtReadMember(lib, "Buttons.dat", bytes));
    dwtClose(lib);
    ASSERT_EQ(bytes.size() % 64, 0u);
    ASSERT_LE(bytes.size() / 64, kMaxButtonRecords);
    std::vector<DESBUTTON> records(bytes.size() / 64);
    std::memcpy(records.data(), bytes.data(), bytes.size());
    // Each scheme is a zero record, its buttons and a trailer. The loop header does not advance i:
    // the inner loop steps over the zero record and the copy of the trailer moves past it. With
    // two buttons the trailer is record 3 and the next scheme starts at 4.
    for (size_t i = 0; i < records.size();) {
      Scheme s;
      ASSERT_EQ(records[i].object, 0) << "zero record first";
      ASSERT_EQ(records[i].type, 0u);
      for (++i; i < records.size() && records[i].object != kSchemeEndMarker; ++i)
        s.buttons.push_back(records[i]);
      // The inner loop also stops when the records run out, so this must hold before the trailer
      // is read.
      ASSERT_LT(i, records.size()) << "scheme without its trailer";
      // The trailer fills a button's slot but has its own layout, hence the byte copy.
      std::memcpy(&s.end, &records[i++], sizeof(SCHEMEEND));
      schemes_.push_back(s);
    }
  }
  static void TearDownTestSuite() {
    objects_.clear();
    pictures_.clear();
    schemes_.clear();
  }

  // Frames the picture holds along its frame direction.
  static int Frames(int object) {
    const DESOBJECT& o = objects_[static_cast<size_t>(object)];
    const bmpInfo16& info = pictures_[static_cast<size_t>(object)].info;
    // A zero step means one frame and must not reach the division.
    if (o.step == 0) return 1;
    int length = (o.options & OO_XFRAMES) ? static_cast<int>(info.width) - o.frameWidth
                                          : static_cast<int>(info.height) - o.frameHeight;
    // The last frame needs only its own size, not a full step: height 64 with frames of 16 and
    // step 16 gives 48 / 16 + 1 = 4.
    return length / o.step + 1;
  }
  static uint16_t PixelFromTop(int object, int x, int y) {
    const Picture& p = pictures_[static_cast<size_t>(object)];
    // Rows are stored bottom first, so y = 0 reads row height - 1.
    return p.pixels[static_cast<size_t>(p.info.height - 1 - y) * p.info.width + x];
  }

  static std::string comment_;
  static std::vector<DESOBJECT> objects_;
  static std::vector<Picture> pictures_;
  static std::vector<Scheme> schemes_;
};

std::string DefaultDesign::comment_;
std::vector<DESOBJECT> DefaultDesign::objects_;
std::vector<Picture> DefaultDesign::pictures_;
std::vector<Scheme> DefaultDesign::schemes_;

TEST_F(DefaultDesign, HeaderNamesTheSchemes) {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(comment_.rfind("ZelkoPlayer design file\r\nAuthor:", 0), 0u);
  EXPECT_NE(comment_.find("\r\nName:Zelko\r\n"), std::string::npos);
  EXPECT_NE(comment_.find("\r\nSchemes:Classic,Ivory,Mini\r\n"), std::string::npos);
  EXPECT_EQ(schemes_.size(), 3u);
}

TEST_F(DefaultDesign, EveryButtonTypeIsUsed) {
  std::set<uint32_t> used;
  // Types are collected over all schemes together, so one use in one scheme is enough.
  for (const Scheme& s : schemes_)
    for (const DESBUTTON& b : s.buttons) {
      used.insert(b.type);
      EXPECT_EQ(b.type & ~BT_VIRTUALMASK, 0u) << "source-only bits are cleared";
    }
  for (uint32_t type :
       {BT_NULL, BT_PLOTBUTTON, BT_ONLYPLACE, BT_NAMEPLACE, BT_ACTPATPLACE, BT_MAXPATPLACE,
        BT_TIMEMIN, BT_TIMESEC, BT_STEREO, BT_INTERPOL, BT_SURROUND, BT_MINUS, BT_FRAMEPLAY,
        BT_PLAY3STATE, BT_ROUNDSLIDER, BT_TRACKBAR, BT_ACTCHPLACE, BT_MAXCHPLACE, BT_FOCUS})
    EXPECT_TRUE(used.count(type)) << std::hex << type;
}

TEST_F(DefaultDesign, SchemesFitTheirBackgrounds) {
  for (const Scheme& s : schemes_) {
    SCOPED_TRACE(s.end.width);
    // Fatal checks, because the index is used right below.
    ASSERT_GE(s.end.background, 0);
    ASSERT_LT(s.end.background, static_cast<int>(objects_.size()));
    const Picture& bg = pictures_[static_cast<size_t>(s.end.background)];
    EXPECT_EQ(bg.info.width, static_cast<uint32_t>(s.end.width));
    EXPECT_EQ(bg.info.height, static_cast<uint32_t>(s.end.height));
    ASSERT_TRUE(objects_[static_cast<size_t>(s.end.background)].options & OO_USEMASK);
    // Shaped: the corners are holes, the middle is window.
    EXPECT_EQ(PixelFromTop(s.end.background, 0, 0), kHolePixel);
    EXPECT_EQ(PixelFromTop(s.end.background, s.end.width - 1, s.end.height - 1), kHolePixel);
    EXPECT_NE(PixelFromTop(s.end.background, s.end.width / 2, s.end.height / 2), kHolePixel);

    ASSERT_GE(s.end.preview, 0);
    const bmpInfo16& preview = pictures_[static_cast<size_t>(s.end.preview)].info;
    EXPECT_GE(preview.width, 1u);
    EXPECT_LE(preview.width, 160u);
    EXPECT_GE(preview.height, 1u);
    EXPECT_LE(preview.height, 96u);
  }
}

TEST_F(DefaultDesign, ClassicBackgroundHasSeeThroughVents) {
  int holes = 0, seeThrough = 0;
  const bmpInfo16& info = pictures_[static_cast<size_t>(schemes_[0].end.background)].info;
  // Only the counts matter here, so the pixels are read in stored order without turning the rows
  // round.
  for (uint32_t i = 0; i < info.width * info.height; ++i) {
    uint16_t p = pictures_[static_cast<size_t>(schemes_[0].end.background)].pixels[i];
    holes += p == kHolePixel;
    seeThrough += p == kSeeThroughPixel;
  }
  EXPECT_GT(holes, 0);
  EXPECT_GT(seeThrough, 0);
}

TEST_F(DefaultDesign, ButtonsHaveTheirPicturesAndStayInTheWindow) {
  for (const Scheme& s : schemes_) {
    int playButtons = 0;
    for (const DESBUTTON& b : s.buttons) {
      SCOPED_TRACE(testing::Message()
                   << "button at " << b.x << "," << b.y << " type " << std::hex << b.type);
      ASSERT_GE(b.object, 0);
      ASSERT_LT(b.object, static_cast<int>(objects_.size()));
      const DESOBJECT& o = objects_[static_cast<size_t>(b.object)];
      // A button size of 0 stands for the frame size of its object.
      int w = b.w != 0 ? b.w : o.frameWidth, h = b.h != 0 ? b.h : o.frameHeight;
      int left = b.x, top = b.y, right = b.x + w - 1, bottom = b.y + h - 1;
      // A round slider is placed by its centre with w as the radius. The knob frame is the square
      // inside that circle, with side w * sqrt(2): for w = 20 that is about 28.3, so 28 and 29
      // both pass.
      if (b.type == BT_ROUNDSLIDER) {
        left = b.x - w, top = b.y - w, right = b.x + w, bottom = b.y + w;
        EXPECT_NEAR(o.frameWidth, w * std::sqrt(2.0), 1.0) << "knob picture is centred";
      } else if (b.type == BT_TRACKBAR) {
        // For a track bar w is the distance the thumb travels, so the thumb's own width is added
        // at the right end; the height is that of one frame.
        right = b.x + w + o.frameWidth, bottom = b.y + o.frameHeight;
      }
      EXPECT_GE(left, 0);
      EXPECT_GE(top, 0);
      EXPECT_LE(right, s.end.width);
      EXPECT_LE(bottom, s.end.height);
      // Types without the draw bit are checked for position only and may even name the background
      // as their object.
      if ((b.type & BT_DRAW) == 0) continue;
      EXPECT_NE(b.object, s.end.background);
      switch (b.type) {
        case BT_NAMEPLACE:
          EXPECT_GE(Frames(b.object), 64) << "text font";
          break;
        case BT_ACTPATPLACE:
        case BT_MAXPATPLACE:
        case BT_TIMEMIN:
        case BT_TIMESEC:
        case BT_ACTCHPLACE:
        case BT_MAXCHPLACE:
          // Ten digits and the colon make eleven frames.
          EXPECT_GE(Frames(b.object), 11) << "digits and ':'";
          break;
        case BT_PLAY3STATE:
          // The play button is counted, then held to the same frame rule as a plot button: two
          // frames, or four when it is mouse-sensitive. The count must end at exactly one per
          // scheme.
          ++playButtons;
          [[fallthrough]];
        case BT_PLOTBUTTON:
          EXPECT_GE(Frames(b.object), (b.flags & UC_MOUSESENSITIVE) ? 4 : 2);
          break;
        case BT_STEREO:
        case BT_INTERPOL:
        case BT_SURROUND:
        case BT_MINUS:
        case BT_FRAMEPLAY:
        case BT_FOCUS:
          EXPECT_GE(Frames(b.object), 2);
          break;
        default:
          break;
      }
    }
    EXPECT_EQ(playButtons, 1);
  }
}

TEST_F(DefaultDesign, IvoryIsClassicWithItsOwnFaceplate) {
  const Scheme& classic = schemes_[0];
  const Scheme& ivory = schemes_[1];
  // Ivory's list starts with Classic's buttons in the same order and adds its own behind them.
  // This check also keeps the index into ivory.buttons in range below.
  ASSERT_GT(ivory.buttons.size(), classic.buttons.size());
  int replaced = 0;
  for (size_t i = 0; i < classic.buttons.size(); ++i) {
    const DESBUTTON& a = classic.buttons[i];
    const DESBUTTON& b = ivory.buttons[i];
    EXPECT_EQ(a.command, b.command) << i;
    // A replaced button keeps its place and command and differs only in its picture.
    if (a.object != b.object) ++replaced;
  }
  EXPECT_EQ(replaced, 2) << "logo and balance thumb";

  // The parent link and these flag names are looked up in the design source, as the built records
  // have the source-only bits cleared. If the source cannot be opened the text is empty and the
  // searches fail.
  std::ifstream in(std::string(ZELKO_DESIGN_SOURCE_DIR) + "/zelko.qxd");
  std::string source((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(source.find("[Scheme_Ivory]\nParent = Classic\n"), std::string::npos);
  EXPECT_NE(source.find("BT_VIRTUAL"), std::string::npos);
  EXPECT_NE(source.find("BT_KEEPPARENT"), std::string::npos);
}

}  // namespace
