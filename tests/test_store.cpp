// The input and output store of an instance and its process information.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "ZEB_Module.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "support/DB_Parameter.h"

using enginetest::EngineTest;
using enginetest::MakeBody;
using enginetest::MakeFrame;

namespace {

class StoreTest : public EngineTest {
protected:
  // What ZEB_Output would copy: the bytes with their zero byte, or the
  // negative result.
  int Get(const char* szKey, char* szBuffer, int iLength) {
    return Run_OutputGet(Info(), szKey, szBuffer, iLength);
  }

  // Text keeps the stored zero byte, so expectations on inputs carry it, while results of Output
  // are compared without it.
  std::string Input(const std::string& szKey) {
    auto it = Info().inputs.find(szKey);
    return it == Info().inputs.end() ? "<absent>" : enginetest::Text(it->second);
  }
};

TEST_F(StoreTest, InputIsStoredOnceWithItsZeroByte) {
  EXPECT_EQ(Run_InputAdd(Info(), "Transaction Amount", "1004"), ZEB_OK);
  EXPECT_EQ(Input("Transaction Amount"), std::string("1004\0", 5));
  EXPECT_EQ(Run_InputAdd(Info(), "Transaction Amount", "99"), ZEB_ERR_INPUT_DUPLICATE);
  EXPECT_EQ(Input("Transaction Amount"), std::string("1004\0", 5)) << "the first value stays";
  EXPECT_EQ(Run_InputAdd(Info(), "transaction amount", "5"), ZEB_OK) << "keys compare byte for byte";
  EXPECT_EQ(Errors(), "[ERROR : Input Overlap Key[Transaction Amount]\r\n");
}

TEST_F(StoreTest, AbsentValueOrKeyIsRejected) {
  EXPECT_EQ(Run_InputAdd(Info(), "Card Data", nullptr), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Run_InputAdd(Info(), nullptr, "x"), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Input("Card Data"), "<absent>");
  EXPECT_EQ(Errors(),
            "[Error : Input NULL Point] szKey[Card Data]\r\n[Error : Input NULL Point] szKey[]\r\n");
  EXPECT_NE(Logs().find("[Error : Input NULL Point] szKey[Card Data]\t\t\t[file:Run_InputOutput, "
                        "func:Run_InputAdd, line:"),
            std::string::npos);
}

TEST_F(StoreTest, LongValuesAreCutAt10000Bytes) {
  const std::string szLong(12000, 'A');
  ASSERT_EQ(Run_InputAdd(Info(), "Long", szLong.c_str()), ZEB_OK);
  // The cut comes before the zero byte is added: 12000 bytes become 10000 and the zero, 10001 in
  // all.
  EXPECT_EQ(Input("Long"), std::string(10000, 'A') + '\0');
  // Length -1 measures the text up to its zero byte and falls under the same cut; the 12000 passed
  // below is taken as it is, plus the zero.
  ASSERT_EQ(Info().outputs.Set(30001, "Long", szLong.c_str(), -1), ZEB_OK);
  EXPECT_EQ(Get("Long", nullptr, 0), 10001);
  ASSERT_EQ(Info().outputs.Set(30001, "Long", szLong.data(), 12000), ZEB_OK);
  EXPECT_EQ(Get("Long", nullptr, 0), 12001) << "an explicit length is kept whole";
}

TEST_F(StoreTest, OutputGetCopiesOrReportsTheSize) {
  Info().outputs.Set(20005, "Response Code", "0000", -1);
  Info().outputs.Set(20006, "Message", "", -1);
  char buffer[16];
  // Length 0 or a null buffer asks for the size, which counts the zero byte: 5 for "0000".
  // Otherwise the length must reach that size, and success returns ZEB_OK, not a count. A negative
  // length is a buffer too small, not a size query. An unknown key asked for with a null buffer
  // and length 0 adds no error text, so a caller can probe for it quietly.
  struct Case {
    const char* szKey;
    bool bBuffer;
    int iLength;
    int iResult;
    const char* szReported; // appended to the error text, nothing when empty
  } cases[] = {
      {"Response Code", false, 0, 5, ""},
      {"Response Code", true, 0, 5, ""},
      {"Response Code", false, 3, 5, ""},
      {"Response Code", true, 5, ZEB_OK, ""},
      {"Response Code", true, 4, ZEB_ERR_OUTPUT_BUFFER, "[Error : DataLen[5] > iGetBufLen[4]\r\n"},
      {"Response Code", true, -1, ZEB_ERR_OUTPUT_BUFFER, "[Error : DataLen[5] > iGetBufLen[-1]\r\n"},
      {"Message", false, 0, 1, ""},
      {"Message", true, 1, ZEB_OK, ""},
      {"Nothing", false, 0, ZEB_ERR_UNKNOWN_OUTPUT, ""},
      {"Nothing", true, 16, ZEB_ERR_UNKNOWN_OUTPUT, "[Error : Unidentified szKey[Nothing]\r\n"},
      {"Nothing", false, 16, ZEB_ERR_UNKNOWN_OUTPUT, "[Error : Unidentified szKey[Nothing]\r\n"},
      {nullptr, false, 0, ZEB_ERR_UNKNOWN_OUTPUT, ""},
      {nullptr, true, 16, ZEB_ERR_UNKNOWN_OUTPUT, "[Error : Unidentified szKey[]\r\n"},
  };
  for (const Case& c : cases) {
    Info().szError.clear();
    // The fill makes a byte written past the value visible: below, 16 bytes are offered, 5 are
    // written and the sixth is still x.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Get(c.szKey, c.bBuffer ? buffer : nullptr, c.iLength), c.iResult)
        << (c.szKey ? c.szKey : "null") << " " << c.bBuffer << " " << c.iLength;
    EXPECT_EQ(Errors(), c.szReported) << (c.szKey ? c.szKey : "null") << " " << c.iLength;
  }
  ASSERT_EQ(Get("Response Code", buffer, 16), ZEB_OK);
  EXPECT_EQ(std::string(buffer, 6), std::string("0000\0x", 6)) << "content and zero byte, nothing more";
  ASSERT_EQ(Get("Message", buffer, 1), ZEB_OK);
  EXPECT_EQ(buffer[0], '\0');
}

TEST_F(StoreTest, OutputsAreFoundByNameThenByDecimalIndex) {
  Info().outputs.Set(20005, "Response Code", "0000", -1);
  Info().outputs.Set(-1, "_Send", "0241", -1);
  EXPECT_EQ(Output("20005"), "0000");
  EXPECT_EQ(Output("-1"), "0241");
  // Both names are written under -1. The index moves to the newer value, while _Send stays
  // reachable by name.
  Info().outputs.Set(-1, "ErrorInfo", "boom", -1);
  EXPECT_EQ(Output("-1"), "boom") << "the index entry follows the last write";
  EXPECT_EQ(Output("_Send"), "0241");
  EXPECT_EQ(Output("20006"), "<absent>");
  // Stored under 20006 but named like another index, which hides the value at 20005 from this
  // lookup.
  Info().outputs.Set(20006, "20005", "named", -1);
  EXPECT_EQ(Output("20005"), "named") << "a name wins over an index";
}

TEST_F(StoreTest, OutputIndexSharesTheValueOfTheMap) {
  Info().outputs.Set(30001, "Approval Number", "12345678", -1);
  // The address shows that a rewrite keeps the value object: index 30001 and this pointer see "87"
  // after a write under 30002. A new object would leave the old index on the old value.
  const SecureBytes* pBefore = Info().outputs.Find("Approval Number");
  Info().outputs.Set(30002, "Approval Number", "87", -1);
  EXPECT_EQ(Info().outputs.Find("Approval Number"), pBefore) << "rewritten in place";
  EXPECT_EQ(Info().outputs.byIndex.at(30001), Info().outputs.byName.at("Approval Number"));
  EXPECT_EQ(Output("30001"), "87");
  EXPECT_EQ(Output("30002"), "87");
  Info().outputs.Set(30003, "Copy", pBefore->data(), -1);
  EXPECT_EQ(Output("Copy"), "87");
  // Source and target are the same bytes here, so Set has to secure the new content before it
  // overwrites or releases the old.
  Info().outputs.Set(30003, "Copy", Info().outputs.Find("Copy")->data(), 1);
  EXPECT_EQ(Output("Copy"), "8") << "a value may be set from its own bytes";
}

TEST_F(StoreTest, ErrorTextIsPublishedWithEveryMessage) {
  Run_ErrorInfoPublish(Info());
  EXPECT_EQ(Output("ErrorInfo"), "<absent>");
  Run_InputAdd(Info(), "A", nullptr);
  Run_ErrorInfoPublish(Info());
  Get("Missing", nullptr, 5);
  // Publishing replaces ErrorInfo with the whole text gathered so far; appending would show the
  // first message twice.
  Run_ErrorInfoPublish(Info());
  EXPECT_EQ(Output("ErrorInfo"),
            "[Error : Input NULL Point] szKey[A]\r\n[Error : Unidentified szKey[Missing]\r\n");
  EXPECT_EQ(Output("-1"), Output("ErrorInfo"));
}

TEST_F(StoreTest, ReportedMessagesAreCutAt2047Bytes) {
  const std::string szLong(3000, 'k');
  // The formatted text has 3002 bytes: a bracket, 3000 letters, a bracket. The cut at 2047 keeps
  // the first bracket and 2046 letters; the line end is added after the cut, so messages stay
  // separated.
  Info().ReportError("Unit", "Func", 7, "[%s]", szLong.c_str());
  EXPECT_EQ(Errors(), "[" + std::string(2046, 'k') + "\r\n");
  EXPECT_NE(Logs().find(std::string(2046, 'k') + "\t\t\t[file:Unit, func:Func, line:7]|"), std::string::npos);
}

// Inputs filed under the request fields of the work being executed.
class InputStorageTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    m_spec.szName = "Test/Work";
    // Request fields are numbered by group and place: Transaction Amount becomes 30001 and Card
    // Data 30002. The number after the name is the option, 38 for Card Data.
    m_spec.SendGroups = MakeFrame({{"STX", 1, 1, "\x02"}, {"Work Type", 1, 2}},
                                  {{"Transaction Amount", 1, 9}, {"Card Data", 38, 37}});
    // Gives the work a field outside the frame groups, whose name must still not be accepted for
    // an input.
    m_spec.SendGroups[GROUP_NET_CANCEL] = enginetest::MakeGroup(GROUP_NET_CANCEL, {{"NetCancel", 1, 0, "X"}});
    Info().pCurrentRunSpec = &m_spec;
  }

  // The value is passed with its zero byte and a length that counts it, so "1004" goes in as 5
  // bytes.
  int Save(const std::string& szKey, const std::string& szValue, RunField& field) {
    SecureBytes value = enginetest::Bytes(szValue);
    value.push_back(0);
    return Run_InputStorageSave(value.data(), Info(), field, szKey.c_str(), static_cast<int>(value.size()));
  }

  RunSpec m_spec;
};

