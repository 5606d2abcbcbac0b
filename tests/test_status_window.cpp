/*
 * Checks the status window by plain calls: a CDlg_State is built over a process record, created
 * from its template, given texts, and then asked for its rectangles, texts and button state. Order
 * matters, because construction makes no window, creation leaves it hidden, and button areas
 * appear once it is shown. Presses, keys and paints are fed in by hand, and a recording canvas
 * takes the drawing calls. Parameters of the same record can change texts, position and
 * visibility, so they are set before the window is made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cat/RunExecute_CAT.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"
#include "ui/Dlg_State.h"

namespace {

// The headless template size: 222 x 118 dialog units at 6 x 13 pixel base units.
constexpr int kTemplateX = 333;
// Horizontal units are quarters of the base width, vertical ones eighths of the base height: 222 x
// 6 / 4 is exactly 333, 118 x 13 / 8 is 191.75 and rounds up to 192.
constexpr int kTemplateY = 192;
constexpr int kScreenX = 1024;
constexpr int kScreenY = 768;
constexpr const char* kCancel = "취소[ESC]";

// Owns the process record the windows refer to. A window changes the record's busy count when it
// is built and destroyed, so it has to be gone before TearDown releases the record.
class StatusWindowTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
  }
  void TearDown() override {
    m_pInfo.reset();
    ModuleFolderTest::TearDown();
  }

  CRun_ProcInfo& Info() { return *m_pInfo; }

  // A shown window with the terminal's buttons.
  std::unique_ptr<CDlg_State> ShownWindow(const std::string& szButton1, const std::string& szButton2) {
    auto pDlg = std::make_unique<CDlg_State>(Info(), -1, -1, -1, -1);
    pDlg->Create(IDD_DLG_STATE);
    pDlg->SetStateMessage("text", "heading", szButton1, szButton2);
    // Needed before a click: a hidden window reports no button areas, so Centre would give (0,0).
    pDlg->ShowWindow(true);
    return pDlg;
  }

  std::unique_ptr<CRun_ProcInfo> m_pInfo;
};

struct SPoint {
  int x;
  int y;
};

SPoint Centre(const SRect& area) { return {(area.left + area.right) / 2, (area.top + area.bottom) / 2}; }

} // namespace

TEST_F(StatusWindowTest, PlacesTheWindowByPositionAndSize) {
  // A negative position centres its own axis; a negative size takes the template's. Centring
  // truncates, so (1024 - 333) / 2 is 345. In the last row -5 counts as -1 does: x runs from 312
  // to 712 and y from 284 to 484.
  const struct {
    int iX, iY, iSizeX, iSizeY;
    SRect window;
  } cases[] = {
      {-1, -1, -1, -1, {345, 288, 345 + kTemplateX, 288 + kTemplateY}},
      {-1, 100, -1, -1, {345, 100, 345 + kTemplateX, 100 + kTemplateY}},
      {20, 30, -1, -1, {20, 30, 20 + kTemplateX, 30 + kTemplateY}},
      {-5, -1, 400, 200, {(kScreenX - 400) / 2, (kScreenY - 200) / 2, 712, 484}},
  };
  for (const auto& c : cases) {
    CDlg_State dlg(Info(), c.iX, c.iY, c.iSizeX, c.iSizeY);
    EXPECT_FALSE(dlg.Exists());
    ASSERT_TRUE(dlg.Create(IDD_DLG_STATE));
    EXPECT_TRUE(dlg.Exists());
    EXPECT_FALSE(dlg.IsShown()) << "made hidden";
    EXPECT_EQ(dlg.WindowRect(), c.window) << c.iX << "," << c.iY;
    EXPECT_EQ(dlg.ClientArea(), (SRect{0, 0, c.window.Width(), c.window.Height()}));
  }
}

TEST_F(StatusWindowTest, TextsComeFromTheWorkOrFromStateViewMessage) {
  // Text from #GuideSeparator# on is left out, so a message that begins with it shows no main
  // text. A StateView_Message with text replaces the main text and drops the heading, but leaves
  // the buttons as given.
  const struct {
    const char* szMessage; // StateView_Message
    const char* szMain;
    std::string szShownMain;
    std::string szShownHeading;
  } cases[] = {
      {"", "신용 승인#GuideSeparator#입력 항목 설명", "신용 승인", "Credit"},
      {"", "신용 승인", "신용 승인", "Credit"},
      {"", "#GuideSeparator#입력 항목 설명", "", "Credit"},
      {"잠시만 기다려 주세요", "신용 승인", "잠시만 기다려 주세요", ""},
  };
  for (const auto& c : cases) {
    Info().Para().SetPara(PARA_StateView_Message, c.szMessage, 1);
    CDlg_State dlg(Info(), -1, -1, -1, -1);
    dlg.Create(IDD_DLG_STATE);
    dlg.SetStateMessage(c.szMain, "Credit", "", kCancel);
    EXPECT_EQ(dlg.MainText(), c.szShownMain) << c.szMain;
    EXPECT_EQ(dlg.Heading(), c.szShownHeading) << c.szMain;
    EXPECT_EQ(dlg.Button1Text(), "");
    EXPECT_EQ(dlg.Button2Text(), kCancel);
  }
}

TEST_F(StatusWindowTest, ALongHeadingIsCutWhenDrawn) {
  CDlg_State dlg(Info(), -1, -1, -1, -1);
  dlg.Create(IDD_DLG_STATE);
  dlg.ShowWindow(true);
  const std::string szLong(120, 'H');
  dlg.SetStateMessage("text", szLong, "", kCancel);
  EXPECT_EQ(dlg.Heading(), szLong);
  EXPECT_EQ(dlg.DrawnHeading(), std::string(98, 'H'));
  EXPECT_EQ(dlg.BodyArea().top, 10 + 16 + 10) << "the body starts below the underlined heading";
  dlg.SetStateMessage("text", "", "", kCancel);
  EXPECT_EQ(dlg.BodyArea().top, 10);
}

TEST_F(StatusWindowTest, ButtonsSitAtTheBottomOnlyWhenTheyHaveText) {
  auto pDlg = ShownWindow("", kCancel);
  // 192 less the margin of 10 and a button height of 36 gives 146. Integer halving puts the middle
  // at 166, so the first button spans 10 to 156 and the second 176 to 323.
  const int iButtonTop = kTemplateY - 10 - (16 + 20);
  EXPECT_EQ(pDlg->Button1Area(), SRect{});
  EXPECT_EQ(pDlg->Button2Area(), (SRect{kTemplateX / 2 + 10, iButtonTop, kTemplateX - 10, kTemplateY - 10}));
  pDlg->SetStateMessage("text", "heading", "확인[Enter]", kCancel);
  EXPECT_EQ(pDlg->Button1Area(), (SRect{10, iButtonTop, kTemplateX / 2 - 10, kTemplateY - 10}));
}

TEST_F(StatusWindowTest, AHiddenWindowPaintsNoButtons) {
  CDlg_State dlg(Info(), -1, -1, -1, -1);
  dlg.Create(IDD_DLG_STATE);
  dlg.SetStateMessage("text", "heading", "", kCancel);
  EXPECT_EQ(dlg.Button2Area(), SRect{});
  dlg.ShowWindow(true);
  EXPECT_NE(dlg.Button2Area(), SRect{});
}

TEST_F(StatusWindowTest, AClickNeedsPressAndReleaseOnTheSameButton) {
  auto pDlg = ShownWindow("확인[Enter]", kCancel);
  const SPoint one = Centre(pDlg->Button1Area());
  const SPoint two = Centre(pDlg->Button2Area());
  const SPoint off = {5, 5};
  // iPressed is the state between press and release, iResult the one after. A press arms the
  // button under the pointer; a release on the same button makes it a click, and elsewhere goes
  // back to BUTTON_NONE.
  const struct {
    const char* szName;
    SPoint down;
    SPoint up;
    int iPressed;
    int iResult;
  } cases[] = {
      {"cancel", two, two, CDlg_State::BUTTON2_DOWN, CDlg_State::BUTTON2_CLICKED},
      {"first button", one, one, CDlg_State::BUTTON1_DOWN, CDlg_State::BUTTON1_CLICKED},
      {"pressed on cancel, released elsewhere", two, off, CDlg_State::BUTTON2_DOWN, CDlg_State::BUTTON_NONE},
      {"pressed on cancel, released on the other", two, one, CDlg_State::BUTTON2_DOWN,
       CDlg_State::BUTTON_NONE},
      {"pressed elsewhere, released on cancel", off, two, CDlg_State::BUTTON_NONE, CDlg_State::BUTTON_NONE},
  };
  for (const auto& c : cases) {
    pDlg->ResetButtonState();
    pDlg->OnLButtonDown(c.down.x, c.down.y);
    EXPECT_EQ(pDlg->GetButtonState(), c.iPressed) << c.szName;
    pDlg->OnLButtonUp(c.up.x, c.up.y);
    EXPECT_EQ(pDlg->GetButtonState(), c.iResult) << c.szName;
  }
  pDlg->SetStateMessage("text", "heading", "", kCancel);
  EXPECT_EQ(pDlg->GetButtonState(), CDlg_State::BUTTON_NONE) << "new texts reset the buttons";
}

TEST_F(StatusWindowTest, AClickWhereNoButtonIsDrawnDoesNothing) {
  auto pDlg = ShownWindow("확인[Enter]", kCancel);
  const SPoint one = Centre(pDlg->Button1Area());
  pDlg->SetStateMessage("text", "heading", "", kCancel);
  pDlg->OnLButtonDown(one.x, one.y);
  pDlg->OnLButtonUp(one.x, one.y);
  EXPECT_EQ(pDlg->GetButtonState(), CDlg_State::BUTTON_NONE);
}

TEST_F(StatusWindowTest, TheWindowObjectHoldsTheInstanceBusy) {
  const int iBefore = Info().BusyCount();
  {
    CDlg_State dlg(Info(), -1, -1, -1, -1);
    EXPECT_EQ(Info().BusyCount(), iBefore + 1);
    dlg.Create(IDD_DLG_STATE);
    // Closing the window leaves the count alone: the constructor raised it and the destructor
    // lowers it.
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.Exists());
    EXPECT_EQ(Info().BusyCount(), iBefore + 1) << "until the object is gone";
  }
  EXPECT_EQ(Info().BusyCount(), iBefore);
}

TEST_F(StatusWindowTest, TheTerminalWindowFollowsStateViewShow) {
  RunSpec work;
  work.szName = "RurezaruRizi_Tell/CreditAuth_D6";
  work.szDescription = "신용 승인 요청#GuideSeparator#설명";
  Info().pCurrentRunSpec = &work;
  Info().Para().SetPara(PARA_CAT_StateView_Y, "100", 1);
  // The value is compared with "true" without regard to case, and "yes" does not count. bAlways
  // shows the window even against "false". A window that stays hidden is still created and given
  // its texts.
  const struct {
    const char* szShow;
    bool bAlways;
    bool bShown;
  } cases[] = {
      {"true", false, true}, {"TRUE", false, true}, {"false", false, false},
      {"yes", false, false}, {"false", true, true},
  };
  for (const auto& c : cases) {
    Info().Para().SetPara(PARA_CAT_StateView_Show, c.szShow, 1);
    CRunExecute_CAT cat(Info());
    cat.ShowStateView(c.bAlways);
    CDlg_State& dlg = cat.StateView();
    EXPECT_TRUE(dlg.Exists());
    EXPECT_EQ(dlg.IsShown(), c.bShown) << c.szShow << " " << c.bAlways;
    EXPECT_EQ(dlg.MainText(), "신용 승인 요청");
    EXPECT_EQ(dlg.Heading(), work.szName);
    EXPECT_EQ(dlg.Button1Text(), "");
    EXPECT_EQ(dlg.Button2Text(), kCancel);
    EXPECT_EQ(dlg.WindowRect().left, (kScreenX - kTemplateX) / 2);
    EXPECT_EQ(dlg.WindowRect().top, 100);
  }
}

// What a paint draws of a signature: its lines and dots (pens wider than the
// heading's underline), and whether the client area was cleared first.
struct SStroke {
  int x0, y0, x1, y1, iPen;
  bool operator==(const SStroke&) const = default;
};

// Records the strokes of one paint. bCleared stays true once set and strokes add up, so a paint
// needs its own canvas.
class CStrokeCanvas final : public CStateCanvas {
public:
  void SelectFont(int) override {}
  // A fixed 8 pixels a byte and 16 high; the height is what puts the signature area at 36.
  SSize TextExtent(const std::string& szText) override { return {static_cast<int>(szText.size()) * 8, 16}; }
  void DrawText(int, int, const std::string&, std::uint32_t) override {}
  void FillRect(const SRect&, std::uint32_t rgb) override { bCleared = bCleared || rgb == 0xDEDEDE; }
  void FrameRect(const SRect&, std::uint32_t) override {}
  void DrawLine(int x0, int y0, int x1, int y1, int iPen, std::uint32_t) override {
    if (iPen > 1) strokes.push_back({x0, y0, x1, y1, iPen});
  }
  void DrawDot(int x, int y, int iPen, std::uint32_t) override { strokes.push_back({x, y, x, y, iPen}); }

  std::vector<SStroke> strokes;
  bool bCleared = false;
};

// The signature area starts below the heading's line (client 333 x 192,
// heading 16 high: 36 down); 128 x 64 steps over the rest, pen 5.
TEST_F(StatusWindowTest, SignPointsAreDrawnOnceEachAndJoinedWhenClose) {
  CDlg_State dlg(Info(), -1, -1, -1, -1);
  dlg.Create(IDD_DLG_STATE);
  dlg.SetStateMessage("text", "heading", "", kCancel);
  CStrokeCanvas before;
  dlg.OnPaint(before); // the window as it is before the pad's first point
  // The two bytes of a point are steps, one for each axis. 0x0A is 10: 333 x 10 / 128 gives 26
  // across, and 36 + 156 x 10 / 64 gives 60 down, both truncated. 0x0B gives 28 and 62.
  std::vector<std::uint16_t> points = {0x0A0A, 0x0B0B};
  // The window keeps the address: later paints see points added or removed without another call,
  // so the vector has to outlive those paints.
  dlg.SetSignPoints(&points);
  CStrokeCanvas first;
  dlg.OnPaint(first);
  // The first point is its own predecessor.
  const std::vector<SStroke> firstStrokes = {
      {26, 60, 26, 60, 5}, {26, 60, 26, 60, 5}, {26, 60, 28, 62, 5}, {28, 62, 28, 62, 5}};
  EXPECT_EQ(first.strokes, firstStrokes);
  EXPECT_TRUE(first.bCleared);

  // Only the new points: a far one gets its dot alone, a pen lift and the
  // point after it nothing, the next near one its line and dot.
  points.insert(points.end(), {0x1E1E, 0xEAEA, 0x1F1F, 0x2020});
  CStrokeCanvas second;
  dlg.OnPaint(second);
  // 0x1E is 19 steps from 0x0B, too far for a line. 0xEAEA is the pen lift, after which 0x1F1F
  // merely serves as the start of the line to 0x2020, from (80,111) to (83,114).
  const std::vector<SStroke> secondStrokes = {
      {78, 109, 78, 109, 5}, {80, 111, 83, 114, 5}, {83, 114, 83, 114, 5}};
  EXPECT_EQ(second.strokes, secondStrokes);
  EXPECT_FALSE(second.bCleared) << "the strokes drawn stay";

  // The signature started again: a clean area.
  points.clear();
  // Emptying the list makes the window forget how many points it has drawn and clear the area.
  CStrokeCanvas third;
  dlg.OnPaint(third);
  EXPECT_TRUE(third.strokes.empty());
  EXPECT_TRUE(third.bCleared);
}

// Keys in the window reach the running exchange as the POS's calls do: ESC
// cancels, Enter confirms; outside an exchange both are forgotten.
TEST_F(StatusWindowTest, EscAndEnterInTheWindowReachTheRunningExchange) {
  auto pDlg = ShownWindow("확인[Enter]", kCancel);
  pDlg->OnEnter();
  pDlg->OnEscape();
  // Opened after the first two keys, so neither may surface in it.
  CExchangeScope exchange(Info().exchangeSignal);
  EXPECT_FALSE(Info().exchangeSignal.TakeConfirm());
  EXPECT_FALSE(Info().exchangeSignal.TakeCancel());
  pDlg->OnEnter();
  // Taking consumes the request: the same confirm is gone when asked for again at the end.
  EXPECT_TRUE(Info().exchangeSignal.TakeConfirm());
  EXPECT_FALSE(Info().exchangeSignal.TakeCancel());
  pDlg->OnEscape();
  EXPECT_TRUE(Info().exchangeSignal.TakeCancel());
  EXPECT_FALSE(Info().exchangeSignal.TakeConfirm());
}
