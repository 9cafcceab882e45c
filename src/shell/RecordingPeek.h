#pragma once

// The look at a recording's first bytes that its length is read from (for
// the length readers, installed once at start): a small range request with
// the media fetcher's rules (no token, no cookie, http(s) only, never from
// https to http), bounded in bytes and time, cancelled with its reading.

namespace Shell {

// Makes this look the one every length reader asks.
void installRecordingPeek();

} // namespace Shell
