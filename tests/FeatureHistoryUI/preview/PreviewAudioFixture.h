/*
 * Writes a small WAV file for audio preview tests and records a fatal test failure if the file
 * cannot be opened.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace tolvi::test {

// A square wave as 8 kHz mono 16-bit PCM, `seconds` long.
inline void writeTestWav(const QString &path, double seconds = 1.0)
{
    QByteArray data;
    const auto le = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            data += char((value >> (8 * i)) & 0xFF);
    };
    const int rate = 8000;
    const int samples = int(rate * seconds);
    data += "RIFF";
    // The RIFF size is the 36 header bytes that follow it plus the data: one second gives 8000
    // samples, 16000 data bytes and a size of 16036.
    le(36 + samples * 2, 4);
    data += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(rate, 4);
    le(rate * 2, 4);
    le(2, 2);
    le(16, 2);
    data += "data";
    le(samples * 2, 4);
    for (int i = 0; i < samples; ++i)
        le(quint16(qint16((i / 20) % 2 ? 8000 : -8000)), 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace tolvi::test
