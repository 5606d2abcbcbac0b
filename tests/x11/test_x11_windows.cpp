// The status window and the notice window on a real X server: where they
// are, what their pixels show, how they react to the mouse and the clock.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "XvfbFixture.h"
#include "cat/RunExecute_CAT.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "support/Utility.h"
#include "ui/Dlg_Log.h"
#include "ui/Dlg_State.h"

namespace {

using zebtest::CountColour;
using zebtest::PixelAt;

constexpr std::uint32_t kGrey = 0xDEDEDE;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr const char* kCancel = "취소[ESC]";
constexpr const char* kHeading = "RurezaruRizi_Tell/CreditAuth_D6";
constexpr const char* kText =
    "신용 승인을 요청합니다.\t카드를 단말기에 넣어 주세요. 승인이 끝날 때까지 카드를 빼지 마십시오.";

using Pixels = std::vector<std::uint32_t>;

class X11WindowTest : public zebtest::XvfbTest {
protected:
  // The base class comes first: it starts the X server and sets DISPLAY, which the windows built
  // on this object need.
  void SetUp() override {
    XvfbTest::SetUp();
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
  }
  // Reverse order of SetUp: the object goes while the X server still runs.
  void TearDown() override {
    m_pInfo.reset();
    XvfbTest::TearDown();
  }

  CRun_ProcInfo& Info() { return *m_pInfo; }

  // A position of -1 centres the window on that axis, and a size of -1 gives the laid-out 333 x
  // 192. The text is set before the window is shown, so the first painting already has it. EXPECT
  // is used because ASSERT cannot stand in a function that returns a value.
  std::unique_ptr<CDlg_State> ShownWindow(int iX, int iY, const std::string& szHeading,
                                          const std::string& szButton1 = "") {
    auto pDlg = std::make_unique<CDlg_State>(Info(), iX, iY, -1, -1);
    EXPECT_TRUE(pDlg->Create(IDD_DLG_STATE));
    pDlg->SetStateMessage(kText, szHeading, szButton1, kCancel);
    pDlg->ShowWindow(true);
    return pDlg;
  }

  // The window's pixel at a client point.
  static std::uint32_t At(const Pixels& pixels, const CDlg_State& dlg, int x, int y) {
    // Client coordinates are shifted by the window's place on the screen. Nothing is clipped: a
    // point outside the client area reads whatever the screen shows there, and one off the screen
    // indexes the wrong pixel.
    return PixelAt(pixels, dlg.WindowRect().left + x, dlg.WindowRect().top + y);
  }

  // Pixels of a colour in a client rectangle.
  static int Count(const Pixels& pixels, const CDlg_State& dlg, const SRect& area, std::uint32_t rgb) {
    // The rectangle is half-open, right and bottom excluded, so a fully covered area counts
    // exactly width times height.
    const SRect window = dlg.WindowRect();
    return CountColour(pixels, window.left + area.left, window.top + area.top, window.left + area.right,
                       window.top + area.bottom, rgb);
  }

  std::unique_ptr<CRun_ProcInfo> m_pInfo;
};

// Drops the one-pixel border on each side, so that a black outline is not counted as black text.
SRect Inside(const SRect& area) { return {area.left + 1, area.top + 1, area.right - 1, area.bottom - 1}; }

} // namespace

