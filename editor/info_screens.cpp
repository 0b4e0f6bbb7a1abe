// The opening screen, the credits screen and the closing notice.
#include "editor/editor_app.h"

namespace editor {

namespace {
constexpr std::string_view kPresents = "Oxbrindle Software presents";
constexpr std::string_view kNameVersion = "PIRAXCFG V4.0  -  by the Oxbrindle Software team";
constexpr std::string_view kNotice = "(C) Copyright 1990-92 Oxbrindle Software  All Rights Reserved";
constexpr int kShadowFrame = 9;
}  // namespace

void Editor::OpeningScreen() {
  kit_.ClearScreen();
  kit_.OpenWindow(2, 3, 75, 20, kWhite, kBlue, kShadowFrame);
  kit_.WriteKeep(24, 5, kPresents);
  kit_.WriteKeep(18, 8, kNameVersion);
  kit_.WriteKeep(10, 10, kNotice);
  kit_.WriteKeep(18, 14, "PIRAXCFG - Pirax Configuration File Editor");
  kit_.WriteKeep(26, 18, "Hit Any Key To Continue");
  kit_.WaitKey();
  kit_.CloseWindow();
}

void Editor::CreditsScreen() {
  kit_.OpenWindow(5, 5, 75, 19, kWhite, kBlue, kShadowFrame);
  kit_.WriteKeep(26, 7, kPresents);
  kit_.WriteKeep(20, 9, kNameVersion);
  kit_.WriteKeep(12, 11, kNotice);
  kit_.WriteKeep(22, 14, "PIRAX was written with Kestrix Door Runtime V3.1");
  kit_.WriteKeep(15, 16, "PIRAXCFG was written with the Oxbrindle Window Kit for Linux");
  kit_.WaitKey();
  kit_.CloseWindow();
}

void Editor::ClosingNotice() {
  kit_.WriteKeep(1, 3, "PIRAX and PIRAXCFG (C) 1990-92 Oxbrindle Software");
  kit_.WriteKeep(1, 4, "All Rights Reserved");
  kit_.WriteKeep(1, 5, "Written by the Oxbrindle Software team");
  kit_.WriteKeep(1, 6, "");
}

}  // namespace editor
