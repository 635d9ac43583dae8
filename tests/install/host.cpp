// A small host built against an installed QX through pkg-config: loads a module and prints what
// the library tells of it.
#include <qx.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  cQXEngine* engine = qxCreateEngine();
  if (engine == nullptr) return 1;
  cBasePlayer* player =
      engine->CreatePlayer(0, QX_WAVEOUT_DEVICE, QX_DEFAULT_DEVICE_OPTIONS, nullptr);
  int result = player != nullptr ? player->Load(argv[1], nullptr, 0) : -1;
  if (result == 0) {
    MODINFO info{};
    static_cast<cPlrMod*>(player)->GetInfo(&info);
    uint32_t ms = 0;
    player->GetTotalTime(&ms);
    std::printf("%s, %s, %u channels, %u ms\n", info.title, info.formatName, info.channels, ms);
    player->Unload();
  }
  if (player != nullptr) player->Delete();
  engine->Destroy();
  return result == 0 ? 0 : 1;
}
