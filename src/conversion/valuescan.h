// Taking the value of an attribute out of a body line of the phonebook: what the entry gets,
// and what the check is told about the scan.
#pragma once

#include <string_view>

#include "conversion/check.h"
#include "conversion/linescan.h"
#include "conversion/outputfiles.h"

namespace cvr30 {

/// Scans the quoted value that starts at position start (1-based) of the reader's line, whose
/// stored bytes are stored, into value, and notes in scan what the scan saw: the value up to
/// its closing quote (or on through the line end), passed through FilterPrintable, empty when
/// it holds "#$A", EmptyValue when the scan comes out empty.
void ScanQuotedValue(LineReader& reader, std::string_view stored, long start, Value& value,
                     ValueScan& scan);

/// The same for the phone extension, except that one which does not begin with a digit becomes
/// "0000", and that an empty scan stays empty.
void ScanPhoneextension(LineReader& reader, std::string_view stored, long start, Value& value,
                        ValueScan& scan);

}  // namespace cvr30
