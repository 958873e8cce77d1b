#pragma once

#include <QString>

namespace tolvi::test {

// A short MPEG-4 clip of 64×48 pixels at 25 frames per second: red frames, then blue ones,
// with a key frame every 10 frames so that reading past the first ones needs a seek and some
// decoding.
struct TestVideo
{
    int frames = 25;
    int firstBlueFrame = 12;
    // Written as the stream's display matrix, as phones mark portrait videos.
    int counterClockwiseRotation = 0;
};

// Writes the clip to `path`; false when the encoder or the file failed.
bool writeTestVideo(const QString &path, const TestVideo &video = {});

} // namespace tolvi::test
