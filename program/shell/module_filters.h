// The file types the Open module dialog offers, in its order.
#pragma once

#include <vector>

#include "shell_platform.h"

std::vector<FileFilter> ModuleFilters();
