// Hand-written work definitions and an instance record for the tests of the
// send builder, the receive analyser and the work interface pipeline.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZEB_Module.h"
#include "catalogue/RunSpec.h"
#include "engine/Run_InputOutput.h"
#include "engine/Run_ProcInfo.h"
#include "support/SecureBuffer.h"

namespace enginetest {

// One field as a catalogue table writes it.
struct FieldRow {
  const char* szKey;
  int iOption;
  int iLength;
  const char* szDefault = nullptr; // absent: optional input
  int iLevel = 0;
};

// A group numbered like the runtime copies: index = group + position,
// offsets from the group's start.
inline FieldGroup MakeGroup(int iGroup, std::initializer_list<FieldRow> rows) {
  FieldGroup group;
  int iPosition = 0;
  for (const FieldRow& row : rows) {
    RunField field;
    field.iIndex = iGroup + ++iPosition;
    field.szKey = row.szKey;
    field.iOption = row.iOption;
    field.iOffset = group.iTotalLength;
    field.iLength = row.iLength;
    field.szDefault = row.szDefault;
    field.iLevel = row.iLevel;
    group.fields.push_back(field);
    group.iTotalLength += row.iLength;
  }
  return group;
}

// A frame of header, body and tail.
inline std::map<int, FieldGroup> MakeFrame(std::initializer_list<FieldRow> header,
                                           std::initializer_list<FieldRow> body,
                                           std::initializer_list<FieldRow> tail = {}) {
  return {{GROUP_HEADER, MakeGroup(GROUP_HEADER, header)},
          {GROUP_BODY, MakeGroup(GROUP_BODY, body)},
          {GROUP_TAIL, MakeGroup(GROUP_TAIL, tail)}};
}

inline std::map<int, FieldGroup> MakeBody(std::initializer_list<FieldRow> body) {
  return MakeFrame({}, body);
}

// A result rule entry in the shape of the runtime copy.
struct ResultRow {
  const char* szKey;
  const char* szRequired;
  int iReturn;
};

inline FieldGroup MakeResultGroup(const std::vector<ResultRow>& rows) {
  FieldGroup group;
  for (const ResultRow& row : rows) {
    RunField entry;
    entry.iIndex = row.iReturn;
    entry.szKey = row.szKey;
    entry.szDefault = row.szRequired;
    group.fields.push_back(entry);
  }
  return group;
}

inline std::string Text(const SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline SecureBytes Bytes(const std::string& text) { return SecureBytes(text.begin(), text.end()); }

// A fresh instance record in a fresh module folder.
class EngineTest : public zebtest::ModuleFolderTest {
protected:
  void SetUp() override {
    ModuleFolderTest::SetUp();
    m_pInfo = std::make_unique<CRun_ProcInfo>(1);
    ASSERT_EQ(m_pInfo->InitProcInfo(), ZEB_OK);
  }
  void TearDown() override {
    m_pInfo.reset();
    ModuleFolderTest::TearDown();
  }

  CRun_ProcInfo& Info() { return *m_pInfo; }

  // An input as the pipeline files it: content and zero byte.
  void File(const std::string& szKey, const std::string& szValue) {
    SecureBytes value = Bytes(szValue);
    value.push_back(0);
    Info().inputStorage[szKey] = value;
  }

  std::string Filed(const std::string& szKey) {
    const SecureBytes* pValue = Run_InputStorageFind(Info(), szKey.c_str());
    return pValue ? TextOf(*pValue) : "<absent>";
  }

  std::string Output(const std::string& szKey) {
    const SecureBytes* pValue = Info().outputs.Find(szKey.c_str());
    return pValue ? TextOf(*pValue) : "<absent>";
  }

  // Every message reported on the instance so far, each ending in CR LF.
  const std::string& Errors() { return Info().szError; }

  std::unique_ptr<CRun_ProcInfo> m_pInfo;
};

} // namespace enginetest
