#pragma once

#include "FeatureHistoryUI/preview/PreviewImageLoader.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace tolvi {

class MediaPlayer;
class SymbolView;
class TolviThemeManager;

// The video preview: the video in a rounded rectangle with a small control bar (play/pause
// and a position track that seeks when clicked or dragged). Until the user plays, it shows
// the item's poster frame; the player is made on the first play, and its frames are painted
// from a video sink into the rounded rectangle (a native video window could be neither
// clipped nor drawn over). Sound goes to the default output when there is one, else the
// video plays silent. A path whose file is missing (or is not a regular file) shows the
// "video" placeholder. Nothing plays by itself; leaving the screen pauses.
class PreviewVideoView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal barHeight = 28;

    PreviewVideoView(TolviThemeManager &manager, PreviewImageLoader &loader,
                     QWidget *parent = nullptr);
    ~PreviewVideoView() override;

    // The video file and its poster image (absolute paths); pauses and releases the player
    // of the previous video.
    void setPaths(const std::optional<QString> &video, const std::optional<QString> &poster);
    const std::optional<QString> &path() const { return m_path; }

    bool isShowingPlaceholder() const;
    bool hasPlayer() const { return m_player != nullptr; }
    bool isPlaying() const;
    const QImage &currentFrame() const { return m_frame; }
    QRectF videoRect() const;
    QRectF playButtonRect() const;
    QRectF trackRect() const;

    void togglePlayback();
    void pause();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void releasePlayer();
    void showFrame(const QImage &frame);
    void seekTo(qreal x);
    QSizeF contentSize() const;
    // Inside the rounded frame: the frame or poster on black, the play symbol and the bar.
    void paintFrameAndControls(QPainter &painter, const QRectF &video) const;

    TolviThemeManager &m_manager;
    PreviewImageLoader &m_loader;
    PreviewTicket m_posterTicket;
    std::optional<QString> m_path;
    bool m_fileExists = false;
    QImage m_poster;
    QImage m_frame;
    std::unique_ptr<MediaPlayer> m_player;
    SymbolView *m_placeholder;
    bool m_seeking = false;
};

} // namespace tolvi