TEST_F(InputStorageTest, InputsAreFiledByFieldNameOrIndex) {
  RunField field;
  ASSERT_EQ(Save("Transaction Amount", "1004", field), ZEB_OK);
  EXPECT_STREQ(field.szKey, "Transaction Amount");
  EXPECT_EQ(field.iIndex, 30001);
  EXPECT_EQ(enginetest::Text(*Run_InputStorageFind(Info(), "Transaction Amount")), std::string("1004\0", 5));
  ASSERT_EQ(Save("30002", "4518", field), ZEB_OK);
  EXPECT_STREQ(field.szKey, "Card Data");
  EXPECT_EQ(field.iOption, 38);
  EXPECT_EQ(Filed("Card Data"), "4518");
  // The index is translated to the field's name before filing; storing under the text given would
  // let one field be filed twice.
  EXPECT_EQ(Run_InputStorageFind(Info(), "30002"), nullptr) << "filed under the field's key";
  EXPECT_EQ(Errors(), "");
}

TEST_F(InputStorageTest, KeysThatNameNoRequestFieldAreRejected) {
  RunField field;
  // A length of 0 gets the empty-key message even if the name is valid. An index has to be digits
  // throughout and in range: cut to 32 bits, 4294997298 would pass as 30002. In the two long
  // numeric keys the digits after the sixth are masked, 4 and 10 of them, which keeps a card
  // number out of the error text.
  struct Case {
    const char* szKey;
    int iLength;
    const char* szReported;
  } cases[] = {
      {"", 1, "[Error : Input Key Miss.] Empty Key\r\n"},
      {"Transaction Amount", 0, "[Error : Input Key Miss.] Empty Key\r\n"},
      {"Approval Number", 1, "[Error : Input Key Miss.] CurrentKey[Approval Number]\r\n"},
      {"NetCancel", 1, "[Error : Input Key Miss.] CurrentKey[NetCancel]\r\n"}, // not a frame group
      {"91001", 1, "[Error : Input Key Miss.] CurrentKey[91001]\r\n"},
      // Indexes are whole numbers; a card number given as a key is masked.
      {"30002x", 1, "[Error : Input Key Miss.] CurrentKey[30002x]\r\n"},
      {"4294997298", 1, "[Error : Input Key Miss.] CurrentKey[429499****]\r\n"}, // 2^32 + 30002
      {"4111111111111111", 1, "[Error : Input Key Miss.] CurrentKey[411111**********]\r\n"},
  };
  for (const Case& c : cases) {
    Info().szError.clear();
    EXPECT_EQ(Run_InputStorageSave("1", Info(), field, c.szKey, c.iLength), ZEB_ERR_NO_MATCH) << c.szKey;
    EXPECT_EQ(Errors(), c.szReported);
  }
  EXPECT_EQ(Run_InputStorageSave("1", Info(), field, nullptr, 1), ZEB_ERR_NO_MATCH);
  EXPECT_TRUE(Info().inputStorage.empty());
  EXPECT_NE(Logs().find("\t\t\t[file:Run_AnalyzeInputInfo, func:Run_InputStorageSave, line:"),
            std::string::npos);
}

