#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A selection owner written straight on xcb, for the ways real owners misbehave.
struct RawOwnerOptions
{
    enum class Mode {
        normal,      // answers every request; INCR above the chunk size
        silent,      // takes the clipboard and never answers
        stallIncr,   // announces INCR, sends one chunk, then nothing more
        dieMidIncr,  // announces INCR, sends one chunk, then exits
        endlessIncr, // announces a small INCR and never stops sending
    };
    Mode mode = Mode::normal;
    qint64 chunkBytes = 256 * 1024;
    int extraTargets = 0; // junk targets offered beside the real ones
    int claims = 1;       // takes the clipboard this many times in a row, with one timestamp
    bool logRequests = false;
    double seconds = 10;
};

// Owns CLIPBOARD with these (target, bytes) parts until the time is up or it loses the
// selection. Returns the process's exit status.
int runRawOwner(const QList<QPair<QByteArray, QByteArray>> &parts, const RawOwnerOptions &options);
