/*
 * Builds a design in memory and writes it to a file, with one 40 by 20 scheme per entry and a
 * preview object where one is wanted. The object index of each preview is noted while the objects
 * are added. The records are then generated, the schemes' end records receive those indexes, and
 * the changed bytes replace the member the writer would have produced.
 */
#include "preview_designs.h"

#include <cstring>

#include "design/design_records.h"
#include "design/design_writer.h"

bool WritePreviewDesign(const std::string& path, const std::string& name,
                        const std::vector<PreviewScheme>& schemes) {
  TestDesign design;
  std::string names;
  for (const PreviewScheme& s : schemes) names += (names.empty() ? "" : ",") + s.name;
  design.comment =
      "ZelkoPlayer design file\r\nAuthor:Tester\r\nName:" + name + "\r\nSchemes:" + names + "\r\n";
  // Object 0 is the background of every scheme.
  design.objects.push_back(TestObject("back.bmp"));
  design.pictures.push_back({"back.bmp", TestPicture(40, 20, 0x1234)});
  std::vector<int> previews;
  for (size_t i = 0; i < schemes.size(); ++i) {
    const PreviewScheme& s = schemes[i];
    TestScheme scheme;
    scheme.width = 40;
    scheme.height = 20;
    design.schemes.push_back(scheme);
    // The -1 keeps previews in step with schemes: for widths 0 and 8 it becomes {-1, 1}, object 0
    // being the background.
    if (s.previewWidth == 0) {
      previews.push_back(-1);
      continue;
    }
    std::string member = "preview" + std::to_string(i) + ".bmp";
    TestPicture picture(s.previewWidth, s.previewHeight, kPreviewFill);
    picture.at(0, 0) = 0x0020;
    if (s.previewWidth > 1) picture.at(1, 0) = 0x0400;
    previews.push_back(static_cast<int>(design.objects.size()));
    design.objects.push_back(TestObject(member, 0, 0, 0, s.useMask ? OO_USEMASK : 0));
    design.pictures.push_back({member, picture});
  }
  // The writer's trailers have no preview: Buttons.dat is written with them set.
  std::vector<DESBUTTON> records = design.Records();
  size_t scheme = 0;
  for (DESBUTTON& record : records) {
    if (record.object != kSchemeEndMarker) continue;
    SCHEMEEND end;
    std::memcpy(&end, &record, sizeof end);
    // The n-th end marker takes the n-th entry, so this relies on the records following scheme
    // order.
    end.preview = previews[scheme++];
    std::memcpy(&record, &end, sizeof end);
  }
  std::vector<uint8_t> bytes(records.size() * sizeof(DESBUTTON));
  std::memcpy(bytes.data(), records.data(), bytes.size());
  design.writeButtons = false;
  design.rawMembers.push_back({"Buttons.dat", bytes});
  return design.Write(path);
}
