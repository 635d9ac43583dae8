// Envelopes: linear segments between points, a sustain loop while the key is held and a loop.
#include "playback/envelope.h"

#include <algorithm>

namespace {

int PointValue(const ENVSTATE& e, int i) {
  return e.points[i].value;
}
int PointTick(const ENVSTATE& e, int i) {
  return e.points[i].tick;
}

int ValueAt(const ENVSTATE& e) {
  int v0 = PointValue(e, e.cur);
  if (e.cur == e.next) return v0;
  int span = PointTick(e, e.next) - PointTick(e, e.cur);
  if (span == 0) return v0;
  int offset = e.pos - PointTick(e, e.cur);
  return static_cast<uint16_t>(v0 + offset * (PointValue(e, e.next) - v0) / span);
}

void MoveToNext(ENVSTATE& e) {
  ++e.pos;
  e.cur = e.next;
  ++e.next;
}

// Back to point `to` of a loop from..to.
void LoopBack(ENVSTATE& e, uint8_t from, uint8_t to) {
  e.cur = e.next = from;
  e.pos = static_cast<uint16_t>(PointTick(e, from));
  if (from != to) ++e.next;
}

}  // namespace

void EnvRestart(ENVSTATE& e, const MODENV& env) {
  int points = std::min<int>(env.numPoints, kMaxEnvPoints);
  e.flags = points > 0 ? (env.flags & (ENV_ON | ENV_SUSTAIN | ENV_LOOP)) : 0;
  e.lastPoint = static_cast<uint8_t>(points > 0 ? points - 1 : 0);
  // Point indices beyond the last point would walk off the point table.
  e.susStart = std::min(env.susStart, e.lastPoint);
  e.susEnd = std::min(env.susEnd, e.lastPoint);
  e.loopStart = std::min(env.loopStart, e.lastPoint);
  e.loopEnd = std::min(env.loopEnd, e.lastPoint);
  e.pos = e.cur = e.next = 0;
  e.points = env.points;
}

int EnvStep(ENVSTATE& e, int defaultValue, bool keyOn) {
  if (!(e.flags & ENV_ON) || e.points == nullptr) return defaultValue;
  int value = ValueAt(e);
  bool sustain = e.flags & ENV_SUSTAIN;
  bool loop = e.flags & ENV_LOOP;
  if (e.pos < PointTick(e, e.next)) {
    ++e.pos;
  } else if ((!sustain && !loop) || (!keyOn && !loop)) {
    if (e.next >= e.lastPoint) {
      e.flags |= ENV_ENDED;
      if (value == 0) e.flags |= ENV_ENDED_ZERO;
      e.cur = e.next = e.lastPoint;
    } else {
      MoveToNext(e);
    }
  } else if (!sustain || !keyOn) {
    if (e.next < e.loopEnd) {
      MoveToNext(e);
    } else {
      LoopBack(e, e.loopStart, e.loopEnd);
    }
  } else if (e.next == e.susEnd) {
    LoopBack(e, e.susStart, e.susEnd);
  } else if (e.next < e.lastPoint) {
    MoveToNext(e);
  }
  // (sustain held past its end, after the key was pressed again: stays on the last point)
  return value;
}
