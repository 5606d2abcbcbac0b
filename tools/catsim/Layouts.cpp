/*
 * Describes the simulated terminal's messages as tables of field rows, and uses them both to take
 * requests apart and to put answers together. DecodeRequest finds the work by the first two text
 * bytes, then RequestCutter moves one position along the rows. ComposeResponse walks a response
 * layout, filling rows from an override or a template, which may read request fields back by key;
 * the key strings therefore tie the two sets of tables together. ExpectedTextLength runs the
 * request rows over an unfinished text to find where its binary data ends.
 */
#include "Layouts.h"

#include <cstdlib>
#include <cstring>

namespace catsim {
namespace {

using enum FieldKind;

// ---- Requests: what the POS sends -------------------------------------------

const Layout kPrintRequest = {
    {"DATA SIZE", Digits, 4},
    {"DATA", Sized, 8192, "DATA SIZE"},
};

// CAT ID and the serial number stand back to back with no FS between them, so they are cut by
// width alone: offsets 3 to 10 and 11 to 16 of the text. Card Data then starts at offset 17 and
// runs to FS2.
const Layout kSignRequest = {
    {"FS1", Separator, 1},       {"CAT ID", Text, 8},     {"Transaction Serial Number", Text, 6},
    {"Card Data", Variable, 21}, {"FS2", Separator, 1},   {"Msg 1", Variable, 16},
    {"FS3", Separator, 1},       {"Msg 2", Variable, 16}, {"FS4", Separator, 1},
    {"Msg 3", Variable, 16},     {"FS5", Separator, 1},   {"Msg 4", Variable, 16},
    {"FS6", Separator, 1},
};

// The answer's KEY Index template finds its value through this table's key, so both spellings must
// stay equal. MaskCardNumbers likewise finds Card Data by its exact key.
const Layout kPinRequest = {
    {"FS1", Separator, 1}, {"CAT ID", Text, 8},        {"FS2", Separator, 1}, {"KEY Index", Variable, 2},
    {"FS3", Separator, 1}, {"TPK Data", Variable, 32}, {"FS4", Separator, 1}, {"Card Data", Variable, 37},
    {"FS5", Separator, 1}, {"PIN Kind", Variable, 2},  {"FS6", Separator, 1}, {"Msg 1", Variable, 16},
    {"FS7", Separator, 1}, {"Msg 2", Variable, 16},    {"FS8", Separator, 1},
};

// Size counts Width and Height (4 bytes) and the image data.
const Layout kImageSingleRequest = {
    {"Size", Digits, 4},
    {"Width", BinaryLE, 2},
    {"Height", BinaryLE, 2},
    {"ImageData", Sized, 4096, "Size", 4},
};

// Width and Height are part of Size here too, hence the 4 in the last row. With Size 0104 the
// fixed fields end at offset 13 and the image takes 100 bytes, so the text is 113 bytes long.
const Layout kImageMultiRequest = {
    {"Index", Digits, 2},   {"FS1", Separator, 1},   {"Size", Digits, 4},
    {"Width", BinaryLE, 2}, {"Height", BinaryLE, 2}, {"ImageData", Sized, 4096, "Size", 4},
};

// Index 4 is "Installment Period" (credit) or "Transaction Type" (cash receipt).
const Layout kCardRequest = {
    {"FS1", Separator, 1},         {"Business Number", Text, 10},
    {"FS2", Separator, 1},         {"Installment Period", Variable, 2},
    {"FS3", Separator, 1},         {"Transaction Amount", Variable, 10},
    {"FS4", Separator, 1},         {"Service Amount", Variable, 9},
    {"FS5", Separator, 1},         {"Tax Amount", Digits, 9},
    {"Taxable Amount", Digits, 9}, {"Non-Taxable Amount", Digits, 9},
    {"FS6", Separator, 1},         {"Original Authorization Number", Variable, 12},
    {"FS7", Separator, 1},         {"Original Authorization Date", Variable, 8},
    {"FS8", Separator, 1},         {"Receipt Print Flag", Variable, 1},
    {"FS9", Separator, 1},         {"User Data", Variable, 36},
    {"FS10", Separator, 1},        {"Cancel Reason", Variable, 1},
    {"FS11", Separator, 1},        {"Select CAT ID", Variable, 8},
    {"FS12", Separator, 1},
};

// Business Number, Transaction Amount, Original Authorization Date and Select CAT ID must be
// spelled as in kCardRequest, because the shared kTransactionResponse reads them by key. A changed
// key would still compile, but the answer would carry an empty field or the template's default.
const Layout kPointRequest = {
    {"FS1", Separator, 1},  {"Business Number", Text, 10},
    {"FS2", Separator, 1},  {"Point Transaction Type", Variable, 2},
    {"FS3", Separator, 1},  {"Transaction Amount", Variable, 10},
    {"FS4", Separator, 1},  {"Original Authorization Number", Variable, 12},
    {"FS5", Separator, 1},  {"Original Authorization Date", Variable, 8},
    {"FS6", Separator, 1},  {"Point Card Type", Variable, 2},
    {"FS7", Separator, 1},  {"Goods Code", Variable, 4},
    {"FS8", Separator, 1},  {"Receipt Print Flag", Variable, 1},
    {"FS9", Separator, 1},  {"User Data", Variable, 36},
    {"FS10", Separator, 1}, {"Select CAT ID", Variable, 8},
    {"FS11", Separator, 1},
};

// Templates in kCashIcResponse read back just Business Number and Select CAT ID. Transaction Type
// is decoded but not echoed, unlike in the cash receipt works.
const Layout kCashIcRequest = {
    {"FS1", Separator, 1}, {"Business Number", Text, 10},
    {"FS2", Separator, 1}, {"Transaction Type", Variable, 2},
    {"FS3", Separator, 1}, {"Original Authorization Date", Variable, 8},
    {"FS4", Separator, 1}, {"Original IC Transaction Unique Number", Variable, 13},
    {"FS5", Separator, 1}, {"Transaction Amount", Variable, 9},
    {"FS6", Separator, 1}, {"Receipt Print Flag", Variable, 1},
    {"FS7", Separator, 1}, {"Select CAT ID", Variable, 8},
    {"FS8", Separator, 1},
};

// Every row has a fixed width, so a full request is 25 text bytes: 2 of work type, 3 separators
// and two fields of 10. A text of 24 bytes decodes as well when just the last FS is left out.
const Layout kDownloadRequest = {
    {"FS1", Separator, 1},           {"Business Number", Text, 10}, {"FS2", Separator, 1},
    {"CAT Serial Number", Text, 10}, {"FS3", Separator, 1},
};

// ---- Responses: what the simulator answers -----------------------------------

const Layout kSignResponse = {
    {"FS1", Separator, 1},        {"LCD Type", Text, 1, "G"},      {"Define Function", Text, 2, "SP"},
    {"Model No", Text, 3, "100"}, {"SW Version", Text, 2, "12"},   {"Compress Method", Text, 2, "00"},
    {"FS2", Separator, 1},        {"Hash Data", Variable, 32, ""}, {"FS3", Separator, 1},
    {"Sign Data", Hex, 1536, ""}, {"FS4", Separator, 1},
};

// An empty or absent KEY Index in the request gives 01. PIN Block is a Variable row, so its 16
// characters go out as text; a Hex row would turn them into 8 bytes.
const Layout kPinResponse = {
    {"FS1", Separator, 1}, {"KEY Index", Variable, 2, "${KEY Index|01}"},
    {"FS2", Separator, 1}, {"PIN Block", Variable, 16, "8F3A2C19D04B7E65"},
    {"FS3", Separator, 1},
};

// Index 8 echoes the request's field of the family (credit, cash receipt,
// point); the credit works append kCreditSignResponse.
const Layout kTransactionResponse = {
    {"FS1", Separator, 1},  {"Business Number", Text, 10, "${Business Number}"},
    {"FS2", Separator, 1},  {"Response Code", Variable, 4, "0000"},
    {"FS3", Separator, 1},  {"Card Data", Variable, 37, "940915******1234"},
    {"FS4", Separator, 1},  {"Installment Period", Variable, 2, "${Installment Period|00}"},
    {"FS5", Separator, 1},  {"Authorization Date", Variable, 14, "${NOW}"},
    {"FS6", Separator, 1},  {"Original Authorization Date", Variable, 8, "${Original Authorization Date}"},
    {"FS7", Separator, 1},  {"Transaction Amount", Variable, 10, "${Transaction Amount}"},
    {"FS8", Separator, 1},  {"Authorization Number", Variable, 12, "3${SEQ:7}"},
    {"FS9", Separator, 1},  {"Issuer Code", Variable, 3, "07"},
    {"FS10", Separator, 1}, {"Merchant Number", Variable, 15, "00951234567"},
    {"FS11", Separator, 1}, {"DDC Flag", Variable, 1, "D"},
    {"FS12", Separator, 1}, {"Notice", Variable, 20, "정상승인"},
    {"FS13", Separator, 1}, {"Acquirer Code", Variable, 3, "07"},
    {"FS14", Separator, 1}, {"Display", Variable, 67, "정상 승인되었습니다"},
    {"FS15", Separator, 1}, {"Point Customer Name", Variable, 10, "홍길동"},
    {"FS16", Separator, 1}, {"Point Title Type", Variable, 2, "01"},
    {"FS17", Separator, 1}, {"Point Add", Variable, 10, "+150"},
    {"FS18", Separator, 1}, {"Point Usable", Variable, 10, "+12500"},
    {"FS19", Separator, 1}, {"Point Save", Variable, 10, "+12650"},
    {"FS20", Separator, 1}, {"Point Merchant", Variable, 10, "+0"},
    {"FS21", Separator, 1}, {"Notification", Variable, 112, "이용해 주셔서 감사합니다"},
    {"FS22", Separator, 1}, {"Cash Receipt Authorization Number", Variable, 12, ""},
    {"FS23", Separator, 1}, {"Cash Receipt Notice", Variable, 56, "현금영수증 문의 국번없이 126"},
    {"FS24", Separator, 1}, {"CAT ID", Variable, 12, "${Select CAT ID|90012345}"},
    {"FS25", Separator, 1}, {"Issuer Name", Variable, 16, "국민카드"},
    {"FS26", Separator, 1}, {"Acquirer Name", Variable, 16, "국민카드"},
    {"FS27", Separator, 1},
};

// No signature by default: the four fields go out empty.
const Layout kCreditSignResponse = {
    {"Sign Compress Method", Variable, 2, ""},
    {"FS28", Separator, 1},
    {"Sign MAC Value", Variable, 32, ""},
    {"FS29", Separator, 1},
    {"Sign Data", Hex, 1536, ""},
    {"FS30", Separator, 1},
    {"Sign Image Create Key", Variable, 16, ""},
    {"FS31", Separator, 1},
};

// The two unique numbers are built to fill their rows. For exchange 42, the 8 date characters plus
// 00042 make 13, and 1 plus 00000000042 makes 12.
const Layout kCashIcResponse = {
    {"FS1", Separator, 1},  {"Business Number", Text, 10, "${Business Number}"},
    {"FS2", Separator, 1},  {"Response Code", Variable, 4, "0000"},
    {"FS3", Separator, 1},  {"Card Serial Number", Variable, 16, "9410001234567890"},
    {"FS4", Separator, 1},  {"Merchant Acquirer Code", Variable, 3, "088"},
    {"FS5", Separator, 1},  {"Merchant Acquirer Name", Variable, 16, "신한은행"},
    {"FS6", Separator, 1},  {"IC Issuer Code", Variable, 3, "004"},
    {"FS7", Separator, 1},  {"IC Issuer Name", Variable, 16, "국민은행"},
    {"FS8", Separator, 1},  {"IC Authorization Date", Variable, 14, "${NOW}"},
    {"FS9", Separator, 1},  {"IC Balance", Variable, 25, "125000"},
    {"FS10", Separator, 1}, {"IC Transaction Unique Number", Variable, 13, "${DATE}${SEQ:5}"},
    {"FS11", Separator, 1}, {"Transaction Unique Number", Variable, 12, "1${SEQ:11}"},
    {"FS12", Separator, 1}, {"IC Merchant Control Number", Variable, 15, "000000012345678"},
    {"FS13", Separator, 1}, {"Withdrawal Account Number", Variable, 20, "110-***-***456"},
    {"FS14", Separator, 1}, {"CashIC Random Number", Variable, 32, "0123456789ABCDEF0123456789ABCDEF"},
    {"FS15", Separator, 1}, {"Display", Variable, 64, "정상 처리되었습니다"},
    {"FS16", Separator, 1}, {"Notice", Variable, 20, "현금IC 정상"},
    {"FS17", Separator, 1}, {"Notification", Variable, 112, "이용해 주셔서 감사합니다"},
    {"FS18", Separator, 1}, {"CAT ID", Variable, 12, "${Select CAT ID|90012345}"},
    {"FS19", Separator, 1},
};

// CAT ID is a constant because the download request has no Select CAT ID to read back. The first
// three data fields are Text rows and go out at full width, so a missing Business Number becomes
// ten spaces.
const Layout kDownloadResponse = {
    {"FS1", Separator, 1}, {"Response Code", Text, 4, "0000"},
    {"FS2", Separator, 1}, {"Business Number", Text, 10, "${Business Number}"},
    {"FS3", Separator, 1}, {"CAT ID", Text, 8, "90012345"},
    {"FS4", Separator, 1}, {"Representative Name", Variable, 10, "홍길동"},
    {"FS5", Separator, 1}, {"Merchant Name", Variable, 30, "벨모라 테스트 상점"},
    {"FS6", Separator, 1}, {"Merchant Address", Variable, 40, "서울특별시 중구 세종대로 110"},
    {"FS7", Separator, 1}, {"Merchant Phone Number", Variable, 12, "0212345678"},
    {"FS8", Separator, 1}, {"Agent Phone Number", Variable, 12, "0215881234"},
    {"FS9", Separator, 1},
};

// The message is plain text with no request placeholders. An override under the key "DLE Message"
// replaces it.
const Layout kDleMessageResponse = {
    {"FS1", Separator, 1},
    {"DLE Message", Variable, 1024, "거래가 취소되었습니다"},
    {"FS2", Separator, 1},
};

// ---- The works -----------------------------------------------------------------

// One family's key at a row, with the value template that echoes it.
Layout WithFamilyKey(Layout layout, std::size_t nRow, const char* szKey, const char* szValue) {
  // The layout came in by value, so the shared table stays unchanged for the other families. nRow
  // must exist and counts from 0 with separators included: 3 in kCardRequest and 7 in
  // kTransactionResponse both hit Installment Period. Adding a row ahead of either means changing
  // the numbers in MakeWorks.
  layout[nRow].szKey = szKey;
  layout[nRow].szValue = szValue;
  return layout;
}

// The first layout has to end in a separator, as kTransactionResponse does with FS27, or its last
// field would run into the first field of the tail.
Layout Joined(Layout layout, const Layout& tail) {
  layout.insert(layout.end(), tail.begin(), tail.end());
  return layout;
}

// A work with no request rows, such as MO, takes nothing after its work type, and further bytes
// are reported as left over. Work types must differ from each other, since FindWork stops at the
// first match.
std::vector<WorkLayout> MakeWorks() {
  const Layout creditRequest = kCardRequest;
  // The new key has to match the one in cashResponse's template below. If they differed, the
  // answer would show the default 00 instead of the type that was sent.
  const Layout cashRequest = WithFamilyKey(kCardRequest, 3, "Transaction Type", "");
  const Layout creditResponse = Joined(kTransactionResponse, kCreditSignResponse);
  const Layout cashResponse =
      WithFamilyKey(kTransactionResponse, 7, "Transaction Type", "${Transaction Type|00}");
  const Layout pointResponse =
      WithFamilyKey(kTransactionResponse, 7, "Point Transaction Type", "${Point Transaction Type|1}");
  const std::string szTell = "RurezaruRizi_Tell/";
  return {
      {"F3", "Print/FreeStyle_F3", kPrintRequest, {}},
      {"EP", "Print/EpsonData_EP", kPrintRequest, {}},
      {"MO", "Util/CashBoxOpen", {}, {}},
      {"UE", "Read/Sign_UE", kSignRequest, kSignResponse},
      {"UP", "Read/PIN_UP", kPinRequest, kPinResponse},
      {"IU", "Upload/ImageUploadSingle", kImageSingleRequest, {}},
      {"IN", "Upload/ImageUploadMulti", kImageMultiRequest, {}},
      {"D6", szTell + "CreditAuth_D6", creditRequest, creditResponse},
      {"D7", szTell + "CreditCancel_D7", creditRequest, creditResponse},
      {"D8", szTell + "CreditAuth_JCB_D8", creditRequest, creditResponse},
      {"D9", szTell + "CreditCancel_JCB_D9", creditRequest, creditResponse},
      {"K6", szTell + "CashReceiptAuth_K6", cashRequest, cashResponse},
      {"K7", szTell + "CashReceiptCancel_K7", cashRequest, cashResponse},
      {"MQ", szTell + "PointInquiry_MQ", kPointRequest, pointResponse},
      {"M1", szTell + "PointSaveAuth_M1", kPointRequest, pointResponse},
      {"M2", szTell + "PointSaveCancel_M2", kPointRequest, pointResponse},
      {"MS", szTell + "PointSaveAuth_MS", kPointRequest, pointResponse},
      {"MR", szTell + "PointSaveCancel_MR", kPointRequest, pointResponse},
      {"M3", szTell + "PointUseAuth_M3", kPointRequest, pointResponse},
      {"M4", szTell + "PointUseCancel_M4", kPointRequest, pointResponse},
      {"A1", szTell + "CashIC_Purchase_A1", kCashIcRequest, kCashIcResponse},
      {"A3", szTell + "CashIC_PurchaseInquiry_A3", kCashIcRequest, kCashIcResponse},
      {"A2", szTell + "CashIC_Refund_A2", kCashIcRequest, kCashIcResponse},
      {"A4", szTell + "CashIC_RefundInquiry_A4", kCashIcRequest, kCashIcResponse},
      {"A5", szTell + "CashIC_BalanceInquiry_A5", kCashIcRequest, kCashIcResponse},
      {"DL", szTell + "CATDataDownload_DL", kDownloadRequest, kDownloadResponse},
  };
}

// The table is built on the first call and not changed afterwards, so pointers into it stay valid.
// That call must come after the layouts above are initialised, so keep it out of static
// initialisers in other source files.
const std::vector<WorkLayout>& Works() {
  static const std::vector<WorkLayout> works = MakeWorks();
  return works;
}

// A text shorter than two bytes gives an empty string, which matches no work. RequestCutter, which
// starts at offset 2, is therefore not run on it.
std::string WorkTypeOf(const Bytes& text) {
  return text.size() >= 2 ? std::string(reinterpret_cast<const char*>(text.data()), 2) : std::string();
}

// A result of 0 means that the row alone does not tell the width, as for Variable, Hex and Sized.
// ExpectedTextLength relies on this to stop at a field whose end it cannot work out.
std::size_t FixedWidth(const FieldRow& row) {
  switch (row.kind) {
  case Separator:
    return 1;
  case Text:
  case Digits:
  case BinaryLE:
    return static_cast<std::size_t>(row.iLength);
  default:
    return 0;
  }
}

// The bytes are copied into a string because strtol needs a terminating zero. Base 10 is given
// outright so that 0104 reads as 104 and not as octal; a value with no leading number gives 0.
long NumberOf(const Bytes& value) {
  std::string szDigits(value.begin(), value.end());
  return std::strtol(szDigits.c_str(), nullptr, 10);
}

// Walks the text along the layout; one call per field.
class RequestCutter {
public:
  // Keeps a reference and no copy, so the text must outlive the cutter.
  explicit RequestCutter(const Bytes& text) : m_text(text) {}