TEST_F(InputStorageTest, OneFieldGivenByNameAndByIndexIsAnOverlap) {
  RunField field;
  ASSERT_EQ(Save("Transaction Amount", "1004", field), ZEB_OK);
  // 30001 resolves to the field already filed, so the duplicate is found by field and not by the
  // spelling of the key.
  EXPECT_EQ(Save("30001", "2000", field), ZEB_ERR_INPUT_DUPLICATE);
  EXPECT_EQ(Errors(), "[ERROR : Input Overlap Key[Transaction Amount], Index[30001]\r\n");
  EXPECT_EQ(Filed("Transaction Amount"), "1004");
}

// Process information.
class ProcInfoTest : public EngineTest {
protected:
  std::string StoredCounter() { return CParameter().GetPara(PARA_TransactionSerialNumber, 1); }
  void StoreCounter(const std::string& szValue) {
    CParameter().SetPara(PARA_TransactionSerialNumber, szValue, 0);
  }
  // A new record initialised as an instance creation does.
  std::string TakeSerialNumber() {
    CRun_ProcInfo info(7);
    // EXPECT, because ASSERT returns without a value and can't be used in a function that has one.
    // The test runs on after a failure, hence the null check before the output is read.
    EXPECT_EQ(info.InitProcInfo(), ZEB_OK);
    const SecureBytes* pPublished = info.outputs.Find("Transaction Serial Number");
    EXPECT_NE(pPublished, nullptr);
    EXPECT_EQ(pPublished ? TextOf(*pPublished) : "", info.szTransactionSerialNumber);
    return info.szTransactionSerialNumber;
  }
};

