// The editor's own colour file PIRAXCFG.CLR: loading it (with the menu
// colours that follow from it) and its colour form.
#include "common/record_file.h"
#include "editor/editor_app.h"
#include "platform/dos/end.h"
#include "platform/dos/find.h"

namespace editor {


void Editor::DeriveMenuColors() {
  menu.colors = {colors.WindowFore,    colors.WindowBack,    colors.HighlightFore, colors.WindowBack,
                 colors.HighlightFore, colors.HighlightBack, colors.BoxColor};
}

void Editor::LoadEditorColors() {
  // A file too short for the record leaves the colours as they were.
  if (common::ReadRecordFile(host_.paths(), kEditorColorFile, colors, common::Open::kReadOnly,
                             common::OnReadError::kKeep) == 0) {
    DeriveMenuColors();
    return;
  }
  colors = colorDisplay_ ? common::EditorColors::ColorDefaults() : common::EditorColors::MonoDefaults();
  menu.colors = colorDisplay_ ? kit::MenuColors::ColorDefaults() : kit::MenuColors::MonoDefaults();
  common::WriteRecordFile(host_.paths(), kEditorColorFile, colors);
}

void Editor::EditEditorColors() {
  common::EditorColors copy{};
  if (!dos::FileExists(host_.paths(), kEditorColorFile)) LoadEditorColors();
  dos::Check(common::ReadRecordFile(host_.paths(), kEditorColorFile, copy));

  static constexpr ScreenText kHeadings[] = {
      {17, 2, "PIRAXCFG - Config Color Configuration Editor"},
      {17, 4, "Enter data, then press F10 to complete input"},
  };
  const ColorField fields[] = {
      {5, 7, "Box Foreground     :", 26, &copy.BoxColor, "##", 0, 15,
       " Color Number for Box Drawing (0 - 15) "},
      {5, 8, "Window Foreground  :", 26, &copy.WindowFore, "##", 0, 15,
       " Color Number For Window Foreground (0 - 15) "},
      {5, 9, "Window Background  :", 26, &copy.WindowBack, "##", 0, 7,
       " Color Number For Window Background (0 - 7) "},
      {5, 10, "Message Foreground :", 26, &copy.MessageFore, "##", 0, 15,
       " Color Number For Message Window Foreground (0 - 15) "},
      {5, 11, "Message Background :", 26, &copy.MessageBack, "#", 0, 7,
       " Color Number For Message Window Background (0 - 7) "},
      {41, 7, "HiLighted Field Foreground :", 68, &copy.HighlightFore, "##", 0, 15,
       " Color Number For HighLighted Field Foreground (0- 15) "},
      {41, 8, "HiLighted Field Background :", 68, &copy.HighlightBack, "##", 0, 7,
       " Color Number For HighLighted Field BackGround (0 - 7) "},
      {41, 9, "Other Fields Foreground    :", 68, &copy.FieldFore, "##", 0, 15,
       " Color Number For Non-HighLighted Field Foreground (0 - 15) "},
      {41, 10, "Other Fields Background    :", 68, &copy.FieldBack, "##", 0, 7,
       " Color Number For Non-HighLighted Fields Background (0 - 7) "},
  };
  const ColorScreen screen{kHeadings, fields, 13, 19, 16, 18, 14,
                           "<Y>es (Save New Colors)  <N>o (Default Colors) ",
                           "Storing Default Colors", 2000,
                           "Exit & Saving New Color", 1000};
  RunColorScreen(
      screen,
      // The file is read again: the changes are dropped.
      [&] { LoadEditorColors(); },
      [&] {
        colors = copy;
        DeriveMenuColors();
        common::WriteRecordFile(host_.paths(), kEditorColorFile, copy);
      });
}

}  // namespace editor
