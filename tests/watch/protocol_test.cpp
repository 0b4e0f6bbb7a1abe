// The watch protocol's messages: what a door sends decodes to what it
// meant, in whatever pieces it arrives; what no door of this version
// sends is refused.
#include <gtest/gtest.h>

#include "platform/screen/writer.h"
#include "platform/watch/protocol.h"

namespace {

using namespace screen;
using namespace watch;

TEST(WatchProtocol, HelloCarriesTheSessionFacts) {
  WatchFacts f{12, -3, "J\x94rg M\x81ller", "K\x94ln", "writing a message"};
  auto back = DecodeHello(EncodeHello(f));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, f);

  WatchFacts longName{1, 45, std::string(300, 'A'), "", ""};
  back = DecodeHello(EncodeHello(longName));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->caller, std::string(255, 'A'));
}

TEST(WatchProtocol, HelloThatIsNotVersionOneIsRefused) {
  std::string good = EncodeHello(WatchFacts{1, 45, "John Smith", "Toronto", "at the menu"});
  std::string newer = good;
  newer[3] = 2;
  struct Case { const char* what; std::string payload; int version; };
  const Case cases[] = {
      {"empty", "", 0},
      {"wrong magic", "PXX" + good.substr(3), 0},
      {"a newer version", newer, 2},
      {"cut inside the caller's name", good.substr(0, 10), 1},
      {"cut before the activity", good.substr(0, good.size() - 12), 1},
  };
  for (const Case& c : cases) {
    int version = 0;
    EXPECT_FALSE(DecodeHello(c.payload, &version)) << c.what;
    EXPECT_EQ(version, c.version) << c.what;
  }
}

TEST(WatchProtocol, FrameCarriesEveryCellAndTheCursor) {
  TextScreen a;
  ScreenWriter wa(a);
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col)
      wa.SetCell(col, row, Cell{static_cast<uint8_t>(col * 3 + row), static_cast<uint8_t>(row * 7 + col)});
  wa.SetCursor(17, 23);
  TextScreen b;
  ScreenWriter wb(b);
  ASSERT_TRUE(DecodeFrame(EncodeFrame(a), wb));
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) ASSERT_EQ(b.At(col, row), a.At(col, row)) << col << "," << row;
  EXPECT_EQ(b.CursorCol(), 17);
  EXPECT_EQ(b.CursorRow(), 23);

  // Anything but a whole 80 x 25 frame leaves the screen as it was.
  std::string frame = EncodeFrame(a);
  std::string wide = frame;
  wide[0] = 81;
  TextScreen c;
  ScreenWriter wc(c);
  for (const std::string& bad : {frame.substr(0, frame.size() - 1), frame + "x", wide}) {
    EXPECT_FALSE(DecodeFrame(bad, wc));
    EXPECT_EQ(c.RowText(1), std::string(80, ' '));
  }
}

TEST(WatchProtocol, MessagesComeWholeWhateverThePieces) {
  std::string stream;
  AppendWatchMessage(stream, kWatchHello, EncodeHello(WatchFacts{1, 5, "A", "B", "C"}));
  AppendWatchMessage(stream, kWatchKeys, std::string("\0\x3b", 2));
  AppendWatchMessage(stream, kWatchFrame, EncodeFrame(TextScreen{}));
  for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, stream.size()}) {
    std::string buf;
    std::vector<uint8_t> types;
    bool tooLong = false;
    for (size_t at = 0; at < stream.size(); at += piece) {
      buf += stream.substr(at, piece);
      while (auto m = TakeWatchMessage(buf, 8192, tooLong)) types.push_back(m->type);
      ASSERT_FALSE(tooLong);
    }
    EXPECT_EQ(types, (std::vector<uint8_t>{kWatchHello, kWatchKeys, kWatchFrame})) << "pieces of " << piece;
    EXPECT_TRUE(buf.empty());
  }
  // A length past the reader's bound is said at once, before the payload comes.
  std::string big = "K\xff\x0f";
  bool tooLong = false;
  EXPECT_FALSE(TakeWatchMessage(big, 256, tooLong));
  EXPECT_TRUE(tooLong);
}

TEST(WatchProtocol, KeysAndTheWatchRequest) {
  struct Case { const char* what; std::string payload; bool valid; };
  const Case cases[] = {
      {"a letter", "Q", true},
      {"F1", std::string("\0\x3b", 2), true},
      {"letters and Alt-D", std::string("ab\0\x20", 4), true},
      {"a key code 0 as a scan code", std::string("\0\0", 2), true},
      {"empty", "", false},
      {"a two-code key cut in half", std::string("a\0", 2), false},
      {"more than a message may hold", std::string(kMaxKeysPayload + 1, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidKeys(c.payload), c.valid) << c.what;
  EXPECT_TRUE(IsAttach(EncodeAttach()));
  EXPECT_FALSE(IsAttach("PXW\x02"));
  EXPECT_FALSE(IsAttach("PXW"));
  EXPECT_FALSE(IsAttach(EncodeAttach() + "x"));
}

}  // namespace