  // False when the text does not fit the row; the reason is in szProblem.
  bool Cut(const FieldRow& row, DecodedRequest& request) {
    // This unsigned subtraction must not wrap. It holds because each case checks or limits nTake
    // against nLeft, and because the caller has already matched a two-byte work type before the
    // start at 2.
    std::size_t nLeft = m_text.size() - m_nPos;
    std::size_t nTake = 0;
    switch (row.kind) {
    case Separator:
      if (nLeft == 0) return true; // a separator right before ETX may be missing
      if (m_text[m_nPos] != FS) return Fail(request, row, "no FS");
      nTake = 1;
      break;
    case Text:
    case Digits:
    case BinaryLE:
      nTake = FixedWidth(row);
      if (nTake > nLeft) return Fail(request, row, "text too short");
      break;
    // Nothing is taken when an FS comes at once or the text is used up, and the field is then
    // recorded as empty. So a request that stops early still decodes if just separators and
    // Variable rows remain.
    case Variable:
    case Hex:
      while (nTake < nLeft && m_text[m_nPos + nTake] != FS) ++nTake;
      break;
    // Sized data is taken by count because it may itself hold the FS byte. The row's szValue names
    // the count field, which must stand earlier in the layout to be in the request by now. Size
    // 0104 less 4 gives 100 bytes; a Size below 4 turns negative and is refused before the cast to
    // unsigned.
    case Sized: {
      std::optional<std::string> szCount = request.Value(row.szValue);
      long iCount = szCount ? std::strtol(szCount->c_str(), nullptr, 10) - row.iCountLess : -1;
      if (iCount < 0 || static_cast<std::size_t>(iCount) > nLeft) return Fail(request, row, "count mismatch");
      nTake = static_cast<std::size_t>(iCount);
      break;
    }
    }
    // The offset is kept beside the copied bytes so that MaskCardNumbers can overwrite the field
    // in the original text.
    request.fields.push_back({row.szKey, row.kind, m_nPos,
                              Bytes(m_text.begin() + static_cast<long>(m_nPos),
                                    m_text.begin() + static_cast<long>(m_nPos + nTake))});
    m_nPos += nTake;
    return true;
  }

