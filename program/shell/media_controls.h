// The desktop's media controls (MPRIS) in the player's own commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell.h"

enum class MediaAction { kPlay, kPause, kPlayPause, kStop, kNext, kPrevious, kRaise, kQuit };

// The PC_ command that carries out the action in the given state; PC_NULL when there is nothing
// to do (Pause while stopped, Play while playing). Next and Previous step through the playlist
// while one plays and through the orders of the module otherwise.
int MediaCommand(MediaAction action, const ShellMediaState& state);

// "Playing", "Paused" or "Stopped".
const char* PlaybackStatusName(const ShellMediaState& state);

// The repeat modes as the media controls' loop status: "Track" (repeat the module, which wins),
// "Playlist" or "None".
const char* LoopStatusName(const ShellMediaState& state);
// The PC_ commands that set a loop status; empty for a name that is none of the three.
std::vector<int> LoopStatusCommands(const std::string& name);

// The media controls' volume, 0.0 to 1.0, and back (clamped; not a number gives 0).
double MediaVolume(uint16_t volume);
uint16_t PlayerVolume(double mediaVolume);
