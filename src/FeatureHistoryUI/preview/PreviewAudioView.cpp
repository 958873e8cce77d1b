#include "FeatureHistoryUI/preview/PreviewAudioView.h"

#include "DesignSystem/SymbolGlyphs.h"
#include "DesignSystem/TolviTheme.h"
#include "DesignSystem/TolviThemeManager.h"
#include "platform/linux/files/RegularFile.h"
#include "platform/linux/modules/LoadableModule.h"
#include "platform/linux/modules/mediaplayback/MediaPlayback.h"

#include <QMouseEvent>
#include <QPainter>

namespace tolvi {

namespace {

constexpr double circleOpacity = 0.12;
constexpr int captionGap = 8;

} // namespace

PreviewAudioView::PreviewAudioView(TolviThemeManager &manager, QWidget *parent)
    : QWidget(parent)
    , m_manager(manager)
    , m_playback(LoadableModule<MediaPlayback>::standard().get())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&m_manager, &TolviThemeManager::changed, this, qOverload<>(&QWidget::update));
    updateAvailability();
}

PreviewAudioView::~PreviewAudioView()
{
    releasePlayer();
}

void PreviewAudioView::setPath(const std::optional<QString> &path)
{
    releasePlayer();
    m_path = path;
    m_fileIsPlayable = path && RegularFile::isRegularFile(*path);
    // A sound server started since the last item is found now.
    updateAvailability();
}

void PreviewAudioView::updateAvailability()
{
    m_hasOutput = m_playback && m_playback->hasAudioOutput();
    if (!m_hasOutput)
        releasePlayer();
    // Outputs are followed once there is a server to ask; asking none only makes noise.
    if (m_hasOutput && !m_watchingOutputs) {
        m_watchingOutputs = true;
        m_playback->watchAudioOutputs(this, [this] { updateAvailability(); });
    }
    update();
}

bool PreviewAudioView::isEnabledForPlayback() const
{
    return m_fileIsPlayable && m_hasOutput;
}

QRect PreviewAudioView::buttonRect() const
{
    return QRect(width() / 2 - buttonEdge / 2, height() / 2 - buttonEdge / 2, buttonEdge,
                 buttonEdge);
}

void PreviewAudioView::setPlaying(bool playing)
{
    if (m_isPlaying == playing)
        return;
    m_isPlaying = playing;
    update();
    emit playingChanged(playing);
}

void PreviewAudioView::releasePlayer()
{
    // A player that is gone is silent.
    m_player.reset();
    setPlaying(false);
}

void PreviewAudioView::togglePlayback()
{
    if (!isEnabledForPlayback())
        return;
    if (!m_player) {
        MediaPlayer::Callbacks callbacks;
        callbacks.playingChanged = [this](bool playing) { setPlaying(playing); };
        callbacks.failed = [this] {
            // Unreadable or unsupported: the button goes back to its disabled look.
            m_fileIsPlayable = false;
            releasePlayer();
        };
        m_player = m_playback->makePlayer(*m_path, false, std::move(callbacks));
    }
    if (m_player->isPlaying()) {
        m_player->pause();
        setPlaying(false);
    } else {
        m_player->play();
        setPlaying(true);
    }
}

void PreviewAudioView::stopPlayback()
{
    if (m_player)
        m_player->stop();
    setPlaying(false);
}

void PreviewAudioView::paintEvent(QPaintEvent *)
{
    const bool dark = m_manager.isDarkAppearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF button = buttonRect();
    const QString symbol = m_isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    painter.setPen(Qt::NoPen);
    if (isEnabledForPlayback()) {
        const Rgba tint = TolviTheme::Category::audio.resolve(m_manager, dark);
        painter.setBrush(tint.withOpacity(circleOpacity).toQColor());
        painter.drawEllipse(button);
        SymbolGlyphs::paintCentred(painter, symbol, button, symbolEdge, tint.toQColor());
        return;
    }
    // Disabled, yet plainly a button that cannot play now, with the reason beneath it when
    // the reason is that there is nowhere to play to: not a faint shape that looks broken.
    const Rgba secondary = TolviTheme::TextColor::secondary.resolve(m_manager, dark);
    painter.setBrush(secondary.withOpacity(circleOpacity).toQColor());
    painter.drawEllipse(button);
    SymbolGlyphs::paintCentred(painter, symbol, button, symbolEdge, secondary.toQColor());
    if (m_fileIsPlayable && !m_hasOutput) {
        // In the primary text colour: the secondary one is too faint for small type.
        painter.setFont(TolviTheme::systemFont(TolviTheme::FontSize::caption));
        painter.setPen(TolviTheme::TextColor::primary.resolve(m_manager, dark).toQColor());
        const QRect caption(0, int(button.bottom()) + captionGap, width(),
                            painter.fontMetrics().height());
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, noOutputText);
    }
}

void PreviewAudioView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && buttonRect().contains(event->position().toPoint()))
        togglePlayback();
}

void PreviewAudioView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopPlayback();
}

} // namespace tolvi
