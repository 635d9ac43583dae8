// qxplay render --all: every module of a folder tree, rendered by copies of qxplay running side
// by side, into the same tree under an output folder.
#pragma once

#include <string>

#include "commands.h"

struct RenderAllRequest {
  std::string inputDir, outputDir;
  std::string format;  // extension of the files written: flac, ogg or wav
  int jobs = 0;        // renders at once; 0 = one per core
  Args options;        // the render options each copy gets
};

// DIR/a/song.xm becomes OUTDIR/a/song.xm.FORMAT. Shows one progress line on a terminal and lists
// the files that failed with their messages. Returns 0 when every module rendered, 1 when any
// failed or none was found, 2 for a folder that cannot be read.
int RenderAll(const RenderAllRequest& request);

// Whether a file name is that of a module: by its extension, or by the Amiga "mod." prefix.
bool LooksLikeModule(const std::string& fileName);