TEST_F(ProcInfoTest, EachInstanceTakesTheStoredNumberAndLeavesItsSuccessor) {
  // The fixture's own record took the default number 1.
  EXPECT_EQ(Info().szTransactionSerialNumber, "1");
  EXPECT_EQ(StoredCounter(), "2");
  // The stored text is taken as it is, leading zeros and letters included. The successor is
  // calculated from its number and written without padding: 000123 leaves 124. After 999999
  // counting starts again at 1, and "abc" leaves 1 too.
  struct Case {
    const char* szStored;
    const char* szTaken;
    const char* szLeft;
  } cases[] = {
      {"41", "41", "42"},  {"999998", "999998", "999999"}, {"999999", "999999", "1"},
      {"abc", "abc", "1"}, {"000123", "000123", "124"},    {"", "", "1"},
  };
  for (const Case& c : cases) {
    StoreCounter(c.szStored);
    EXPECT_EQ(TakeSerialNumber(), c.szTaken) << c.szStored;
    EXPECT_EQ(StoredCounter(), c.szLeft) << c.szStored;
  }
}

TEST_F(ProcInfoTest, InstancesOnManyThreadsNeverShareANumber) {
  const int iThreads = 8, iEach = 15;
  // Sized in advance: each thread appends to its own inner vector and the outer one doesn't move,
  // so no lock is needed.
  std::vector<std::vector<std::string>> taken(iThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < iThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < iEach; ++i) taken[t].push_back(TakeSerialNumber());
    });
  for (auto& thread : threads) thread.join();
  std::set<int> numbers;
  for (const auto& list : taken)
    for (const std::string& szNumber : list) numbers.insert(std::stoi(szNumber));
  // 8 x 15 is 120. A number handed out twice would shrink the set. The fixture's record has 1, so
  // 120 different numbers from 2 to 121 leave no gap.
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(iThreads * iEach));
  EXPECT_EQ(*numbers.begin(), 2);
  EXPECT_EQ(*numbers.rbegin(), 1 + iThreads * iEach);
}

