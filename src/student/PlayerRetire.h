#pragma once

// Making and letting go of a media player. While a player streams, its media framework
// reads the source on threads of its own (the HTTP source among them); a
// player deleted or given another source then can be torn down under a read
// still under way. So a player is first stopped and its source let go of,
// which takes its pipeline down to its null state (every reader stopped)
// before the call returns; only then is it re-pointed, lent on or deleted.
// The http reader torn down there is libcurl's, ranked first before the
// first player is made (Platform::preferCurlForMediaStreams): libsoup's can
// die in that very step.
// Whichever it is, it outlives the player until its transfer thread can no
// longer reach it (Platform::keepMediaSourcesUntilSettled).

class QMediaPlayer;
class QObject;

namespace Student {

// A new player of `parent`. Every player of the student screens is made here:
// the first one starts the media framework with libcurl's http source ranked
// first (the framework is not started for a user who never plays anything).
QMediaPlayer *newPlayer(QObject *parent);

// Stops `player` and lets go of its source; the player stays, silent and
// without a source.
void silencePlayer(QMediaPlayer *player);

// Cuts every connection from `player`, silences it and deletes it once the
// event loop runs again (so never inside one of its own signals).
void retirePlayer(QMediaPlayer *player);

} // namespace Student
