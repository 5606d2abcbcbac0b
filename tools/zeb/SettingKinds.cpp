/*
 * Maps a parameter ID to the kind of value it takes: a phrase that says what is expected and a
 * function that tests a text. SettingKindOf searches the one table in Kinds(), whose rows pair a
 * kind with the IDs that share it. The tests work on the text as typed and change nothing, and the
 * number tests all go through IsNumberIn. An ID in no row gives nullptr, which stands for free
 * text.
 */
#include "SettingKinds.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/SerialPort.h"
#include "support/DB_Parameter.h"

namespace {

// Decimal digits with an optional minus sign, within [lLow, lHigh].
bool IsNumberIn(const std::string& szValue, long lLow, long lHigh) {
  // The sign is not counted as a digit, so "-" alone leaves 0 digits and is refused like the empty
  // text.
  const std::size_t nDigits = szValue.size() - (szValue.starts_with('-') ? 1 : 0);
  // Ten digits hold 2147483647 and keep atoll far from overflow; leading zeros count too, so
  // "00000000001" is refused.
  if (nDigits == 0 || nDigits > 10) return false;
  for (std::size_t i = szValue.size() - nDigits; i < szValue.size(); ++i)
    if (szValue[i] < '0' || szValue[i] > '9') return false;
  const long long llValue = std::atoll(szValue.c_str());
  return llValue >= lLow && llValue <= lHigh;
}

bool IsCount(const std::string& szValue) { return IsNumberIn(szValue, 0, 2147483647); }
bool IsPosition(const std::string& szValue) { return IsNumberIn(szValue, -2147483647, 2147483647); }
bool IsTcpPort(const std::string& szValue) { return IsNumberIn(szValue, 1, 65535); }

// The module compares switches with "true" without regard to case; "false"
// is the other value people mean.
bool IsSwitch(const std::string& szValue) {
  std::string szLower;
  // Folds ASCII letters by hand, so the result does not depend on the locale.
  for (char c : szValue) szLower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return szLower == "true" || szLower == "false";
}

bool IsBaudRate(const std::string& szValue) {
  if (!IsCount(szValue)) return false;
  // Compares as text, so a listed rate typed with a leading zero is still refused.
  for (std::uint32_t dwRate : zeb::platform::SerialBaudRates())
    if (std::to_string(dwRate) == szValue) return true;
  return false;
}

std::string BaudRateList() {
  std::string szList;
  for (std::uint32_t dwRate : zeb::platform::SerialBaudRates())
    szList += (szList.empty() ? "" : ", ") + std::to_string(dwRate);
  return szList;
}

struct SKindRows {
  SSettingKind kind;
  std::vector<int> ids;
};

const std::vector<SKindRows>& Kinds() {
  // Built once, at the first call, and never changed, so the pointers SettingKindOf hands out stay
  // valid.
  static const std::vector<SKindRows> kinds = {
      {{"a whole number of milliseconds (0 to 2147483647)", IsCount},
       {PARA_TimeOut_Connect, PARA_TimeOut_HelloSND, PARA_TimeOut_HelloRCV, PARA_TimeOut_TranSND,
        PARA_TimeOut_TranRCV, PARA_Equipment_TimeOut, PARA_SCR_TimeOut_Integrity_Check,
        PARA_SCR_TimeOut_KeyDown, PARA_SCR_TimeOut_IC_SecondGeneration, PARA_SCR_TimeOut_State,
        PARA_SCR_TimeOut_PaymentRequest, PARA_SCR_TimeOut_Search, PARA_CAT_TimeOut,
        PARA_CAT_TimeOut_RecvComplete, PARA_CAT_TimeOut_RecvDLEMsg}},
      {{"a whole number of days (0 to 2147483647)", IsCount}, {PARA_LogPeriod}},
      {{"a whole number (0 to 2147483647)", IsCount}, {PARA_TransactionSerialNumber}},
      {{"a whole number of pixels, negative for the default", IsPosition},
       {PARA_Equipment_StateView_X, PARA_Equipment_StateView_Y, PARA_Equipment_StateView_SizeX,
        PARA_Equipment_StateView_SizeY, PARA_CAT_StateView_X, PARA_CAT_StateView_Y}},
      {{"a TCP port number (1 to 65535)", IsTcpPort},
       {PARA_A4_Port, PARA_A4_Test_Port, PARA_A5_Port, PARA_A5_Test_Port}},
      {{"true or false", IsSwitch},
       {PARA_RealMode, PARA_CommunicationsSecurity, PARA_A4_Security, PARA_A5_Security,
        PARA_Equipment_StateView_Show, PARA_CAT_StateView_Show}},
      {{"one of the line speeds " + BaudRateList(), IsBaudRate},
       {PARA_Equipment_Baudrate, PARA_SCR_Baudrate, PARA_CAT_Baudrate}},
  };
  return kinds;
}

} // namespace

const SSettingKind* SettingKindOf(int iParaID) {
  for (const SKindRows& row : Kinds())
    for (int iID : row.ids)
      if (iID == iParaID) return &row.kind;
  return nullptr;
}
