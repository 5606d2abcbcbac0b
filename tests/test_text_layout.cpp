// Breaking window texts into lines: what fits a width of 10 half-width
// characters (8 pixels each), with tabs, line breaks, long words and
// two-byte characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextLayout.h"

namespace {

int Width(const std::string& szLine) { return static_cast<int>(szLine.size()) * 8; }

} // namespace

TEST(TextLayout, BreaksBetweenWordsAndKeepsLineBreaks) {
  const struct {
    const char* szText;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {""}},
      {"short", {"short"}},
      {"one two three four", {"one two", "three four"}},
      {"first\r\nsecond", {"first", "second"}},
      {"a\tb", {"a       b"}},
      {"abc\tde\tf", {"abc     de", "f"}},
      {"abcdefghijklmn", {"abcdefghij", "klmn"}},
      {"x abcdefghijklmn y", {"x", "abcdefghij", "klmn y"}},
      {"신용 승인을 요청합니다", {"신용", "승인을", "요청합니다"}},
      {"가나다라마바사아자차카", {"가나다라마", "바사아자차", "카"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.szText, 80, Width), c.lines) << c.szText;
}

TEST(TextLayout, DialogUnitsRoundToTheNearestPixel) {
  EXPECT_EQ(DialogUnitsToPixelsX(222, 6), 333);
  EXPECT_EQ(DialogUnitsToPixelsY(118, 13), 192);
  EXPECT_EQ(DialogUnitsToPixelsX(7, 6), 11);
  EXPECT_EQ(DialogUnitsToPixelsY(167, 12), 251);
}
