// Works files of an installation: what a good file becomes in the
// registry, and every kind of defect refusing its file alone, logged with
// file, work and field, while the other files and the built-in works stay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "catalogue/CAT_Catalogue.h"
#include "catalogue/DB_Run_Make.h"
#include "support/Utility.h"

using zebtest::ModuleFolderTest;

namespace {

std::string Field(const std::string& szKey, int iOption = 63, int iLength = 10) {
  return R"({"key":")" + szKey + R"(","label":"","option":)" + std::to_string(iOption) + R"(,"length":)" +
         std::to_string(iLength) + R"(,"description":""})";
}

// With bRecv false a work needs no result rule; the same body with bRecv true is refused in the
// case "response without result rule". Interface 18 also accepts a work whose sole group is 30000,
// while types 2, 4, 13 and 17 each ask for further groups in the cases below.
constexpr const char* kNoResponse = R"("interface":18,"bRecv":false)";

// A work of process Equipment with its members after name, interface and
// bRecv.
std::string Work(const std::string& szName, const std::string& szMembers,
                 const std::string& szKind = kNoResponse) {
  // A comma precedes szMembers in any case, so it must not be empty. The work without further
  // members, in the case of the slash in the process name, is therefore written out as raw text.
  return R"({"process":"Equipment","name":")" + szName + R"(",)" + szKind + "," + szMembers + "}";
}

// Several fields are passed as one text already joined by commas. Fields are numbered from the
// group number plus one, so the first one here gets index 30001, the number that the message for
// the unknown option code quotes.
std::string Body(const std::string& szFields) { return R"("request":{"30000":[)" + szFields + "]}"; }

std::string File(const std::vector<std::string>& works, const std::string& szLists = "") {
  // The member "lists" is left out altogether when there is none, so nearly all cases also show
  // that a file may omit it.
  std::string szText = "{" + (szLists.empty() ? "" : R"("lists":{)" + szLists + "},") + R"("works":[)";
  // The comma goes before each work except the first, since JSON allows none at the end of an
  // array.
  for (std::size_t n = 0; n < works.size(); ++n) szText += (n ? "," : "") + works[n];
  return szText + "]}";
}

// The name Test/Case matters: the defect test looks it up in the registry and also searches the
// file text for it to decide whether a reason for the refusal must be on record.
std::string CaseFile(const std::string& szMembers, const std::string& szKind = kNoResponse) {
  return File({Work("Test/Case", szMembers, szKind)});
}

// The valid neighbours of each defective file. Their work names must differ from each other and
// from Test/Case, because a repeated name within a process refuses the file. The case "clash with
// an earlier file" reuses Good/Nothing on purpose.
const std::string kGood = File({Work("Good/Nothing", Body(Field("Value")))});
const std::string kOther = File({Work("Other/Nothing", Body(Field("Value")))});

// Gives each test an own folder for works files below the module folder that the base fixture
// provides.
class WorksFileTest : public ModuleFolderTest {
protected:
  void SetUp() override {
    // The base must run first: it provides m_szFolder, from which the next line builds the path.
    ModuleFolderTest::SetUp();
    // The trailing slash is needed, as file names are appended to this path directly.
    m_szWorks = m_szFolder + "works/";
    ::mkdir(m_szWorks.c_str(), 0700);
  }

  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // test loads the folder. Binary mode keeps the bytes as given, which the case with invalid UTF-8
  // relies on.
  void Write(const std::string& szName, const std::string& szText) {
    std::ofstream(m_szWorks + szName, std::ios::binary) << szText;
  }