TEST_F(X11WindowTest, TheStatusWindowIsPaintedAsLaidOut) {
  auto pDlg = ShownWindow(-1, -1, kHeading);
  const Pixels pixels = Screen().Grab();
  const CDlg_State& dlg = *pDlg;
  const SRect client = dlg.ClientArea();
  // With the 333 x 192 client area this is left 345, top 288.
  EXPECT_EQ(dlg.WindowRect().left, (zebtest::kScreenWidth - client.Width()) / 2);
  EXPECT_EQ(dlg.WindowRect().top, (zebtest::kScreenHeight - client.Height()) / 2);
  // A dialog unit is a quarter of the base width and an eighth of the base height: 222 * 6 / 4 =
  // 333, and 118 * 13 / 8 = 191.75, rounded to 192.
  EXPECT_EQ(client, (SRect{0, 0, 333, 192})) << "222 x 118 dialog units of 6 x 13 pixel base units";
  for (const auto& [x, y] : {std::pair{2, 2},
                             {client.right - 3, 2},
                             {2, client.bottom - 3},
                             {client.right / 2, client.bottom - 3}})
    EXPECT_EQ(At(pixels, dlg, x, y), kGrey) << "body at " << x << "," << y;

  // The heading's underline: from the inset to 10 pixels before the right edge.
  const int iLine = dlg.BodyArea().top - 10;
  EXPECT_GT(iLine, 10 + 10) << "below a 16-pixel heading";
  EXPECT_EQ(At(pixels, dlg, 10, iLine), kBlack);
  // The line's right end is exclusive: with a width of 333, column 322 is the last black one and
  // 323 is body again.
  EXPECT_EQ(At(pixels, dlg, client.right - 11, iLine), kBlack);
  EXPECT_EQ(At(pixels, dlg, client.right - 10, iLine), kGrey);
  EXPECT_EQ(At(pixels, dlg, 9, iLine), kGrey);
  EXPECT_GT(Count(pixels, dlg, {10, 10, client.right - 10, iLine}, kGrey), 0);
  // Some grey but not only grey means that something is written on the body. Comparing with the
  // full area keeps the check independent of the font's exact glyphs.
  EXPECT_LT(Count(pixels, dlg, {10, 10, client.right - 10, iLine}, kGrey), (client.right - 20) * (iLine - 10))
      << "the heading's text";

  // The cancel button: outline at its rectangle, centred text, nothing left.
  const SRect cancel = dlg.Button2Area();
  // In numbers: 333 / 2 = 166, so the button runs from column 176 up to, not including, 323, and
  // ends above row 182.
  EXPECT_EQ(cancel.left, client.right / 2 + 10);
  EXPECT_EQ(cancel.right, client.right - 10);
  EXPECT_EQ(cancel.bottom, client.bottom - 10);
  // At least 36 pixels: a 16-pixel line of text and 20 pixels of padding.
  EXPECT_GT(cancel.Height(), 16 + 20 - 1);
  for (int x = cancel.left; x < cancel.right; ++x) {
    EXPECT_EQ(At(pixels, dlg, x, cancel.top), kBlack) << x;
    EXPECT_EQ(At(pixels, dlg, x, cancel.bottom - 1), kBlack) << x;
  }
  for (int y = cancel.top; y < cancel.bottom; ++y) {
    EXPECT_EQ(At(pixels, dlg, cancel.left, y), kBlack) << y;
    EXPECT_EQ(At(pixels, dlg, cancel.right - 1, y), kBlack) << y;
    EXPECT_EQ(At(pixels, dlg, cancel.left - 1, y), kGrey) << y;
    EXPECT_EQ(At(pixels, dlg, cancel.right, y), kGrey) << y;
  }
  EXPECT_EQ(At(pixels, dlg, cancel.left + 2, cancel.top + 2), kGrey);
  // The middle half of the button, 4 pixels clear of its top and bottom, so the outline cannot
  // pass for text.
  const SRect centre{cancel.left + cancel.Width() / 4, cancel.top + 4, cancel.right - cancel.Width() / 4,
                     cancel.bottom - 4};
  EXPECT_LT(Count(pixels, dlg, centre, kGrey), centre.Width() * centre.Height()) << "the button's text";
  // The left half, columns 10 to 155, must be grey throughout: 146 pixels in each row of the
  // button's height.
  EXPECT_EQ(Count(pixels, dlg, {10, cancel.top, client.right / 2 - 10, cancel.bottom}, kGrey),
            (client.right / 2 - 20) * cancel.Height())
      << "no first button";
  // The body text, wrapped below the heading.
  const SRect body{10, dlg.BodyArea().top, client.right - 10, cancel.top};
  EXPECT_LT(Count(pixels, dlg, body, kGrey), body.Width() * body.Height());

  // A picture for people to look at; its result is not checked, so a failed write does not fail
  // the test.
  zebtest::WritePng(ZEB_SCREENSHOT_DIR "/status_window.png", pixels, dlg.WindowRect().left,
                    dlg.WindowRect().top, client.Width(), client.Height());
}