TEST_F(ProcInfoTest, DictatedSerialNumberMovesTheCounterOn) {
  // A number set from outside keeps its zeros in the record, while the shared counter moves to its
  // successor, so the next instance goes on from there.
  EXPECT_EQ(Info().SetTransactionSerialNumber("000123"), ZEB_OK);
  EXPECT_EQ(Info().szTransactionSerialNumber, "000123");
  EXPECT_EQ(StoredCounter(), "124");
  EXPECT_EQ(Info().SetTransactionSerialNumber("999999"), ZEB_OK);
  EXPECT_EQ(StoredCounter(), "1");
}

TEST_F(ProcInfoTest, InitialisationFillsDateTimeAndHeaderItems) {
  EXPECT_TRUE(std::regex_match(Info().szTransactionDateTime, std::regex(R"(20\d{12})")))
      << Info().szTransactionDateTime;
  EXPECT_EQ(Info().szHeaderItem[0], "00");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(Info().szHeaderItem[i], "");
  EXPECT_EQ(Info().szCATID, "");
}

TEST_F(ProcInfoTest, TransactionDateTimeTakesTwelveOrFourteenDigits) {
  // Twelve digits lack the century and get 20 put in front; fourteen are taken whole, so 1999 is
  // possible. The other lengths tried here are refused and leave the last good value in place.
  EXPECT_EQ(Info().SetTransactionDateTime("150810143000"), ZEB_OK);
  EXPECT_EQ(Info().szTransactionDateTime, "20150810143000");
  EXPECT_EQ(Info().SetTransactionDateTime("19991231235959"), ZEB_OK);
  EXPECT_EQ(Info().szTransactionDateTime, "19991231235959");
  EXPECT_EQ(Info().SetTransactionDateTime("2015081014"), ZEB_ERR_GENERAL);
  EXPECT_EQ(Info().SetTransactionDateTime(""), ZEB_ERR_GENERAL);
  EXPECT_EQ(Info().szTransactionDateTime, "19991231235959");
}

