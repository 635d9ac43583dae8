// mkbusysong OUT.it [ORDERS]: writes the 64-voice song the player's benchmark plays.
#include <cstdio>
#include <cstdlib>

#include "busy_song.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mkbusysong OUT.it [ORDERS]\n");
    return 2;
  }
  int orders = argc > 2 ? std::atoi(argv[2]) : 8;
  if (orders < 1 || orders > 200) orders = 8;
  return SaveBusySong(argv[1], orders) ? 0 : 1;
}