  std::string m_szWorks;
};

// One defective file and the parts expected in its log line. The work or the field is empty where
// the defect belongs to the whole file or the whole work, and the log line must then show empty
// brackets too.
struct SDefectCase {
  const char* szCase;
  std::string szFile;
  std::string szWork;
  std::string szField;
  std::string szMessage; // the start of it
};

// Built-in checks give the texts of the built-in catalogue.
const SDefectCase kDefectCases[] = {
    {"bad JSON", R"({"works":[)", "", "", "JSON: [json.exception.parse_error.101]"},
    {"texts not UTF-8", "{\"works\":[{\"name\":\"\xC0\xAF\"}]}", "", "",
     "JSON: [json.exception.parse_error.101]"},
    {"not an object", "[]", "", "", "not an object"},
    {"no works", "{}", "", "", "member [works] missing"},
    {"unknown member",
     CaseFile(Body(R"({"key":"Value","label":"","option":63,"lenght":10,"description":""})")), "Test/Case",
     "request group 30000 #1", "member [lenght] unknown"},
    {"missing label", CaseFile(Body(R"({"key":"Value","option":63,"length":10,"description":""})")),
     "Test/Case", "request group 30000 #1", "member [label] missing"},
    {"option code not a number",
     CaseFile(Body(R"({"key":"V","label":"","option":"63","length":1,"description":""})")), "Test/Case",
     "request group 30000 #1", "member [option] must be a whole number"},
    {"unknown option code", CaseFile(Body(Field("Value", 99))), "Test/Case", "Value",
     "가이드 타입에 설명이 없다. Name[Value], Index[30001]"},
    {"result rule group", CaseFile(R"("request":{"92000":[]})"), "Test/Case", "request group 92000",
     "no group number"},
    {"group beyond the frame", CaseFile(R"("request":{"90000":[]})"), "Test/Case", "request group 90000",
     "no group number"},
    {"group not a number", CaseFile(R"("request":{"body":[]})"), "Test/Case", "request group body",
     "no group number"},
    {"group with a leading zero", CaseFile(R"("request":{"030000":[]})"), "Test/Case", "request group 030000",
     "no group number"},
    {"net-cancel link in a response",
     CaseFile(R"("response":{"91000":[]},"result":[{"key":"No Comparison","required":"","return":-1}])",
              R"("interface":18,"bRecv":true)"),
     "Test/Case", "response group 91000", "no group number"},
    {"unknown list", CaseFile(R"("request":{"30000":"Nope"})"), "Test/Case", "request group 30000",
     "list [Nope] unknown"},
    {"built-in list redefined", File({Work("Test/Case", Body(Field("V")))}, R"("PaymentTerminal/Header":[])"),
     "", "list PaymentTerminal/Header", "a built-in list has this name"},
    {"binary field wider than 4 bytes", CaseFile(Body(Field("Width", 56, 5))), "Test/Case", "Width",
     "내부 데이터 처리에서 4byte 넘는 endian 스펙 처리는 구현되지 않았다."},
    {"negative length", CaseFile(Body(Field("Value", 63, -1))), "Test/Case", "Value",
     "member [length] must be from 0 to 65535"},
    {"length beyond any frame", CaseFile(Body(Field("Value", 63, 70000))), "Test/Case", "Value",
     "member [length] must be from 0 to 65535"},
    {"field name repeated across groups",
     CaseFile(R"("request":{"20000":[)" + Field("Value") + R"(],"30000":[)" + Field("Value") + "]}"),
     "Test/Case", "Value", "Field List에서 Name[Value]가 중복된다."},
    {"Korean key", CaseFile(Body(Field("\\uCE74\\uB4DC"))), "Test/Case", "카드",
     "Key[카드] 한글로 하면 안된다."},
    {"reserved @", CaseFile(Body(Field("@/Common/LogPeriod"))), "Test/Case", "@/Common/LogPeriod",
     "예약어 @ 는 스펙에 사용하면 안된다."},
    {"response without result rule", CaseFile(Body(Field("V")), R"("interface":18,"bRecv":true)"),
     "Test/Case", "", "Spec[Test/Case] RFG_ReturnResult 을 정의 하지 않음."},
    {"result entry without value",
     CaseFile(R"("result":[{"key":"Response Code"}])", R"("interface":18,"bRecv":true)"), "Test/Case",
     "Response Code", "Spec[Test/Case] RFG_ReturnResult::szRequired 을 정의 하지 않음."},
    {"input default without value", CaseFile(R"("inputs":[{"key":"V"}])"), "Test/Case", "input #1",
     "member [value] missing"},
    {"unknown interface type", CaseFile(Body(Field("V")), R"("interface":14,"bRecv":false)"), "Test/Case", "",
     "interface type [14] unknown"},
    {"host work without its message head", CaseFile(Body(Field("V")), R"("interface":2,"bRecv":false)"),
     "Test/Case", "", "Spec[Test/Case] SendGroup[10000] 을 정의 하지 않음."},
    {"terminal work without its tail",
     CaseFile(R"("request":{"20000":"PaymentTerminal/Header","30000":[)" + Field("V") + "]}",
              R"("interface":4,"bRecv":false)"),
     "Test/Case", "", "Spec[Test/Case] SendGroup[40000] 을 정의 하지 않음."},
    {"pad work without its header", CaseFile(Body(Field("V")), R"("interface":13,"bRecv":false)"),
     "Test/Case", "", "Spec[Test/Case] SendGroup[20000] 을 정의 하지 않음."},
    {"composite pad work without its body",
     CaseFile(R"("request":{"20000":[]})", R"("interface":17,"bRecv":false)"), "Test/Case", "",
     "Spec[Test/Case] SendGroup[30000] 을 정의 하지 않음."},
    {"net-cancel link to no work",
     CaseFile(R"("inputs":[{"key":"NetCancel","value":"Missing/Work"}],"request":{"91000":[)" +
              Field("NetCancel", 63, 0) + "]}"),
     "Test/Case", "NetCancel",
     "Spec[Test/Case] NetCancel[Missing/Work] : no work of process [Equipment] has this name"},
    {"empty work name", File({Work("", Body(Field("V")))}), "", "", "process and name must not be empty"},
    {"process name with a slash",
     File({R"({"process":"ZEB_Server/X","name":"Slash/Case","interface":18,"bRecv":false})"}), "Slash/Case",
     "", "process and name must not be empty, the process name holds no \"/\""},
    {"clash with a built-in work",
     File({Work("Test/Case", Body(Field("V"))), Work("Util/HexToAscii", Body(Field("V")))}),
     "Util/HexToAscii", "", "Work List에서 Name[Util/HexToAscii]가 중복된다."},
    {"work named like a process",
     File({Work("Test/Case", Body(Field("V"))), Work("ZEB_Server", Body(Field("V")))}), "ZEB_Server", "",
     "Work List에서 Name[ZEB_Server]가 중복된다."},
    {"clash with an earlier file",
     File({Work("Test/Case", Body(Field("V"))), Work("Good/Nothing", Body(Field("V")))}), "Good/Nothing", "",
     "Work List에서 Name[Good/Nothing]가 중복된다."},
    {"work twice in the file",
     File({Work("Test/Case", Body(Field("V"))), Work("Test/Case", Body(Field("V")))}), "Test/Case", "",
     "Work List에서 Name[Test/Case]가 중복된다."},
};

// True when one ERR. line of the log names the file, work, field and message.
bool HasDefectLine(const std::string& szLogs, const std::string& szFile, const SDefectCase& c) {
  // For the third case this builds "[ERR.]", a tab, then "[Works File] File[20-case03.json],
  // Work[], Field[] : not an object". The layout must match the logged line exactly, up to the end
  // of the message given.
  const std::string szLine = "[ERR.]\t[Works File] File[" + szFile + "], Work[" + c.szWork + "], Field[" +
                             c.szField + "] : " + c.szMessage;
  // A substring search, so the log may go on after szMessage, as the JSON parser's text does with
  // its details.
  return szLogs.find(szLine) != std::string::npos;
}

TEST_F(WorksFileTest, EachDefectRefusesItsFileAloneAndIsLogged) {
  // The prefixes 10, 20 and 30 put the case file between the two good ones by name. The case
  // "clash with an earlier file" needs 10-good.json to be taken before the case file, or the
  // defect would be logged for the wrong file.
  Write("10-good.json", kGood);
  Write("30-other.json", kOther);
  int iCase = 0;
  for (const SDefectCase& c : kDefectCases) {
    // The number makes the file name unique to its case, so a line logged for one case cannot
    // satisfy the check of another.
    const std::string szFile = StringFormat("20-case%02d.json", ++iCase);
    Write(szFile, c.szFile);
    // A new registry for each case starts from the built-in works again, so no work or refusal of
    // the previous round can influence the result.
    CDBRunCheck registry(zeb::catalogue::TerminalWorks());
    // The case file is deleted straight after the load. If it stayed, the next round would load it
    // again beside its own file.
    registry.DBRun_LoadWorksFolder(m_szWorks);
    ::unlink((m_szWorks + szFile).c_str());

    const std::string szLogs = Logs();
    EXPECT_TRUE(HasDefectLine(szLogs, szFile, c)) << c.szCase;
    // Besides the line for the defect, one line must report the refusal of the file as a whole.
    // The search ends at "Defect[" and so leaves the number of defects open.
    EXPECT_NE(szLogs.find("[Works File] File[" + szFile + "] refused : Defect["), std::string::npos)
        << c.szCase;
    // Some files hold a valid Test/Case next to the faulty work, such as the one that clashes with
    // Util/HexToAscii. Its absence here shows that a file is taken as a whole or not at all.
    EXPECT_EQ(registry.DBRun_FindRunSpec(nullptr, PROCESS_EQUIPMENT, "Test/Case"), nullptr) << c.szCase;
    EXPECT_NE(registry.DBRun_FindRunSpec(nullptr, PROCESS_EQUIPMENT, "Good/Nothing"), nullptr) << c.szCase;
    EXPECT_NE(registry.DBRun_FindRunSpec(nullptr, PROCESS_EQUIPMENT, "Other/Nothing"), nullptr) << c.szCase;
    // The built-in works must keep their full number. A change to the built-in terminal works
    // needs a new count here.
    EXPECT_EQ(registry.DBRun_GetRunSpecList(nullptr, PROCESS_PAYMENT_TERMINAL).size(), 35u) << c.szCase;
    // A work the file names is told why it is missing.
    if (c.szFile.find("Test/Case") != std::string::npos) {
      // The reason is looked up under process and name joined by a slash. It is also kept when the
      // defect names no work: the file that redefines a built-in list has an empty Work[] in the
      // log, yet Test/Case must be found here.
      const std::string* pWhy = registry.DBRun_RefusedWork("Equipment/Test/Case");
      // An ASSERT, because the next line dereferences the pointer.
      ASSERT_NE(pWhy, nullptr) << c.szCase;
      // Position 0 means the reason starts with the file name. The work in the brackets is left
      // open, since the defect may lie in another work of the same file.
      EXPECT_EQ(pWhy->find("File[" + szFile + "], Work["), 0u) << *pWhy;
    }
  }
}

// Loading consists of three steps: reading turns the bytes into an SWorksFile, verifying checks it
// against the registry, and adding enters its works. The test runs them one by one to show that
// the registry stays as it was until the last.
TEST_F(WorksFileTest, ReadingOnlyNeverChangesTheRegistry) {
  CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  // The content is handed over as bytes; this test writes no file named good.json.
  SWorksFile file = DBRun_ReadWorksFile("good.json", std::vector<std::uint8_t>(kGood.begin(), kGood.end()));
  ASSERT_TRUE(file.defects.empty());
  // Verifying returns its findings in file.defects, hence the second look at that member after the
  // call.
  registry.DBRun_VerifyWorksFile(file);
  EXPECT_TRUE(file.defects.empty());
  // The built-in works include none of this process, so an empty list proves that verifying
  // entered nothing, and the single work counted after adding can only come from the file.
  EXPECT_TRUE(registry.DBRun_GetRunSpecList(nullptr, PROCESS_EQUIPMENT).empty());
  ASSERT_TRUE(registry.DBRun_AddWorksFile(file));
  EXPECT_EQ(registry.DBRun_GetRunSpecList(nullptr, PROCESS_EQUIPMENT).size(), 1u);
}

// Groups by number, named and built-in lists, defaults from the presets as
// in the built-in works, texts turned into CP949.
const std::string kHostFile = R"({
  "lists": {
    "Head": [{"key": "Message Type", "label": "\uC804\uBB38", "option": 14, "length": 2, "description": "A5"}],
    "Amount": [{"key": "Amount", "label": "", "option": 60, "length": 10, "description": "\uAE08\uC561"}]
  },
  "works": [
    {"process": "Custom", "name": "Approval/A5", "description": "\uC2B9\uC778#GuideSeparator#x",
     "interface": 2, "bRecv": true,
     "inputs": [{"key": "Code", "value": "A1"}, {"key": "Amount", "value": ""}, {"key": "Flag", "value": "~1"},
                {"key": "NetCancel", "value": "Cancel/A5"}],
     "result": [{"key": "Response Code", "required": "0000", "return": 0},
                {"key": "Response Code", "required": "9999", "return": -1000}],
     "request": {"10000": "Head", "20000": [{"key": "Code", "label": "", "option": 58, "length": 2, "description": ""}],
                 "30000": ["Amount", {"key": "Flag", "label": "", "option": 58, "length": 1, "description": ""}],
                 "91000": [{"key": "NetCancel", "label": "", "option": 63, "length": 0, "description": ""}]},
     "response": {"10000": "Head", "30000": ["Amount"]}},
    {"process": "Custom", "name": "Cancel/A5", "interface": 2, "bRecv": false,
     "request": {"10000": "Head", "20000": [], "30000": "Amount"},
     "response": {"30000": "Amount"}},
    {"process": "Custom", "name": "Terminal/Like", "interface": 4, "bRecv": false,
     "inputs": [{"key": "Work Type", "value": "ZZ"}],
     "request": {"20000": "PaymentTerminal/Header", "30000": "Amount", "40000": "PaymentTerminal/Tail"}}
  ]
})";