TEST_F(X11WindowTest, ExposedPartsAreCopiedFromTheBackBuffer) {
  auto pDlg = ShownWindow(-1, -1, kHeading);
  const Pixels before = Screen().Grab();
  {
    // Another window covers the status window and goes away.
    CDlg_State cover(Info(), pDlg->WindowRect().left + 20, pDlg->WindowRect().top + 20, 100, 100);
    cover.Create(IDD_DLG_STATE);
    cover.SetStateMessage("", "", "", "");
    cover.ShowWindow(true);
  }
  const SRect window = pDlg->WindowRect();
  // The cover's grey, where the status window has its white... nothing
  // shows through: the root's black is only where the status window is.
  const Pixels after = Screen().GrabWhen([&](const Pixels& pixels) {
    return PixelAt(pixels, window.left + 2, window.top + 2) ==
               PixelAt(before, window.left + 2, window.top + 2) &&
           PixelAt(pixels, window.right - 3, window.bottom - 3) ==
               PixelAt(before, window.right - 3, window.bottom - 3);
  });
  // ASSERT stops at the first differing pixel; EXPECT could report up to 333 * 192 = 63936
  // failures.
  for (int y = window.top; y < window.bottom; ++y)
    for (int x = window.left; x < window.right; ++x)
      ASSERT_EQ(PixelAt(after, x, y), PixelAt(before, x, y)) << x << "," << y;
}

TEST_F(X11WindowTest, PositionFollowsStateViewXAndY) {
  // Info() keeps only this object's address, so it is declared before cat and outlives it.
  RunSpec work;
  work.szName = kHeading;
  work.szDescription = "신용 승인 요청#GuideSeparator#설명";
  Info().pCurrentRunSpec = &work;
  // X and Y are handled separately: -1 centres the window across the screen, while 100 is taken as
  // the top row.
  Info().Para().SetPara(PARA_CAT_StateView_X, "-1", 1);
  Info().Para().SetPara(PARA_CAT_StateView_Y, "100", 1);
  CRunExecute_CAT cat(Info());
  cat.ShowStateView(false);
  const Pixels pixels = Screen().Grab();
  const int iLeft = (zebtest::kScreenWidth - 333) / 2;
  const int iRight = iLeft + 333;
  // The probes come in pairs on both sides of each edge: columns 344/345 and 677/678, rows 99/100
  // and 291/292. A shift or a wrong size of one pixel fails, as the body is grey and the root
  // black.
  EXPECT_EQ(PixelAt(pixels, iLeft, 103), kGrey);
  EXPECT_EQ(PixelAt(pixels, iLeft - 1, 103), zebtest::kRootColour);
  EXPECT_EQ(PixelAt(pixels, iRight - 1, 103), kGrey);
  EXPECT_EQ(PixelAt(pixels, iRight, 103), zebtest::kRootColour);
  EXPECT_EQ(PixelAt(pixels, iLeft + 3, 100), kGrey);
  EXPECT_EQ(PixelAt(pixels, iLeft + 3, 99), zebtest::kRootColour);
  EXPECT_EQ(PixelAt(pixels, iLeft + 3, 100 + 191), kGrey);
  EXPECT_EQ(PixelAt(pixels, iLeft + 3, 100 + 192), zebtest::kRootColour);
}

TEST_F(X11WindowTest, StateViewMessageReplacesTheTextAndTheHeading) {
  // This window only serves to learn at which row the underline lies when there is a heading. It
  // is gone before the parameter is set.
  auto pWithHeading = ShownWindow(0, 0, kHeading);
  const int iLine = pWithHeading->BodyArea().top - 10;
  pWithHeading.reset();
  // Set before the second window gets its text: the parameter has to win over both the text and
  // the heading that ShownWindow passes.
  Info().Para().SetPara(PARA_StateView_Message, "잠시만 기다려 주세요", 1);
  auto pDlg = ShownWindow(0, 0, kHeading);
  const Pixels pixels = Screen().Grab();
  EXPECT_EQ(pDlg->Heading(), "");
  EXPECT_EQ(pDlg->BodyArea().top, 10);
  const int iWidth = pDlg->ClientArea().right;
  // The strip is one pixel high, so a full count of 313 grey pixels means that no part of the
  // underline is left.
  EXPECT_EQ(Count(pixels, *pDlg, {10, iLine, iWidth - 10, iLine + 1}, kGrey), iWidth - 20)
      << "no underline (the message is one short line above it)";
  EXPECT_LT(Count(pixels, *pDlg, {10, 10, iWidth - 10, iLine}, kGrey), (iWidth - 20) * (iLine - 10))
      << "the message at the top";
}

