// The names a design source may use before it defines its own: NULL, the UC_, BT_, SO_ and OO_
// constants and the named PC_ commands.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct DesignSymbol {
  std::string_view name;
  uint32_t value;
};

std::span<const DesignSymbol> BuiltinDesignSymbols();
