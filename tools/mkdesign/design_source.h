// A design as its source describes it: objects with their pictures and schemes of buttons. Writes
// the pictures and the source text that qxdc compiles.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

struct SourceObject {
  std::string name;  // symbol the buttons use
  std::string file;  // picture file, also the member name
  int step = 0;
  int frameWidth = 0;
  int frameHeight = 0;
  std::string options;  // OO_ expression
  Picture picture;
};

struct SourceButton {
  std::string object;  // object name or NULL
  int x, y, w, h;
  std::string command;  // PC_ name or number
  std::string flags;    // UC_ expression
  std::string type;     // BT_ expression
};

struct SourceScheme {
  std::string name;
  std::string parent;   // empty: none
  std::string preview;  // empty: no Preview key
  std::string background;
  std::string options;  // empty: no Options key
  int width = 0;
  int height = 0;
  std::vector<SourceButton> buttons;
};

struct DesignSource {
  std::string name;
  std::string author;
  std::string filename;  // output name without ".des"
  std::vector<SourceObject> objects;
  std::vector<SourceScheme> schemes;

  std::string Text() const;
  // Writes the pictures and SOURCE (the .qxd file) into folder; false after a message.
  bool Write(const std::string& folder, const std::string& source) const;
};