TEST_F(X11WindowTest, SignStrokesAreDrawnOntoTheKeptBuffer) {
  auto pDlg = ShownWindow(0, 0, "", "확인[Enter]");
  // Without a heading the signature area is the client area below the top
  // inset: 333 / 128 and 182 / 64 pixels a step, a pen of 5 pixels.
  const double sx = 333 / 128.0;
  // The height is what remains below the 10-pixel inset, 192 - 10 = 182, and py adds that inset
  // back. Point (10, 10) comes to pixel (26, 38): 10 * 2.60 and 10 + 10 * 2.84, each cut to a
  // whole number.
  const double sy = 182 / 64.0;
  const auto px = [&](int x) { return static_cast<int>(x * sx); };
  const auto py = [&](int y) { return 10 + static_cast<int>(y * sy); };
  // One 16-bit value a point, x in the high byte and y in the low one: (10, 10) is 0x0A0A. The pen
  // lift 0xEAEA would be x = y = 234, outside the 128 x 64 steps, so it cannot clash with a real
  // point.
  const auto point = [](int x, int y) { return static_cast<std::uint16_t>(x << 8 | y); };
  // Three neighbouring points, a lift, two points 2 steps apart, then one 18 steps away. The last
  // is too far to be joined and must show as a dot.
  std::vector<std::uint16_t> points = {point(10, 10), point(11, 10), point(12, 10), 0xEAEA,
                                       point(20, 10), point(22, 10), point(40, 20)};
  pDlg->SetSignPoints(&points);
  Pixels pixels = Screen().Grab();
  // The midpoints tell a joined pair from a separate one. Points 10 and 12 lie at columns 26 and
  // 31, and column 28 between them is black. Points 12 and 20 lie at 31 and 52, and column 41 is
  // out of reach of the pen from either. A 5-pixel pen covers 2 pixels on each side of its line,
  // so row 40 is black and row 42 grey.
  const struct {
    const char* szWhere;
    int x, y;
    std::uint32_t rgb;
  } first[] = {
      {"a stroke's point", px(10), py(10), kBlack},
      {"between close points", (px(10) + px(12)) / 2, py(10), kBlack},
      {"across the pen lift", (px(12) + px(20)) / 2, py(10), kGrey},
      {"the point after the lift starts a stroke", (px(20) + px(22)) / 2, py(10), kBlack},
      {"no line to a far point", (px(22) + px(40)) / 2, (py(10) + py(20)) / 2, kGrey},
      {"the far point's dot", px(40), py(20), kBlack},
      {"pen width: 2 pixels off the line", px(11), py(10) + 2, kBlack},
      {"pen width: 4 pixels off the line", px(11), py(10) + 4, kGrey},
  };
  for (const auto& c : first) EXPECT_EQ(At(pixels, *pDlg, c.x, c.y), c.rgb) << c.szWhere;
  // The strokes go straight onto the grey body; the signature area gets no white ground.
  EXPECT_EQ(Count(pixels, *pDlg, {10, 10, 323, 50}, kWhite), 0);

  // New points are added; the earlier strokes stay.
  points.insert(points.end(), {point(41, 20), point(42, 21)});
  // The whole list is passed again, not just the two new points, and the window has to carry on
  // from the former last point: the pixel checked next lies between points 40 and 42.
  pDlg->SetSignPoints(&points);
  pixels = Screen().Grab();
  EXPECT_EQ(At(pixels, *pDlg, (px(40) + px(42)) / 2, (py(20) + py(21)) / 2), kBlack);
  EXPECT_EQ(At(pixels, *pDlg, px(10), py(10)), kBlack);
  EXPECT_EQ(At(pixels, *pDlg, (px(12) + px(20)) / 2, py(10)), kGrey);
  // Fewer points than drawn: the area is painted anew.
  points.resize(2);
  // Points (10, 10) and (11, 10) remain. The old far dot has to vanish, which adding strokes to
  // the kept buffer could not do.
  pDlg->SetSignPoints(&points);
  pixels = Screen().Grab();
  EXPECT_EQ(At(pixels, *pDlg, px(40), py(20)), kGrey);
  EXPECT_EQ(At(pixels, *pDlg, (px(10) + px(11)) / 2, py(10)), kBlack);
}