// Follows one file through the whole load and checks the resulting specs field by field: indexes,
// offsets, defaults, expanded lists and the result rule.
TEST_F(WorksFileTest, AGoodFileBecomesRuntimeCopiesLikeTheBuiltInWorks) {
  Write("host.json", kHostFile);
  CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  registry.DBRun_LoadWorksFolder(m_szWorks);
  // A single error line anywhere in the log fails the test, and the log is printed to show which
  // defect it was.
  EXPECT_EQ(Logs().find("[ERR.]"), std::string::npos) << Logs();
  const RunSpec* pWork = registry.DBRun_FindRunSpec(nullptr, "Custom", "Approval/A5");
  ASSERT_NE(pWork, nullptr);
  EXPECT_STREQ(pWork->szDescription, "승인#GuideSeparator#x");
  EXPECT_EQ(pWork->iRun_Interface, RUN_INTERFACE_NET_A5);

  std::vector<int> groups;
  for (const auto& entry : pWork->SendGroups) groups.push_back(entry.first);
  // Comparing the complete list also shows that the four groups of the request are the only ones
  // and come in ascending order.
  EXPECT_EQ(groups, (std::vector<int>{10000, 20000, 30000, 91000}));
  const RunField& head = pWork->SendGroups.at(10000).fields.at(0);
  // Group number plus position counted from one: 10000 + 1.
  EXPECT_EQ(head.iIndex, 10001);
  EXPECT_STREQ(head.szLabel, "전문");
  EXPECT_STREQ(head.szDefault, "A5") << "a constant code keeps its own text";
  // The default comes from the work's inputs, matched by key: the input Code has the value "A1",
  // and group 20000 has a field Code.
  EXPECT_STREQ(pWork->SendGroups.at(20000).fields.at(0).szDefault, "A1");
  const FieldGroup& body = pWork->SendGroups.at(30000);
  // The array in the file mixes the name of a list with a field written in place. The name is
  // replaced by the list's one field, Amount, and Flag follows it, which makes two.
  ASSERT_EQ(body.fields.size(), 2u);
  EXPECT_STREQ(body.fields[0].szLabel, "Amount") << "an empty label is the key, as in the built-in tables";
  EXPECT_STREQ(body.fields[0].szDescription, "금액");
  EXPECT_STREQ(body.fields[0].szDefault, "");
  EXPECT_EQ(body.fields[1].iIndex, 30002);
  // Offsets add up the lengths before a field within its group: Amount takes bytes 0 to 9, so Flag
  // starts at 10, and its length of 1 gives the total of 11 checked below.
  EXPECT_EQ(body.fields[1].iOffset, 10);
  EXPECT_STREQ(body.fields[1].szDefault, "~1");
  EXPECT_EQ(body.iTotalLength, 11);
  // Cancel/A5 comes after Approval/A5 in the file, and the link is still accepted. Links must
  // therefore be checked against all works of the file, not just those read so far.
  EXPECT_STREQ(pWork->SendGroups.at(91000).fields.at(0).szDefault, "Cancel/A5");

  const FieldGroup& rule = pWork->RecvGroups.at(GROUP_RESULT);
  // Both entries have the key Response Code. Unlike the fields of message groups, result entries
  // may repeat a key, one for each value to tell apart.
  ASSERT_EQ(rule.fields.size(), 2u);
  // In a result entry the index carries the file's "return" number and the default carries its
  // "required" text, so the second entry reads as -1000 for "9999".
  EXPECT_EQ(rule.fields[1].iIndex, -1000);
  EXPECT_STREQ(rule.fields[1].szDefault, "9999");

  const RunSpec* pCancel = registry.DBRun_FindRunSpec(nullptr, "Custom", "Cancel/A5");
  ASSERT_NE(pCancel, nullptr);
  // The file does give this work a response group, but its bRecv is false.
  EXPECT_TRUE(pCancel->RecvGroups.empty()) << "without a response its groups are not taken";

  const RunSpec* pLike = registry.DBRun_FindRunSpec(nullptr, "Custom", "Terminal/Like");
  ASSERT_NE(pLike, nullptr);
  const FieldGroup& header = pLike->SendGroups.at(GROUP_HEADER);
  // The header comes from a built-in list that the file uses by name without defining it. The
  // input Work Type then fills the default of its second field.
  ASSERT_EQ(header.fields.size(), 2u);
  EXPECT_STREQ(header.fields[1].szKey, "Work Type");
  EXPECT_STREQ(header.fields[1].szDefault, "ZZ");
  EXPECT_EQ(pLike->SendGroups.at(GROUP_TAIL).fields.at(1).iIndex, 40002);
}

// The works the examples ship pass as they are.
TEST_F(WorksFileTest, TheExampleWorksAreAccepted) {
  CDBRunCheck registry(zeb::catalogue::TerminalWorks());
  // The directory macro must expand to a string literal, as it is joined with the slash at compile
  // time.
  registry.DBRun_LoadWorksFolder(EXAMPLES_WORKS_DIR "/");
  EXPECT_EQ(Logs().find("[ERR.]"), std::string::npos) << Logs();
  // The counts here and on the next line have to follow when an example work of either process is
  // added or removed.
  EXPECT_EQ(registry.DBRun_GetRunSpecList(nullptr, PROCESS_ZEB_SERVER).size(), 7u);
  EXPECT_EQ(registry.DBRun_GetRunSpecList(nullptr, PROCESS_EQUIPMENT).size(), 8u);
  EXPECT_NE(registry.DBRun_FindRunSpec(nullptr, PROCESS_EQUIPMENT, "ReadCustomize/SignRequest"), nullptr);
}

} // namespace