  std::size_t Position() const { return m_nPos; }

private:
  // m_nPos has not moved yet, so the offset reported is where the failing field begins, counted
  // from the first byte of the work type.
  bool Fail(DecodedRequest& request, const FieldRow& row, const char* szWhy) {
    request.szProblem =
        std::string(szWhy) + " at field \"" + row.szKey + "\", offset " + std::to_string(m_nPos);
    return false;
  }

  const Bytes& m_text;
  std::size_t m_nPos = 2;
};

// Digits are aligned right: at width 9, 1500 becomes 000001500, and a longer value keeps its last
// characters. Other rows are aligned left, filled up with spaces or cut at the end.
std::string PaddedText(std::string szValue, const FieldRow& row) {
  std::size_t nWidth = static_cast<std::size_t>(row.iLength);
  if (row.kind == Digits) {
    if (szValue.size() > nWidth) return szValue.substr(szValue.size() - nWidth);
    return std::string(nWidth - szValue.size(), '0') + szValue;
  }
  szValue.resize(nWidth, ' ');
  return szValue;
}

// One bad digit or an odd length rejects the whole string, not just the rest of it. Empty input is
// valid and gives no bytes, which is how an unset Sign Data goes out empty without a problem
// report. For example, 1a0F becomes 0x1A 0x0F.
std::optional<Bytes> HexToBytes(const std::string& szHex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (szHex.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < szHex.size(); i += 2) {
    int iHigh = nibble(szHex[i]), iLow = nibble(szHex[i + 1]);
    if (iHigh < 0 || iLow < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(iHigh << 4 | iLow));
  }
  return bytes;
}

void AppendText(Bytes& out, const std::string& szText) {
  out.insert(out.end(), szText.begin(), szText.end());
}

// NOW, DATE and SEQ: are tried before the request's keys, so a request field of such a name could
// not be reached from a template.
std::string Placeholder(const std::string& szName, const ComposeContext& context) {
  if (szName == "NOW") return context.szNow;
  if (szName == "DATE") return context.szNow.substr(0, 8);
  // The counter is filled up with zeros but not shortened. Exchange 42 with SEQ:7 gives 0000042,
  // making the authorization number 30000042; exchange 123456 with SEQ:5 keeps all six digits.
  if (szName.rfind("SEQ:", 0) == 0) {
    int iDigits = std::atoi(szName.c_str() + 4);
    std::string szSeq = std::to_string(context.iExchange);
    if (static_cast<int>(szSeq.size()) < iDigits)
      szSeq.insert(0, static_cast<std::size_t>(iDigits) - szSeq.size(), '0');
    return szSeq;
  }
  // Text after the bar is the default, taken for a blank field as well as an absent one, since
  // Value strips trailing spaces. With no request at all, every key counts as absent. Without a
  // bar the result is then an empty string.
  std::size_t nBar = szName.find('|');
  std::string szKey = szName.substr(0, nBar);
  std::optional<std::string> szValue = context.pRequest ? context.pRequest->Value(szKey) : std::nullopt;
  if ((!szValue || szValue->empty()) && nBar != std::string::npos) return szName.substr(nBar + 1);
  return szValue.value_or("");
}

} // namespace

// The pointer leads into the static table, so the caller must not free it. It is null for an
// unknown work type.
const WorkLayout* FindWork(std::string_view szWorkType) {
  for (const WorkLayout& work : Works())
    if (work.szWorkType == szWorkType) return &work;
  return nullptr;
}

// EE is kept out of Works(), so a received text that starts with EE decodes as an unknown work
// type.
const WorkLayout& DleMessageWork() {
  static const WorkLayout work{"EE", "SYS/DLE_Message", {}, kDleMessageResponse};
  return work;
}

// nullopt means that no such field was cut, while an empty string means that it was there but
// blank. Trailing spaces are dropped because fixed-width text is padded with them; leading ones
// stay.
std::optional<std::string> DecodedRequest::Value(std::string_view szKey) const {
  for (const DecodedField& field : fields) {
    if (field.szKey != szKey) continue;
    std::string szValue(field.value.begin(), field.value.end());
    while (!szValue.empty() && szValue.back() == ' ') szValue.pop_back();
    return szValue;
  }
  return std::nullopt;
}

// Problems are told through szProblem alone. After a misfit, pWork and the fields cut so far stay
// filled, and left-over bytes are reported with all fields present, so filled fields do not prove
// a full match.
DecodedRequest DecodeRequest(const Bytes& text) {
  DecodedRequest request;
  request.szWorkType = WorkTypeOf(text);
  request.pWork = FindWork(request.szWorkType);
  if (request.pWork == nullptr) {
    request.szProblem = "unknown work type";
    return request;
  }
  RequestCutter cutter(text);
  for (const FieldRow& row : request.pWork->request)
    if (!cutter.Cut(row, request)) return request;
  if (cutter.Position() < text.size())
    request.szProblem = std::to_string(text.size() - cutter.Position()) + " bytes after the last field";
  return request;
}

// Gives the full text length, work type included, once the count field has arrived. For a text
// starting F30003 the count is at offsets 2 to 5, the data starts at 6 and the result is 9.
// nullopt means that no length can be told, and FrameAssembler then ends the text at ETX.
std::optional<std::size_t> ExpectedTextLength(const Bytes& text) {
  const WorkLayout* pWork = FindWork(WorkTypeOf(text));
  if (pWork == nullptr) return std::nullopt;
  std::size_t nOffset = 2;
  std::map<std::string, Bytes> counts;
  for (const FieldRow& row : pWork->request) {
    if (row.kind == Sized) {
      auto count = counts.find(row.szValue);
      if (count == counts.end()) return std::nullopt;
      long iCount = NumberOf(count->second) - row.iCountLess;
      return iCount < 0 ? std::nullopt
                        : std::optional<std::size_t>(nOffset + static_cast<std::size_t>(iCount));
    }
    std::size_t nWidth = FixedWidth(row);
    if (nWidth == 0) return std::nullopt;
    // The offset moves on even past fields that have not arrived. If an IU text has Size 0104 and
    // the first byte of Width is 0x03, Width is still absent here, yet the result is already 110
    // and that byte is kept as data.
    if (nOffset + nWidth <= text.size())
      counts[row.szKey] = Bytes(text.begin() + static_cast<long>(nOffset),
                                text.begin() + static_cast<long>(nOffset + nWidth));
    nOffset += nWidth;
  }
  return std::nullopt;
}

// Overwrites in place and keeps the length, so the offsets of the decoded fields stay right. A
// misfit later in the text does not prevent masking, because DecodeRequest keeps the fields cut
// before it.
void MaskCardNumbers(Bytes& text) {
  DecodedRequest request = DecodeRequest(text);
  for (const DecodedField& field : request.fields) {
    if (field.szKey != "Card Data") continue;
    std::size_t nSize = field.value.size();
    // Over 10 bytes, the first 6 and last 4 stay readable: 16 digits get stars at positions 6 to
    // 11. At 10 or fewer those two parts would cover the whole number, so all of it is starred.
    std::size_t nFrom = nSize > 10 ? 6 : 0;
    std::size_t nTo = nSize > 10 ? nSize - 4 : nSize;
    for (std::size_t i = nFrom; i < nTo; ++i) text[field.nOffset + i] = '*';
  }
}

// Inserted values go straight to the output and are not scanned again, so a request field that
// holds ${NOW} is echoed literally. An opening ${ with no closing brace after it is copied
// unchanged with the rest of the template.
std::string ExpandTemplate(const std::string& szTemplate, const ComposeContext& context) {
  std::string szOut;
  std::size_t nPos = 0;
  while (nPos < szTemplate.size()) {
    std::size_t nOpen = szTemplate.find("${", nPos);
    std::size_t nClose = nOpen == std::string::npos ? nOpen : szTemplate.find('}', nOpen);
    if (nClose == std::string::npos) {
      szOut += szTemplate.substr(nPos);
      break;
    }
    szOut += szTemplate.substr(nPos, nOpen - nPos);
    szOut += Placeholder(szTemplate.substr(nOpen + 2, nClose - nOpen - 2), context);
    nPos = nClose + 1;
  }
  return szOut;
}

// Overrides are templates too and go through the same expansion. Text and Digits rows are fitted
// to their width, Variable ones go out at the length they have. A bad Hex value does not stop the
// work: its separators are still sent, so later fields keep their places. Problems are added to
// szProblems, which is not cleared here.
Bytes ComposeResponse(const std::string& szWorkType, const Layout& layout, const ComposeContext& context,
                      std::string& szProblems) {
  Bytes text;
  AppendText(text, szWorkType);
  for (const FieldRow& row : layout) {
    if (row.kind == Separator) {
      text.push_back(FS);
      continue;
    }
    auto overridden = context.overrides.find(row.szKey);
    std::string szValue =
        ExpandTemplate(overridden != context.overrides.end() ? overridden->second : row.szValue, context);
    if (row.kind == Hex) {
      std::optional<Bytes> bytes = HexToBytes(szValue);
      if (bytes)
        text.insert(text.end(), bytes->begin(), bytes->end());
      else
        szProblems += std::string("\"") + row.szKey + "\" is not hexadecimal text; sent empty. ";
    } else if (row.kind == Text || row.kind == Digits) {
      AppendText(text, PaddedText(szValue, row));
    } else {
      AppendText(text, szValue);
    }
    WipeString(szValue);
  }
  return text;
}

} // namespace catsim
