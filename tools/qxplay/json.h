// JSON text for qxplay's --json output.
#pragma once

#include <string>
#include <string_view>

// A JSON string literal, quotes included. Valid UTF-8 passes through; any other byte is taken as
// Latin-1 (module texts are in the trackers' 8-bit code pages), so the result is always valid JSON.
std::string JsonString(std::string_view text);
// JsonString, or null for a missing text.
std::string JsonText(const char* text);
