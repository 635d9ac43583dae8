#include "design_source.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bmp_file.h"

namespace {

// Keys are found as the first occurrence of their text in a section, so a list that holds commas
// must come last (it would run on into a later line with commas), and no name may contain a key.
void WriteScheme(std::ostringstream& out, const SourceScheme& s) {
  out << "\n[Scheme_" << s.name << "]\n";
  if (!s.parent.empty()) out << "Parent = " << s.parent << "\n";
  if (!s.preview.empty()) out << "Preview = " << s.preview << "\n";
  out << "Background = " << s.background << "\n";
  if (!s.options.empty()) out << "Options = " << s.options << "\n";
  out << "Size = " << s.width << ", " << s.height << "\n";
  if (s.buttons.empty()) return;
  out << "Buttons = ";
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    const SourceButton& b = s.buttons[i];
    if (i > 0) out << ",\n          ";
    out << b.object << ", " << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ", " << b.command
        << ", " << b.flags << ", " << b.type;
  }
  out << "\n";
}

}  // namespace

std::string DesignSource::Text() const {
  std::ostringstream out;
  out << "[Description]\nName = " << name << "\nAuthor = " << author << "\nFilename = " << filename
      << "\nSchemeNames = ";
  for (size_t i = 0; i < schemes.size(); ++i) out << (i ? ", " : "") << schemes[i].name;
  out << "\n\n[Objects]\nLoad = ";
  for (size_t i = 0; i < objects.size(); ++i) {
    const SourceObject& o = objects[i];
    if (i > 0) out << ",\n       ";
    out << o.name << ", " << o.file << ", " << o.step << ", " << o.frameWidth << ", "
        << o.frameHeight << ", " << o.options;
  }
  out << "\n";
  for (const SourceScheme& s : schemes) WriteScheme(out, s);
  return out.str();
}

bool DesignSource::Write(const std::string& folder, const std::string& source) const {
  for (const SourceObject& o : objects)
    if (!WriteBmp(folder + "/" + o.file, o.picture)) return false;
  std::ofstream out(folder + "/" + source, std::ios::binary | std::ios::trunc);
  out << Text();
  if (!out) {
    std::fprintf(stderr, "mkdesign: cannot write %s/%s\n", folder.c_str(), source.c_str());
    return false;
  }
  return true;
}
