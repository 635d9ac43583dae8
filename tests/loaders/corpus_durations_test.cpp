// One pass of real songs lasts as long as other players make it last. The references are files on
// whose length two other players agree (their mean, in milliseconds); what is left to a rule of
// our own choosing, or where the players differ, is not listed here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/corpus.h"
#include "support/player_harness.h"

namespace {

struct Reference {
  const char* file;  // below corpus/good
  uint32_t ms;
};

constexpr Reference kReferences[] = {
    {"mtm/TEMPO2.MTM", 1260},
    {"mtm/pattern_jump_mtm_break.mtm", 320},
    {"ult/porta.ult", 7840},
    {"ult/ult_double_toneporta.ult", 2400},
    {"far/far_effect1.far", 6000},
    {"far/far_effect4.far", 11374},
    {"far/far_effect6.far", 3998},
    {"far/far_effect9.far", 3998},
    {"far/far_effectC.far", 10874},
    {"far/far_weird_events.far", 1999},
    {"mdl/PERIOD.MDL", 6400},
    {"med/Inertiaload-1.med", 42194},
    {"med/finetune.med", 1920},
    {"med/hold.med", 7680},
    {"med/med_hold_1exx.med", 6040},  // block delays (MMD1 command 1E)
    {"med/med_hold_2.med", 21546},
    {"med/med_hold_3xx.med", 3580},
    {"med/med_hold_3xx_5xy.med", 3240},
    {"med/med_hold_default_volume.med", 1055},
    {"med/med_hold_ff1_old.med", 8576},
    {"med/med_hold_ff1_om300.med", 8906},
    {"med/med_hold_no_default_volume.med", 1055},
    {"med/med_s_ext_entrsz_2.med", 1160},
    {"med/med_synth_diff_speeds.med", 1979},
    {"med/mmd0_compat_tempo.med", 4106},  // the old tempos 1..10
    {"med/mmd0_longrepeat.med", 791},
};

// Tempos are whole beats per minute here, so a converted tempo may be up to 1.5 % off.
constexpr double kTolerance = 0.015;

TEST(CorpusDurations, OnePassAgreesWithOtherPlayers) {
  SKIP_WITHOUT_CORPUS();
  for (const Reference& r : kReferences) {
    const std::string path = std::string(QX_CORPUS_DIR) + "/good/" + r.file;
    PlayerHarness h;
    ASSERT_EQ(h.Load(ReadWholeFile(path)), 0) << r.file;
    const double ms = h.TotalMs();
    EXPECT_LE(std::abs(ms - r.ms), r.ms * kTolerance)
        << r.file << ": " << ms << " ms, others " << r.ms;
  }
}

}  // namespace
