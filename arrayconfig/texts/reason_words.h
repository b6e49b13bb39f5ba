// Plain words for the reasons a controller or an operation gives, for the
// messages of the error file: a user reads a sentence there, never the name
// of an attribute value.
#pragma once
#include <string>

// The reason an operation is unavailable (an ATTR_VALUE_UNAVAILABLE_REASON_
// value), as words that begin in lower case and end without a full stop, to
// stand after a colon or to start a sentence once capitalised: "in use by the
// Operating System". Reasons the display texts name read as those texts, each
// word in lower case but the abbreviations ("not last logical drive in
// array", "SSP not enabled"); any other value reads as the words of its name
// after the reason prefix. Empty for the empty value.
std::string unavailableReasonWords(const std::string& value);

// The words of the SCSI sense key a controller answered with (its low four
// bits): 5 reads "illegal request".
const char* senseKeyWords(unsigned senseKey);
