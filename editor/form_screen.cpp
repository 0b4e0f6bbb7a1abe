// What the full-screen forms share: the box and window colours, the form
// colours from the editor colours, the colour-number window and the colour
// forms' save question.
#include <string>

#include "editor/editor_app.h"
#include "platform/dos/ascii.h"
#include "platform/kit/color.h"

namespace editor {


void Editor::FormScreen() {
  kit_.ClearScreen();
  kit_.Box(1, 1, 78, 24, kDouble, colors.BoxColor, colors.WindowBack);
  kit_.SetColors(colors.WindowFore, colors.WindowBack);
}

kit::FormColors Editor::FormColorsNow() const {
  return {colors.HighlightFore, colors.HighlightBack, colors.FieldFore,
          colors.FieldBack,     colors.MessageFore,   colors.MessageBack};
}

void Editor::ColorNumberWindow(int top, int bottom, int numbersRow, int blackRow, int titleRow) {
  kit_.OpenWindow(15, top, 65, bottom, kYellow, kBlack, kDouble);
  for (int i = 1; i <= 15; ++i)
    term_.writer().WriteAt(15 + 3 * i, numbersRow, kit::Attr(static_cast<uint8_t>(i), kBlack),
                           std::to_string(i));
  kit_.WriteCentred(blackRow, "0 = Black", kWhite, kBlack);
  kit_.WriteCentred(titleRow, "Color Numbers", kWhite, kBlack);
}

uint8_t Editor::WaitForOneOf(std::string_view keys) {
  for (;;) {
    kit::Key k = kit_.WaitKey();
    if (k.code == 0) continue;
    uint8_t up = dos::AsciiUpper(k.code);
    if (keys.find(static_cast<char>(up)) != std::string_view::npos) return up;
  }
}

bool Editor::AskSaveColors(std::string_view secondLine) {
  kit_.OpenWindow(4, 13, 75, 18, kYellow, kBlack, kDouble);
  kit_.WriteCentred(14, "Ready To Save New Colors", kWhite, kBlack);
  kit_.WriteCentred(16, secondLine, kWhite, kBlack);
  bool yes = WaitForOneOf("YN") == 'Y';
  kit_.CloseWindow();
  kit_.OpenWindow(20, 15, 60, 19, kYellow, kBlack, kDouble);
  return yes;
}

std::string NodeDigitsOf(long number) {
  std::string s = std::to_string(number);
  if (s.size() == 1) s = "0" + s;
  return s.substr(0, 2);
}

std::string SavedPath(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return dos::AsciiUpper(std::string_view(path).substr(0, 40));
}

void Editor::RunColorScreen(const ColorScreen& s, const std::function<void()>& keep,
                            const std::function<void()>& save) {
  FormScreen();
  for (const ScreenText& h : s.headings) kit_.WriteAt(h.col, h.row, h.text);
  for (const ColorField& f : s.fields) kit_.WriteAt(f.labelCol, f.row, f.label);
  ColorNumberWindow(s.numbersTop, s.numbersBottom, s.numbersRow, s.blackRow, s.titleRow);
  RunColorForm(s.fields);
  kit_.CloseWindow();

  if (!AskSaveColors(s.question)) {
    kit_.WriteCentred(17, s.keptText, kWhite, kBlack);
    keep();
    kit_.Pause(s.keptPauseMs);
  } else {
    kit_.WriteCentred(17, s.savedText, kYellow, kBlack);
    save();
    kit_.Pause(s.savedPauseMs);
  }
  kit_.CloseWindow();
}

void Editor::RunColorForm(std::span<const ColorField> fields) {
  const int n = static_cast<int>(fields.size());
  kit::Form form(kit_, n, FormColorsNow(), kit::kFormReplaceOnType);
  for (int i = 1; i <= n; ++i) {
    const ColorField& f = fields[i - 1];
    int prev = i == 1 ? n : i - 1, next = i == n ? 1 : i + 1;
    form.AddField(i, prev, next, prev, next, f.fieldCol, f.row);
    form.ByteField(i, *f.value, f.picture, f.lowest, f.highest);
    form.AddMessage(i, 0, 23, f.help);
  }
  form.Run(1);
}

}  // namespace editor