TEST_F(ProcInfoTest, DateTimeViewCutsToTheFieldLength) {
  // A length of 6 skips the century and gives 150810; the other lengths cut from the left, and 20
  // gives the whole text without padding. A stored value of 12 digits comes back whole even at 6.
  struct Case {
    const char* szDateTime;
    int iFieldLength;
    const char* szView;
  } cases[] = {
      {"20150810143000", 6, "150810"},          {"20150810143000", 8, "20150810"},
      {"20150810143000", 10, "2015081014"},     {"20150810143000", 14, "20150810143000"},
      {"20150810143000", 20, "20150810143000"}, {"20150810143000", 0, ""},
      {"201508101430", 6, "201508101430"},
  };
  for (const Case& c : cases) {
    // Assigned directly because the setter would turn 12 digits into 14.
    Info().szTransactionDateTime = c.szDateTime;
    EXPECT_EQ(Info().DateTimeView(c.iFieldLength), c.szView) << c.szDateTime << " " << c.iFieldLength;
    EXPECT_EQ(Info().szDateView, c.szView);
  }
}

TEST_F(ProcInfoTest, CardDataIsCutAtBlanksAndMarkedAsTrackData) {
  // The text ends at its first blank. An = is then added if there is none yet and room is left: 16
  // digits of a possible 37 get it, as do 7 of 8, while 8 of 8 stay as they are. Both setters give
  // the same results.
  struct Case {
    const char* szText;
    int iMaxLength;
    const char* szStored;
  } cases[] = {
      {"9410123456789012 ", 37, "9410123456789012="},
      {"9410123456789012\t\t", 37, "9410123456789012="},
      {"9410123456789012=2512", 37, "9410123456789012=2512"},
      {"1234567890123456789012345678901234567", 37, "1234567890123456789012345678901234567"},
      {"12345678", 8, "12345678"},
      {"1234567", 8, "1234567="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info().SetCardData1(c.szText, c.iMaxLength), ZEB_OK);
    EXPECT_EQ(Info().szCardData1, c.szStored) << c.szText;
    EXPECT_EQ(Info().SetCardData2(c.szText, c.iMaxLength), ZEB_OK);
    EXPECT_EQ(Info().szCardData2, c.szStored) << c.szText;
  }
  EXPECT_EQ(Errors(), "");
}

TEST_F(ProcInfoTest, CardDataMayNotBeginWithABlank) {
  // The text is stored although the call fails, so the result code has to decide whether the field
  // may be used. A line feed counts as a blank too.
  EXPECT_EQ(Info().SetCardData1(" 9410", 37), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Info().szCardData1, " 9410") << "kept as given";
  EXPECT_EQ(Info().SetCardData2("\n9410", 37), ZEB_ERR_INPUT_VALUE);
  EXPECT_EQ(Errors(), "[CardData] First position space character.\r\n"
                      "[CardData] First position space character.\r\n");
  const std::string szLogs = Logs();
  EXPECT_NE(szLogs.find("[file:Run_ProcInfo, func:CRun_ProcInfo::SetCardData1, line:287]"),
            std::string::npos);
  EXPECT_NE(szLogs.find("[file:Run_ProcInfo, func:CRun_ProcInfo::SetCardData2, line:314]"),
            std::string::npos);
}

// The outputs of a POS download response.
class POSDownloadTest : public ProcInfoTest {
protected:
  void SetUp() override {
    ProcInfoTest::SetUp();
    // The outputs share one index, so 30000 leads to the last one written and the items can be
    // told apart by name alone.
    for (const auto& [szKey, szValue] : m_download)
      Info().outputs.Set(30000, szKey.c_str(), szValue.c_str(), -1);
  }
  std::map<std::string, std::string> m_download = {
      {"CAT ID", "1047000123"},
      {"Transaction Data Version", "A5"},
      {"Business Number", "2148812345"},
      {"POS Serial Number", "POS0001"},
      {"Developer Identification", "DEV"},
      {"Merchant Identification", "MER"},
      {"KEY Index", "07"},
      {"TPK Data", "0123456789ABCDEF"},
  };
};

