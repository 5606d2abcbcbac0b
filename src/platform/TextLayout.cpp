/*
 * Turns a CP949 text into lines that fit a pixel width and scales dialog units to pixels. WrapText
 * splits the text at line feeds, expands the tabs of each paragraph and then fills lines greedily,
 * word by word. The caller's width function does the measuring, and two-byte characters are never
 * cut in half.
 */
#include "platform/TextLayout.h"

namespace {

constexpr std::size_t kTabStop = 8;

// Lead bytes of CP949's two-byte characters.
bool IsLeadByte(char c) {
  return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) != 0xFF;
}

std::size_t CharLength(const std::string& szText, std::size_t at) {
  // A lead byte at the very end counts as one byte, so callers never step past the text.
  return IsLeadByte(szText[at]) && at + 1 < szText.size() ? 2 : 1;
}

// Tab stops every eight columns; a two-byte character takes two.
std::string ExpandTabs(const std::string& szLine) {
  std::string out;
  for (char c : szLine) {
    if (c != '\t') {
      out += c;
      continue;
    }
    // The byte count serves as the column: after "ab" a tab adds 6 spaces, at column 8 a full 8.
    out.append(kTabStop - out.size() % kTabStop, ' ');
  }
  return out;
}

std::vector<std::string> Paragraphs(const std::string& szText) {
  // Starting with one paragraph makes an empty text yield one empty line.
  std::vector<std::string> paragraphs(1);
  for (char c : szText) {
    if (c == '\n') {
      paragraphs.emplace_back();
    } else if (c != '\r') {
      paragraphs.back() += c;
    }
  }
  return paragraphs;
}

// Splits a word that no line holds into pieces that fit (at least one
// character each).
void BreakWord(const std::string& szWord, int iWidth, const TextWidthFn& fnWidth,
               std::vector<std::string>& lines) {
  std::string piece;
  for (std::size_t at = 0; at < szWord.size();) {
    const std::string szChar = szWord.substr(at, CharLength(szWord, at));
    // The check for an empty piece lets a character wider than the line still be placed, so each
    // line gets at least one.
    if (!piece.empty() && fnWidth(piece + szChar) > iWidth) {
      lines.push_back(piece);
      piece.clear();
    }
    piece += szChar;
    at += szChar.size();
  }
  lines.push_back(piece);
}

void WrapParagraph(const std::string& szParagraph, int iWidth, const TextWidthFn& fnWidth,
                   std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  // An end equal to the size still runs once, for the empty word of an empty paragraph or after a
  // trailing space.
  while (at <= szParagraph.size()) {
    std::size_t end = szParagraph.find(' ', at);
    if (end == std::string::npos) end = szParagraph.size();
    const std::string szWord = szParagraph.substr(at, end - at);
    const std::string szCandidate = line.empty() ? szWord : line + ' ' + szWord;
    if (fnWidth(szCandidate) <= iWidth) {
      line = szCandidate;
    } else {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      if (fnWidth(szWord) <= iWidth) {
        line = szWord;
      } else {
        BreakWord(szWord, iWidth, fnWidth, lines);
        // The last piece becomes the open line again, so following words can join it: at five
        // characters per line, "abcdefg hi" gives "abcde" and "fg hi".
        line = lines.back();
        lines.pop_back();
      }
    }
    at = end + 1;
  }
  lines.push_back(line);
}

} // namespace

std::vector<std::string> WrapText(const std::string& szText, int iWidth, const TextWidthFn& fnWidth) {
  std::vector<std::string> lines;
  for (const std::string& szParagraph : Paragraphs(szText))
    WrapParagraph(ExpandTabs(szParagraph), iWidth, fnWidth, lines);
  return lines;
}

// Adding half the divisor rounds: 7 units at base 6 give 44 / 4 = 11.
int DialogUnitsToPixelsX(int iUnits, int iBaseX) { return (iUnits * iBaseX + 2) / 4; }

int DialogUnitsToPixelsY(int iUnits, int iBaseY) { return (iUnits * iBaseY + 4) / 8; }
