// What a result code of the module means, in English: one text per named
// code of the public header, a text per kind for the other codes of a range.
#pragma once

// Never null; "unknown result" for a value of no known kind.
const char* ResultText(int iResult);
