// What the simulator needs from the operating system: a serial line (a
// pseudo-terminal it creates, or a device it opens), a symbolic link to it,
// the stop signals and the text conversion for scenario texts. One backend
// per operating system implements it (pty_posix.cpp now).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace catsim {

enum class WaitResult { Readable, Deadline, Stopped, LineGone };

class SerialLine {
public:
  // A new pseudo-terminal: the simulator holds the master side, the POS
  // opens the slave, whose path Name() gives.
  static std::unique_ptr<SerialLine> OpenPseudoTerminal(std::string& szError);
  // An existing device (a real port or one end of a pair), set to raw 8N1 at
  // iBaudrate.
  static std::unique_ptr<SerialLine> OpenDevice(const std::string& szPath, int iBaudrate,
                                                std::string& szError);

  virtual ~SerialLine() = default;
  virtual const std::string& Name() const = 0;
  // Blocks until bytes can be read, a stop signal came or the monotonic
  // deadline (ms) passed; no deadline waits without limit.
  virtual WaitResult Wait(std::optional<std::uint64_t> uDeadlineMs) = 0;
  // Bytes waiting now (0 when none).
  virtual std::size_t Read(std::uint8_t* pBuffer, std::size_t nSize) = 0;
  // Writes all bytes, waiting at most iTimeoutMs for room; false on failure.
  virtual bool Write(const std::uint8_t* pData, std::size_t nSize, int iTimeoutMs) = 0;
  // The line speed in bits per second as the POS side last set it; 0 when it
  // cannot be told.
  virtual int Speed() const = 0;
  // Drops the line as a pulled cable would.
  virtual void HangUp() = 0;
};

// Makes szLinkPath a symbolic link to szTarget, replacing an old link (not a
// file). False with a reason on failure.
bool MakeLink(const std::string& szTarget, const std::string& szLinkPath, std::string& szError);
// Removes the link only while it still points at szTarget.
void RemoveLink(const std::string& szLinkPath, const std::string& szTarget);

// SIGTERM, SIGINT and SIGHUP make every Wait return Stopped from then on.
void InstallStopSignals();

// Scenario texts are written in UTF-8; the line carries CP949. A text that
// is not valid UTF-8 is taken to be CP949 already and returned as it is.
std::string ToLineCharset(const std::string& szText);

} // namespace catsim
