// A page dialog in memory: every control the page touches, by identifier.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "setup/setup_page.h"

// Stands in for a real dialog: the page works its controls through the PageControls calls, and a
// test reads or changes the same entries by identifier. All state sits in one map, so what a test
// puts into an entry is what the page gets at its next query. Nothing here sends messages; a test
// has to dispatch them to the page itself.
struct FakeControl {
  bool enabled = true;
  bool checked = false;
  std::string text;
  std::vector<std::string> items;
  int selection = -1;
  int minimum = 0, maximum = 0, pageSize = 0, tickFrequency = 0, position = 0;
};

class FakeControls : public PageControls {
 public:
  std::map<int, FakeControl> controls;
  int reports = 0;   // ReportChanged calls
  int repaints = 0;  // Repaint calls

  // An identifier not seen before gets a default entry, enabled, unchecked and without a
  // selection, so a mistyped one reads as an untouched control instead of failing.
  FakeControl& operator[](int id) { return controls[id]; }

  void SetEnabled(int id, bool enabled) override { controls[id].enabled = enabled; }
  bool Enabled(int id) override { return controls[id].enabled; }
  void SetText(int id, const std::string& text) override { controls[id].text = text; }
  std::string Text(int id) override { return controls[id].text; }
  void ComboClear(int id) override {
    controls[id].items.clear();
    controls[id].selection = -1;
  }
  void ComboAdd(int id, const std::string& text) override { controls[id].items.push_back(text); }
  // Takes the index as given, without checking it against items.
  void ComboSelect(int id, int index) override { controls[id].selection = index; }
  int ComboSelection(int id) override { return controls[id].selection; }
  void SetChecked(int id, bool checked) override { controls[id].checked = checked; }
  bool Checked(int id) override { return controls[id].checked; }
  void SetSliderRange(int id, int minimum, int maximum, int pageSize, int tick) override {
    FakeControl& c = controls[id];
    c.minimum = minimum, c.maximum = maximum, c.pageSize = pageSize, c.tickFrequency = tick;
  }
  void SetSliderPosition(int id, int position) override { controls[id].position = position; }
  int SliderPosition(int id) override { return controls[id].position; }
  void Repaint() override { ++repaints; }
  void ReportChanged() override { ++reports; }
};
