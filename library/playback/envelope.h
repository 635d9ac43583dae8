// Running volume and panning envelopes.
#pragma once

#include "playback/chanrec.h"

// Starts e at the first point of env (an envelope without points stays off).
void EnvRestart(ENVSTATE& e, const MODENV& env);
// The envelope's value at its position (defaultValue while it is off), then moves on by one tick.
int EnvStep(ENVSTATE& e, int defaultValue, bool keyOn);
