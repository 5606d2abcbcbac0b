// The status window shown while the module waits for the terminal or a
// device: the running work's name as heading, a short guide text and up to
// two buttons, the right one cancelling. This is its model; a backend of
// the platform (platform/StateView.h) puts it on screen.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Run_ProcInfo.h"
#include "platform/StateView.h"

constexpr int IDD_DLG_STATE = 101;

class CDlg_State final : public CStateViewModel {
public:
  enum enumButtonState {
    BUTTON_NONE = 0,
    BUTTON1_DOWN = -1,
    BUTTON2_DOWN = -2,
    BUTTON1_CLICKED = 1,
    BUTTON2_CLICKED = 2, // cancel
  };

  // Negative position: centred on the screen; negative size: the
  // template's. Holds the owner busy for as long as the object lives.
  CDlg_State(CRun_ProcInfo& owner, int iX, int iY, int iSizeX, int iSizeY);
  ~CDlg_State();
  CDlg_State(const CDlg_State&) = delete;
  CDlg_State& operator=(const CDlg_State&) = delete;

  // Makes the (hidden) window when it does not exist yet.
  bool Create(int iTemplate);
  bool Exists() const { return m_bExists; }
  void ShowWindow(bool bShow);
  bool IsShown() const override { return m_bShown; }
  void DestroyWindow();

  // New texts: buttons reset, the window repainted. A non-empty parameter
  // StateView_Message replaces the main text and drops the heading.
  void SetStateMessage(const std::string& szMain, const std::string& szHeading, const std::string& szButton1,
                       const std::string& szButton2);

  // The exchange waits for an answer until the span's end, or no longer
  // (none); the window is told.
  void SetWait(std::optional<SWaitSpan> wait);
  std::optional<SWaitSpan> Wait() const override { return m_wait; }

  int GetButtonState() const { return m_iButtonState; }
  void ResetButtonState() { m_iButtonState = BUTTON_NONE; }

  // Attaches the sign points (each x << 8 | y, 0xEA in either byte a pen
  // lift) and repaints: only the points not yet drawn are added to the
  // window. None detaches them; new texts do too.
  void SetSignPoints(const std::vector<std::uint16_t>* pPoints);

  // From the window system (client coordinates).
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  // ESC in the window: cancels the running exchange as the POS's cancel does.
  void OnEscape() override;
  // Enter in the window: confirms on a running device exchange as the POS's
  // confirmation does.
  void OnEnter() override;
  void OnSize(int cx, int cy) override;
  void OnPaint(CStateCanvas& canvas) override;

  // What the window shows.
  const std::string& MainText() const override { return m_szMainText; }
  const std::string& Heading() const override { return m_szHeading; }
  const std::string& DrawnHeading() const override { return m_szDrawnHeading; }
  const std::string& Button1Text() const override { return m_szButton1; }
  const std::string& Button2Text() const override { return m_szButton2; }
  SRect Button1Area() const override;
  SRect Button2Area() const override;
  SRect BodyArea() const override { return m_bodyArea; }
  SRect ClientArea() const { return m_clientArea; }
  SRect WindowRect() const { return {m_iX, m_iY, m_iX + m_iSizeX, m_iY + m_iSizeY}; }

  // The client size of dialog template 101.
  static SSize TemplateClientSize();

private:
  void OnInitDialog();
  int PaintHeading(CStateCanvas& canvas);
  void PaintSignPoints(CStateCanvas& canvas);
  void PaintMainText(CStateCanvas& canvas);
  void PaintButtons(CStateCanvas& canvas, int iLineHeight);

  CRun_ProcInfo& m_owner;
  CBusyHolder m_ownerHold;
  std::unique_ptr<CStateViewBackend> m_backend;
  bool m_bExists = false;
  bool m_bShown = false;
  std::string m_szMainText;
  std::string m_szHeading;
  std::optional<SWaitSpan> m_wait;
  std::string m_szDrawnHeading;
  std::string m_szButton1;
  std::string m_szButton2;
  // The mouse may come from a thread of the window system.
  mutable std::mutex m_buttonLock;
  SRect m_button1Area;
  SRect m_button2Area;
  SRect m_bodyArea;
  std::atomic<int> m_iButtonState{BUTTON_NONE};
  SRect m_clientArea;
  const std::vector<std::uint16_t>* m_pSignPoints = nullptr;
  int m_iPointsDrawn = 1;
  int m_iX;
  int m_iY;
  int m_iSizeX;
  int m_iSizeY;
};
