// The text codec between the module's CP949 texts and UTF-8: Korean both
// ways, and damaged text shown with "?" for what cannot be read, never read
// past its end (the ASan build sees an overrun).
#include <gtest/gtest.h>

#include <string>

#include "platform/TextCodec.h"

TEST(TextCodecTest, KoreanBothWaysAndDamagedTextWithQuestionMarks) {
  // "정상" in CP949 and in UTF-8.
  const std::string szCp949 = "\xC1\xA4\xBB\xF3";
  const std::string szUtf8 = "\xEC\xA0\x95\xEC\x83\x81";
  EXPECT_EQ(zeb::platform::Cp949ToUtf8(szCp949), szUtf8);
  EXPECT_EQ(zeb::platform::Cp949ToUtf8("ok\xE8"), "ok?") << "a lead byte alone at the end";
  // A broken pair and more: the converter takes all of the broken end at
  // once, and the conversion stops there.
  const std::string szDamaged("\xC1\xA2h\xCC\x04\x00\x10"
                              "a\x00\x00\xA2\xA2\xF7\xA2\xA2\xE8",
                              16);
  const std::string szShown = zeb::platform::Cp949ToUtf8(szDamaged);
  EXPECT_EQ(szShown.back(), '?');
  EXPECT_NE(szShown.find('h'), std::string::npos) << szShown;
}