TEST_F(POSDownloadTest, UnregisteredTerminalIsRefused) {
  EXPECT_EQ(Info().SetCATID("1047000123"), ZEB_ERR_GENERAL);
  EXPECT_EQ(Info().szCATID, "");
  EXPECT_EQ(Errors(), "[Please POSDownload] CATID[1047000123]\r\n");
  EXPECT_NE(Logs().find("[Please POSDownload] CATID[1047000123]\t\t\t[file:Run_ProcInfo, "
                        "func:CRun_ProcInfo::SetCATID, line:220]"),
            std::string::npos);
}

TEST_F(POSDownloadTest, DownloadRegistersTheTerminalForLaterInstances) {
  ASSERT_EQ(Info().POSDownload(), ZEB_OK);
  EXPECT_EQ(Info().szCATID, "") << "the download does not change the instance's terminal";
  // A second record, because the download is kept in the parameter store and not in the instance;
  // SetCATID then loads the terminal's data from there.
  CRun_ProcInfo later(2);
  ASSERT_EQ(later.SetCATID("1047000123"), ZEB_OK);
  EXPECT_EQ(later.szCATID, "1047000123");
  EXPECT_EQ(later.szBusinessNumber, "2148812345");
  EXPECT_EQ(later.szPOSSerialNumber, "POS0001");
  EXPECT_EQ(later.szDeveloperInfo, "DEV");
  EXPECT_EQ(later.szRetailStoreInfo, "MER");
  EXPECT_EQ(later.szKeyIndex, "07");
  EXPECT_EQ(later.szTPKData, "0123456789ABCDEF");
  EXPECT_EQ(CParameter().GetCATIDPara("1047000123", PARA_CATID_Version), "A5");
  EXPECT_EQ(later.szError, "");
}

TEST_F(POSDownloadTest, MissingOrEmptyItemsStoreNothing) {
  struct Case {
    const char* szKey;
    bool bRemove; // else emptied
    const char* szReported;
    int iLine;
  } cases[] = {
      {"TPK Data", false, "[Error : POSDownload Info[TPK Data] Empty", 255},
      {"KEY Index", true, "[Error : NOT FIND POSDownload Info[KEY Index]", 250},
  };
  for (const Case& c : cases) {
    // Both maps hold the values, so both are emptied; otherwise an item left out this time would
    // survive from the last round.
    Info().outputs.byName.clear();
    Info().outputs.byIndex.clear();
    Info().szError.clear();
    for (const auto& [szKey, szValue] : m_download) {
      if (szKey == c.szKey && c.bRemove) continue;
      Info().outputs.Set(30000, szKey.c_str(), szKey == c.szKey ? "" : szValue.c_str(), -1);
    }
    EXPECT_EQ(Info().POSDownload(), ZEB_ERR_DOWNLOAD_MISSING) << c.szKey;
    EXPECT_EQ(Errors(), std::string(c.szReported) + "\r\n");
    EXPECT_NE(Logs().find(StringFormat("func:CRun_ProcInfo::POSDownload, line:%d]", c.iLine)),
              std::string::npos);
    // The other seven items were present and the terminal is still unknown, so one bad item holds
    // back the whole registration.
    EXPECT_EQ(Info().SetCATID("1047000123"), ZEB_ERR_GENERAL) << "nothing was stored";
  }
}

TEST_F(POSDownloadTest, ShortTerminalIdCannotBeStored) {
  // A four-digit ID passes the check for content and fails at the save of Transaction Data
  // Version, hence a different result code from that of a missing item.
  Info().outputs.Set(30000, "CAT ID", "1047", -1);
  EXPECT_EQ(Info().POSDownload(), ZEB_ERR_GENERAL);
  EXPECT_EQ(Errors(), "[Error : POSDownload Info[Transaction Data Version] Save Fail\r\n");
  EXPECT_NE(Logs().find("func:CRun_ProcInfo::POSDownload, line:269]"), std::string::npos);
}

} // namespace
