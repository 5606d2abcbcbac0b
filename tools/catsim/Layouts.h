// The simulator's own description of every terminal work: how the request
// text it receives is laid out, and what it answers, field by field.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Frame.h"

namespace catsim {

enum class FieldKind {
  Separator, // one FS byte; may be missing right before ETX
  Text,      // fixed width, space-filled on the right
  Digits,    // fixed width, zero-filled on the left
  Variable,  // at most the width, ends at the next FS or the end of the text
  Hex,       // variable raw bytes, written as hexadecimal text in values
  BinaryLE,  // fixed width little-endian number
  Sized,     // raw bytes whose count another field of the text gives
};

struct FieldRow {
  const char* szKey;
  FieldKind kind;
  int iLength;
  // Response rows: the value template (see ExpandTemplate). Sized request
  // rows: the key of the field that holds the count.
  const char* szValue = "";
  // Sized rows: how many bytes the count field counts before this field.
  int iCountLess = 0;
};

using Layout = std::vector<FieldRow>;

struct WorkLayout {
  std::string szWorkType; // "D6"
  std::string szName;     // "RurezaruRizi_Tell/CreditAuth_D6"
  Layout request;         // the body after the work type
  Layout response;        // empty: the work gets no response frame
};

const WorkLayout* FindWork(std::string_view szWorkType);
const WorkLayout& DleMessageWork(); // "EE", the terminal's reason after a DLE

struct DecodedField {
  std::string szKey;
  FieldKind kind;
  std::size_t nOffset; // in the text (work type at offset 0)
  Bytes value;
};

struct DecodedRequest {
  std::string szWorkType;
  const WorkLayout* pWork = nullptr;
  std::vector<DecodedField> fields;
  std::string szProblem; // where the text left the layout; empty when it fitted

  // The value with trailing spaces removed; nullopt when the field is absent.
  std::optional<std::string> Value(std::string_view szKey) const;
};

// Text = work type followed by the body (STX, ETX and LRC removed).
DecodedRequest DecodeRequest(const Bytes& text);

// Works whose text holds counted binary data: the text length the counts
// demand, once enough of the text is there to tell it.
std::optional<std::size_t> ExpectedTextLength(const Bytes& text);

// Replaces the middle digits of card numbers in a copy of a request text,
// so that recordings never hold a whole card number.
void MaskCardNumbers(Bytes& text);

struct ComposeContext {
  const DecodedRequest* pRequest = nullptr;
  std::map<std::string, std::string> overrides; // field key to value template
  std::string szNow;                            // "YYYYMMDDhhmmss"
  int iExchange = 0;
};

// "${Key}" the request's field Key, "${Key|dflt}" the same with a default for
// an absent or empty field, "${NOW}" the date and time (14 digits),
// "${DATE}" the date (8 digits), "${SEQ:n}" the exchange number in n digits.
std::string ExpandTemplate(const std::string& szTemplate, const ComposeContext& context);

// The response text (work type and body) of a work; problems (bad
// hexadecimal values) are appended to szProblems.
Bytes ComposeResponse(const std::string& szWorkType, const Layout& layout, const ComposeContext& context,
                      std::string& szProblems);

} // namespace catsim
