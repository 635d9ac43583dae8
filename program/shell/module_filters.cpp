/*
 * Builds the filter list for the open dialog. The order matters beyond display: OpenModuleDialog
 * stores the chosen position in the settings, so moving an entry changes what a stored choice
 * means, and the first entry is the fallback. Semicolons separate the patterns within one entry.
 */
#include "module_filters.h"

std::vector<FileFilter> ModuleFilters() {
  return {
      {"All known modules",
       "*.mdl;*.669;*.far;*.fnk;*.it;*.m15;*.med;*.mod;*.mtm;*.nst;*.zm;*.s3m;*.stm;*.ult;*.xm"},
      {"ZelkoPlayer Playlist file (*.qxp)", "*.qxp"},
      {"Funk Tracker module (*.fnk)", "*.fnk"},
      {"Impulse Tracker (*.it)", "*.it"},
      {"Farandole Composer (*.far)", "*.far"},
      {"DigiTrakker (*.mdl)", "*.mdl"},
      {"669 modules (*.669)", "*.669"},
      {"OctaMed (*.med)", "*.med"},
      {"Standard Amiga module (*.mod,*.nst)", "*.mod;*.nst"},
      {"Standard 15 instrument (*.mod,*.m15)", "*.mod;*.m15"},
      {"Multi Tracker Module (*.mtm)", "*.mtm"},
      {"Scream Tracker 3 module (*.s3m)", "*.s3m"},
      {"Scream Tracker module (*.stm)", "*.stm"},
      {"Ultra Tracker module (*.ult)", "*.ult"},
      {"FastTracker 2 module (*.xm)", "*.xm"},
      {"Zelko module (*.zm)", "*.zm"},
      {"All files", "*.*"},
  };
}
