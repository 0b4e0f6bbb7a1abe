// The door's colour file Pirax.CLR: the editor's start values for it and
// its colour form. The door reads the file at start, so a save writes the
// record over the one already there and the file is never shorter than it.
#include "common/record_file.h"
#include "editor/editor_app.h"
#include "platform/dos/end.h"
#include "platform/dos/file.h"

namespace editor {


void Editor::CreateDoorColors() {
  dos::TypedFile f(host_.paths());
  if (f.ResetReadOnly(kDoorColorFile, common::DoorColors::kSize) == 0) {
    dos::Check(f.Close());
    return;
  }
  door = common::DoorColors::EditorDefaults();
  common::WriteRecordFile(host_.paths(), kDoorColorFile, door);
}

// A missing file leaves the colours as they were.
void Editor::LoadDoorColors() { common::ReadRecordFile(host_.paths(), kDoorColorFile, door); }

void Editor::EditDoorColors() {
  CreateDoorColors();
  LoadDoorColors();

  static constexpr ScreenText kHeadings[] = {
      {11, 2, "Oxbrindle Software - PIRAX - Color Configuration Editor"},
      {17, 4, "Enter data, then press F10 to complete input"},
      {8, 7, "Pirax Door Colors "},
      {44, 7, "Output File Colors"},
  };
  const ColorField fields[] = {
      {5, 8, "Prompts                :", 30, &door.PromptColor, "##", 1, 15,
       " Color Number for Pause Prompt (1 - 15) "},
      {5, 9, "Logo                   :", 30, &door.LogoColor, "##", 1, 15,
       " Color Number For Logo Prompt  (1 - 15) "},
      {5, 10, "Menu                   :", 30, &door.MenuColor, "##", 1, 7,
       " Color Number For Menu Prompt Foreground (1 - 7) "},
      {5, 11, "Menu Highlight         :", 30, &door.MenuHighlightColor, "##", 1, 15,
       " Color Number for Menu Prompt HighLight (1 - 15) "},
      {5, 12, "Choice                 :", 30, &door.ChoiceColor, "##", 1, 15,
       " Color Number For Menu Choice Prompt (1 - 15) "},
      {5, 13, "Misc                   :", 30, &door.MiscColor, "##", 1, 15,
       " Color Number For Misc Menu Prompt (1 - 15) "},
      {41, 8, "Header                   :", 68, &door.HeaderColor, "##", 1, 15,
       " Color Number For File Header (1 - 15) "},
      {41, 9, "Body                     :", 68, &door.BodyColor, "##", 1, 7,
       " Color Number For File Body (1 - 7) "},
      {41, 10, "File Background          :", 68, &door.FileBackColor, "##", 0, 7,
       " Color Number For File Background (0 - 7) "},
      {41, 11, "PostInfo                 :", 68, &door.PostInfoColor, "##", 1, 15,
       " Color Number For File PostLine (1 - 15) "},
  };
  const ColorScreen screen{kHeadings, fields, 17, 21, 18, 19, 20,
                           "<Y>es (Save Colors)  <N>o (Save Default) ",
                           "Keeping DeFault Colors", 1000,
                           "Saving Color Configuration", 1000};
  RunColorScreen(
      screen,
      // The file keeps what it held; the changes are dropped.
      [&] { CreateDoorColors(); },
      [&] {
        dos::TypedFile f(host_.paths());
        uint8_t rec[common::DoorColors::kSize];
        door.Encode(rec);
        dos::Check(f.Reset(kDoorColorFile, sizeof rec));
        dos::Check(f.Write(rec));
        dos::Check(f.Close());
      });
}

}  // namespace editor