TEST_F(X11WindowTest, PgmKillShowsItsMessageInABoxBeforeTheProcessEnds) {
  const pid_t pid = ::fork();
  // Only the child makes this call, and it must not return, or a second copy of the test would run
  // on. Ending by abort also skips destructors, so the child's copy of the session does not stop
  // the X server that the parent still uses.
  if (pid == 0) PGM_KILL("Unit", "Func", 7, "%s", "Field definition without a key");
  ASSERT_GT(pid, 0);
  // A 480 x 200 box centred on the screen, its OK button at the bottom middle.
  const int iLeft = (zebtest::kScreenWidth - 480) / 2;
  const int iTop = (zebtest::kScreenHeight - 200) / 2;
  const Pixels pixels =
      Screen().GrabWhen([&](const Pixels& shot) { return PixelAt(shot, iLeft + 3, iTop + 3) == 0xF0F0F0; });
  // GrabWhen also returns its last picture when the time runs out, so the pixel is checked again
  // here.
  EXPECT_EQ(PixelAt(pixels, iLeft + 3, iTop + 3), 0xF0F0F0u);
  // Only the strip at the top of the box is counted, and the low bound of 20 pixels holds for
  // different fonts.
  EXPECT_GT(CountColour(pixels, iLeft + 12, iTop + 12, iLeft + 468, iTop + 40, kBlack), 20) << "the message";
  int iStatus = 0;
  // With WNOHANG, 0 means that the child is still running; an ended child would give its pid.
  EXPECT_EQ(::waitpid(pid, &iStatus, WNOHANG), 0) << "the box waits for the user";
  // The box starts at (272, 284), so the click falls on (512, 457), 27 pixels above its lower
  // edge.
  Screen().Click(iLeft + 240, iTop + 200 - 12 - 15);
  // Blocks until the child ends. iStatus can be read only after this has succeeded, hence ASSERT.
  ASSERT_EQ(::waitpid(pid, &iStatus, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGABRT);
}

class X11NoticeTest : public zebtest::XvfbTest {
protected:
  // The notice window's client area on screen: centred.
  static SRect OnScreen(const SRect& area) {
    // A notice without text is made just to ask for its size, so the result fits the shown notice
    // only as long as the size does not depend on the text.
    const SSize client = CDlg_Log(std::string()).ClientSize();
    const int x = (zebtest::kScreenWidth - client.cx) / 2;
    const int y = (zebtest::kScreenHeight - client.cy) / 2;
    return {x + area.left, y + area.top, x + area.right, y + area.bottom};
  }

  // Counts inside the border. With the border included, black would be found even while the text
  // is red.
  static int InBox(const Pixels& pixels, std::uint32_t rgb) {
    const SRect box = OnScreen(Inside(CDlg_Log::MessageArea()));
    return CountColour(pixels, box.left, box.top, box.right, box.bottom, rgb);
  }
};

TEST_F(X11NoticeTest, ClosesItselfAfterFiveSeconds) {
  {
    // The font configuration is read once per process: not in the time.
    CRun_ProcInfo info(1);
    CDlg_State warm(info, 0, 0, -1, -1);
    warm.Create(IDD_DLG_STATE);
    warm.SetStateMessage("text", "heading", "", "");
    warm.ShowWindow(true);
  }
  // ShowNotice returns only when the window has closed, so the time around the call is the time on
  // screen, plus up to 500 ms allowed for opening and closing.
  const long long llStart = zebtest::NowMs();
  ShowNotice(1, "테스트 서버[%s]로 전송합니다.", "test.approval.velmora.invalid");
  const long long llShown = zebtest::NowMs() - llStart;
  EXPECT_GE(llShown, 5000);
  EXPECT_LE(llShown, 5500);
}

TEST_F(X11NoticeTest, BlinksRedAndBlackInAWhiteBorderedBox) {
  // ShowNotice blocks, so it runs on a thread while this one takes pictures. Up to the join no
  // ASSERT may be used: leaving the test with the thread still joinable would end the program.
  std::thread notice([] { ShowNotice(1, "테스트 서버[%s]로 전송합니다.", "test"); });
  const auto red = [](const Pixels& pixels) { return InBox(pixels, kRed) > 0; };
  // White alone could be a box whose text is not drawn yet, so the text's colour is awaited too.
  const Pixels first = Screen().GrabWhen([](const Pixels& pixels) {
    return InBox(pixels, kWhite) > 0 && (InBox(pixels, kRed) > 0 || InBox(pixels, kBlack) > 0);
  });
  // Either colour may come first, so the checks compare with this one instead of expecting red.
  const bool bFirstRed = red(first);
  // The first change, then half a second into the next second (the
  // colour holds), then a second later (changed back).
  const Pixels changed =
      Screen().GrabWhen([&](const Pixels& pixels) { return red(pixels) != bFirstRed; }, 2000);
  ::poll(nullptr, 0, 500);
  // About 500 ms after the change. The next picture follows at about 1500 ms, the middle of the
  // following second, so both stay some 500 ms away from a change and bear some delay.
  const Pixels held = Screen().Grab();
  ::poll(nullptr, 0, 1000);
  const Pixels back = Screen().Grab();
  notice.join();
  const SRect box = OnScreen(CDlg_Log::MessageArea());
  EXPECT_EQ(PixelAt(first, box.left, box.top + 5), kBlack) << "border";
  EXPECT_EQ(PixelAt(first, box.left + 3, box.top + 3), kWhite);
  EXPECT_EQ(PixelAt(first, box.right - 4, box.bottom - 4), kWhite);
  EXPECT_NE(red(changed), bFirstRed) << "the colour changes within the first second";
  EXPECT_EQ(red(held), red(changed)) << "and holds for a second";
  EXPECT_EQ(red(back), bFirstRed) << "then changes back";
  // Sorts the two pictures by colour, so the counts below hold whichever colour came first.
  const Pixels& redText = bFirstRed ? first : changed;
  const Pixels& blackText = bFirstRed ? changed : first;
  EXPECT_GT(InBox(redText, kRed), 50);
  EXPECT_EQ(InBox(redText, kBlack), 0) << "red text has no black";
  EXPECT_GT(InBox(blackText, kBlack), 50);
  EXPECT_EQ(InBox(blackText, kRed), 0);
}

TEST_F(X11NoticeTest, CheckClosesItAtOnce) {
  long long llClosed = 0;
  std::thread notice([&] {
    ShowNotice(1, "%s", "Check");
    // Written by the notice thread and read only after join(), which orders the two accesses; no
    // atomic is needed.
    llClosed = zebtest::NowMs();
  });
  // Waits for the box to be painted; a click sent earlier would hit the bare root window.
  Screen().GrabWhen([](const Pixels& pixels) { return InBox(pixels, kWhite) > 0; });
  const SRect check = OnScreen(CDlg_Log::CheckArea());
  const long long llClick = zebtest::NowMs();
  Screen().Click((check.left + check.right) / 2, (check.top + check.bottom) / 2);
  notice.join();
  EXPECT_LT(llClosed - llClick, 1000) << "well before the five seconds";
}

TEST_F(X11NoticeTest, FlagZeroShowsNothing) {
  const long long llStart = zebtest::NowMs();
  ShowNotice(0, "%s", "not shown");
  // A notice that was shown would hold this call for about five seconds. The picture below could
  // not prove that alone, as the window would be gone by then.
  EXPECT_LT(zebtest::NowMs() - llStart, 1000);
  EXPECT_EQ(InBox(Screen().Grab(), kWhite), 0);
}

namespace {

// NoticeTextV takes a va_list, which a test cannot write inline; this wrapper builds one from
// ordinary arguments.
std::string NoticeText(const char* szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  std::string szText = NoticeTextV(szFormat, args);
  va_end(args);
  return szText;
}

} // namespace

TEST(NoticeText, IsCutAt1023Characters) {
  const std::string szLong(2000, 'x');
  // The format has only two characters, so the limit is seen to apply to the finished text: 2000
  // letters come out as 1023. The shorter text after it passes through whole.
  EXPECT_EQ(NoticeText("%s", szLong.c_str()), std::string(1023, 'x'));
  EXPECT_EQ(NoticeText("테스트 서버[%s]로 전송합니다.", "test"), "테스트 서버[test]로 전송합니다.");
}
