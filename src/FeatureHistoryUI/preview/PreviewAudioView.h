#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace tolvi {

class MediaPlayback;
class MediaPlayer;
class TolviThemeManager;

// The audio preview: one round play/pause button in the middle of the preview. The player
// is made when the user first presses play, never before. Without an audio output (no sound
// server) no player is made at all and the button stays disabled: some media backends stall
// the event loop when asked to play with nowhere to play to. The button comes alive when an
// output appears.
class PreviewAudioView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int buttonEdge = 72;
    static constexpr int symbolEdge = 26;
    // Beneath the disabled button when no sound server is running.
    static inline const QString noOutputText = QStringLiteral("No sound output");

    // Playback comes from the media-playback module, loaded now if it is not yet; without it
    // the button stays disabled.
    PreviewAudioView(TolviThemeManager &manager, QWidget *parent = nullptr);
    ~PreviewAudioView() override;

    // The absolute path of the audio file; none disables the button. Stops what was playing.
    void setPath(const std::optional<QString> &path);
    const std::optional<QString> &path() const { return m_path; }

    bool isEnabledForPlayback() const;
    bool isPlaying() const { return m_isPlaying; }
    bool hasPlayer() const { return m_player != nullptr; }
    QRect buttonRect() const;
    // Play, or pause where it is, or play on from there: the button's action.
    void togglePlayback();
    void stopPlayback();

signals:
    void playingChanged(bool playing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void releasePlayer();
    void setPlaying(bool playing);
    void updateAvailability();

    TolviThemeManager &m_manager;
    const MediaPlayback *m_playback;
    std::unique_ptr<MediaPlayer> m_player;
    std::optional<QString> m_path;
    bool m_fileIsPlayable = false;
    bool m_hasOutput = false;
    bool m_watchingOutputs = false;
    bool m_isPlaying = false;
};

} // namespace tolvi
