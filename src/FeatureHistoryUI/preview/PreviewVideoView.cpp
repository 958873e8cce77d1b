/*
 * Previews a video file: it shows a poster image that is loaded asynchronously, then plays frames
 * from a player made on the first click, with a play symbol, a control bar and a seek track drawn
 * over the picture. setPaths releases any player, checks that the file exists and starts the
 * poster load. A ticket value makes sure that only the latest load is kept. The player's callbacks
 * only store frames and ask for repaints, and paintEvent draws frame or poster, letterboxed, with
 * the controls. A click on the track seeks, a click elsewhere on the video toggles playback, and
 * hiding the widget pauses it. When the file is missing only the placeholder symbol is shown.
 */
#include "FeatureHistoryUI/preview/PreviewVideoView.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/preview/PreviewParts.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediaplayback/MediaPlayback.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tolvi {

namespace {

// The poster size asked of the loader, scaled by the device pixel ratio in setPaths.
constexpr QSize posterTarget(800, 600);
constexpr qreal barInset = 10;
constexpr qreal barSymbolEdge = 12;
constexpr qreal bigPlayEdge = 56;

} // namespace

PreviewVideoView::PreviewVideoView(TolviThemeManager &manager, PreviewImageLoader &loader,
                                   QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_loader(loader)
    , m_placeholder(makePlaceholderSymbol(QStringLiteral("video"), manager, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    // Theme changes repaint the view.
    connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
}

PreviewVideoView::~PreviewVideoView()
{
    releasePlayer();
}

void PreviewVideoView::setPaths(const std::optional<QString> &video,
                                const std::optional<QString> &poster)
{
    // The previous video pauses before anything of the next one is made.
    releasePlayer();
    m_path = video;
    // With no path, or a path that is not a regular file, the placeholder shows and paintEvent
    // draws nothing.
    m_fileExists = video && RegularFile::isRegularFile(*video);
    m_frame = QImage();
    m_poster = QImage();
    m_placeholder->setVisible(!m_fileExists);
    // Each call takes a new ticket value, so a poster that arrives for an earlier call fails
    // isCurrent and is dropped instead of showing over the next video.
    const quint64 value = m_posterTicket.next();
    // No poster is loaded for a missing file.
    if (m_fileExists && poster) {
        m_loader.loadImage(*poster, posterTarget * devicePixelRatioF(), m_posterTicket, value, this,
                           [this, value](std::optional<PreviewPicture> picture) {
                               if (!m_posterTicket.isCurrent(value) || !picture)
                                   return;
                               m_poster = picture->image;
                               update();
                           });
    }
    update();
}

bool PreviewVideoView::isShowingPlaceholder() const
{
    return !m_fileExists;
}

bool PreviewVideoView::isPlaying() const
{
    return m_player && m_player->isPlaying();
}

void PreviewVideoView::releasePlayer()
{
    if (!m_player)
        return;
    // A player that is gone is silent.
    m_player.reset();
    m_seeking = false;
}

void PreviewVideoView::togglePlayback()
{
    // Nothing plays without a file, and the player is made on the first toggle, not when the paths
    // are set.
    if (!m_fileExists)
        return;
    if (!m_player) {
        // Playback comes from a loadable module; where none is available a click does nothing.
        const MediaPlayback *playback = LoadableModule<MediaPlayback>::standard().get();
        if (!playback)
            return;
        MediaPlayer::Callbacks callbacks;
        callbacks.frameShown = [this](const QImage &frame) { showFrame(frame); };
        callbacks.playingChanged = [this](bool) { update(); };
        callbacks.positionChanged = [this] { update(); };
        // On failure the player is dropped, so the next click makes a new one.
        callbacks.failed = [this] {
            releasePlayer();
            update();
        };
        // m_path is set whenever m_fileExists is true.
        m_player = playback->makePlayer(*m_path, true, std::move(callbacks));
    }
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
    update();
}

void PreviewVideoView::pause()
{
    if (m_player)
        m_player->pause();
}

void PreviewVideoView::showFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

QSizeF PreviewVideoView::contentSize() const
{
    // The aspect comes from the shown frame, then the poster, then 16:9, so the black box has a
    // video shape before any image arrives.
    if (!m_frame.isNull())
        return m_frame.size();
    if (!m_poster.isNull())
        return m_poster.size();
    return QSizeF(16, 9);
}

QRectF PreviewVideoView::videoRect() const
{
    // Example: a 400 by 400 widget and a 16:9 picture give a 400 by 225 rect placed 87.5 from the
    // top.
    const QSizeF shown = contentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QRectF PreviewVideoView::playButtonRect() const
{
    const QRectF video = videoRect();
    // The play button is a barSymbolEdge square, inset from the left and centred in the bar's
    // height.
    return QRectF(video.left() + barInset,
                  video.bottom() - barHeight + (barHeight - barSymbolEdge) / 2, barSymbolEdge,
                  barSymbolEdge);
}

QRectF PreviewVideoView::trackRect() const
{
    const QRectF video = videoRect();
    const qreal left = playButtonRect().right() + barInset;
    // The track runs from the button to barInset short of the right edge, 4 pixels high and
    // centred on the bar's middle; a narrow video gives it zero width.
    return QRectF(left, video.bottom() - barHeight / 2 - 2,
                  std::max<qreal>(0, video.right() - barInset - left), 4);
}

void PreviewVideoView::paintEvent(QPaintEvent *)
{
    if (!m_fileExists)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF video = videoRect();
    paintFramedMedia(painter, video, cornerRadius, m_manager,
                     [&] { paintFrameAndControls(painter, video); });
}

void PreviewVideoView::paintFrameAndControls(QPainter &painter, const QRectF &video) const
{
    // Black shows behind an image with transparency and when there is no image yet.
    painter.fillRect(video, Qt::black);
    const QImage &shown = m_frame.isNull() ? m_poster : m_frame;
    if (!shown.isNull())
        painter.drawImage(video, shown);

    const bool playing = isPlaying();
    if (!m_player || !playing) {
        // Paused or not started: a large play symbol in the middle.
        const QRectF big(video.center().x() - bigPlayEdge / 2, video.center().y() - bigPlayEdge / 2,
                         bigPlayEdge, bigPlayEdge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 110));
        painter.drawEllipse(big);
        SymbolGlyphs::paint(painter, QStringLiteral("play.fill"), big.adjusted(18, 16, -14, -16),
                            Qt::white);
    }
    // The control bar along the bottom edge.
    const QRectF bar(video.left(), video.bottom() - barHeight, video.width(), barHeight);
    painter.fillRect(bar, QColor(0, 0, 0, 115));
    SymbolGlyphs::paint(painter,
                        playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                        playButtonRect(), Qt::white);
    const QRectF track = trackRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawRoundedRect(track, 2, 2);
    // Without a player or a known duration the progress is 0.
    const qint64 duration = m_player ? m_player->duration() : 0;
    const qreal fraction =
        duration > 0 ? std::clamp(qreal(m_player->position()) / qreal(duration), 0.0, 1.0) : 0;
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(
        QRectF(track.left(), track.top(), track.width() * fraction, track.height()), 2, 2);
    // The knob sits at the end of the filled part of the track.
    painter.drawEllipse(QPointF(track.left() + track.width() * fraction, track.center().y()), 5, 5);
}

void PreviewVideoView::seekTo(qreal x)
{
    if (!m_player || m_player->duration() <= 0)
        return;
    const QRectF track = trackRect();
    const qreal fraction =
        std::clamp((x - track.left()) / std::max<qreal>(1, track.width()), 0.0, 1.0);
    m_player->setPosition(qint64(fraction * qreal(m_player->duration())));
}

void PreviewVideoView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_fileExists)
        return QWidget::mousePressEvent(event);
    const QPointF point = event->position();
    // The track takes clicks up to 10 pixels above and below it, and only while a player exists; a
    // click elsewhere on the video toggles playback.
    if (trackRect().adjusted(0, -10, 0, 10).contains(point) && m_player) {
        m_seeking = true;
        seekTo(point.x());
        return;
    }
    if (videoRect().contains(point))
        togglePlayback();
}

void PreviewVideoView::mouseMoveEvent(QMouseEvent *event)
{
    // Each move while seeking sets a new position from the pointer's x.
    if (m_seeking)
        seekTo(event->position().x());
}

void PreviewVideoView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_seeking = false;
}

void PreviewVideoView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden preview is paused, not released, so the player stays until setPaths or destruction.
    pause();
}

} // namespace tolvi
