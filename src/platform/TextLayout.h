// Breaking a window's CP949 text into the lines that fit a width, as the
// windows draw their texts: line breaks kept, tabs expanded, lines broken
// between words (a word wider than the line between its characters).
#pragma once

#include <functional>
#include <string>
#include <vector>

// Width in pixels of one line of text.
using TextWidthFn = std::function<int(const std::string&)>;

std::vector<std::string> WrapText(const std::string& szText, int iWidth, const TextWidthFn& fnWidth);

// Dialog template units to pixels for a dialog font of the given base
// units (average character width and height): x units are quarters of the
// width, y units eighths of the height, rounded to the nearest pixel.
int DialogUnitsToPixelsX(int iUnits, int iBaseX);
int DialogUnitsToPixelsY(int iUnits, int iBaseY);
