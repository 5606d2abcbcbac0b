// The terminal works of process "PaymentTerminal" and the frame layouts
// they share: every layout is one constant list, defined once.
#pragma once

#include <span>

#include "catalogue/RunSpec.h"

namespace zeb::catalogue {

using FieldList = std::span<const SRunFields>;

// Every work with a header uses these in both directions.
extern const FieldList Header; // STX, Work Type
extern const FieldList Tail;   // ETX, LRC

// Link-level bodies.
extern const FieldList Nak;
extern const FieldList NakResult;
extern const FieldList Dle;
extern const FieldList UserCancel;
extern const FieldList Eot;
extern const FieldList Enq;
extern const FieldList Ack;
extern const FieldList DleMessage; // a whole frame, STX to LRC

extern const FieldList FreeStylePrint;
extern const FieldList EpsonPrint;
extern const FieldList SignRequest;
extern const FieldList SignResponse;
extern const FieldList PinRequest;
extern const FieldList PinResponse;
extern const FieldList BmpInput;
extern const FieldList BmpOutput;
extern const FieldList ImageUploadSingle;
extern const FieldList ImageUploadMulti;
extern const FieldList HexInput;
extern const FieldList HexOutput;
extern const FieldList SearchInput;
extern const FieldList SearchOutput;

extern const FieldList CardRequestCredit;
extern const FieldList CardRequestCashReceipt;
extern const FieldList TransactionResponseCredit; // with the signature fields
extern const FieldList TransactionResponseCashReceipt;
extern const FieldList TransactionResponsePoint;
extern const FieldList PointRequest;
extern const FieldList CashICRequest;
extern const FieldList CashICResponse;
extern const FieldList DownloadRequest;
extern const FieldList DownloadResponse;

// The 35 terminal works in catalogue order.
std::span<const SRunSpec> TerminalWorks();

} // namespace zeb::catalogue
