#pragma once
// How much of the log reaches standard error. The log file always gets every
// line; the terminal gets the failure lines the guards write, and every line
// only when the log is verbose.

// The environment variable that makes the log verbose when set to anything
// but "" or "0".
constexpr char kVerboseLogVariable[] = "PIVORA_VERBOSE";

// Makes the log verbose (--verbose) or not, whatever the environment says.
// Any thread.
void SetVerboseLog(bool verbose);
bool IsVerboseLog();
