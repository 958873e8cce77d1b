/*
 * Shows one picture, decoded off the GUI thread by PreviewImageLoader at the view's pixel size,
 * with a fallback widget while it holds none. setPath refreshes the fallback first, then calls
 * request unless this path already has a picture. request draws a new ticket value, so answers to
 * older requests are dropped, and gives the loader a callback that stores the picture and emits
 * loaded. When the view has grown well past what was decoded, resizeEvent or the callback asks
 * again at the new size.
 */
#include "FeatureHistoryUI/preview/PreviewPictureView.h"

#include "DesignSystem/SymbolView.h"
#include "DesignSystem/TolviThemeManager.h"
#include "FeatureHistoryUI/preview/PreviewParts.h"
#include "platform/linux/desktop/DesktopIconTheme.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QVBoxLayout>

namespace tolvi {

namespace {

// Laid out before it is first shown, the view asks for the panel's preview size.
constexpr QSize defaultTarget(400, 320);

} // namespace

PreviewPictureView::PreviewPictureView(Source source, TolviThemeManager &manager,
                                       PreviewImageLoader &loader, QWidget *parent)
    : QWidget(parent), m_source(source), m_manager(manager), m_loader(loader)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only one fallback is made for each source; the other pointer stays null, and the rest of the
    // class tests for that.
    if (m_source == Source::imageFile) {
        m_placeholder = makePlaceholderSymbol(QStringLiteral("photo"), manager, this);
        layout->addWidget(m_placeholder);
    } else {
        m_fileFallback = new PreviewBadgeAndTitle(QStringLiteral("doc"), false, manager, this);
        layout->addWidget(m_fileFallback);
    }
    // The fallback takes its new colours, and the repaint redraws the picture's border.
    connect(&m_manager, &TolviThemeManager::changed, this, [this] {
        if (m_fileFallback)
            m_fileFallback->applyTheme();
        update();
    });
}

QSize PreviewPictureView::targetSize() const
{
    // A view not yet laid out (1 px or less either way) decodes for defaultTarget. The size is in
    // device pixels, so a 400 × 320 view at ratio 2 asks for 800 × 640.
    const QSize logical = size().width() > 1 && size().height() > 1 ? size() : defaultTarget;
    return logical * devicePixelRatioF();
}

void PreviewPictureView::setPath(const std::optional<QString> &path, const QString &fallbackTitle)
{
    if (m_fileFallback) {
        // The title and icon are refreshed on every call, even when the path is unchanged.
        m_fileFallback->setTitle(fallbackTitle);
        QIcon icon;
        if (path) {
            // By name only: the file itself is never opened on the GUI thread. In the
            // settled icon theme, the same whether or not another window looked up an icon.
            const QMimeType type =
                QMimeDatabase().mimeTypeForFile(*path, QMimeDatabase::MatchExtension);
            DesktopIconTheme::settle();
            // The generic icon is the fallback for a type without its own. With no path the icon
            // stays null, and the badge draws the document symbol.
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        }
        m_fileFallback->setIcon(icon);
    }
    // The same path with a picture in hand does not reload. The same path without one, for example
    // after a failed read, asks again.
    if (path == m_path && !m_picture.isNull())
        return;
    m_path = path;
    request();
}

void PreviewPictureView::request()
{
    // A value is drawn even with no path, so any load still running becomes stale.
    const quint64 value = m_ticket.next();
    if (!m_path) {
        setPicture(std::nullopt);
        emit loaded(std::nullopt);
        return;
    }
    const QSize target = targetSize();
    m_requestedFor = target;
    auto done = [this, value](std::optional<PreviewPicture> picture) {
        // An answer for an earlier path never replaces the newer one.
        if (!m_ticket.isCurrent(value))
            return;
        setPicture(picture);
        emit loaded(picture ? std::optional<QSize>(picture->sourceSize) : std::nullopt);
        // Asked for before the view had its size, and laid out since: decode for this size.
        if (wantsLargerPicture())
            QMetaObject::invokeMethod(
                this, [this] { request(); }, Qt::QueuedConnection);
    };
    if (m_source == Source::imageFile)
        m_loader.loadImage(*m_path, target, m_ticket, value, this, std::move(done));
    else
        m_loader.loadThumbnail(*m_path, target, m_ticket, value, this, std::move(done));
}

void PreviewPictureView::setPicture(const std::optional<PreviewPicture> &picture)
{
    // The fallback is visible exactly while there is no picture.
    m_picture = picture ? picture->image : QImage();
    m_sourceSize = picture ? picture->sourceSize : QSize();
    if (m_placeholder)
        m_placeholder->setVisible(m_picture.isNull());
    if (m_fileFallback)
        m_fileFallback->setVisible(m_picture.isNull());
    update();
}

QRectF PreviewPictureView::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    // The image's logical size is fitted to the view keeping its aspect, which scales small images
    // up too. For example, 800 × 400 at ratio 1 in a 400 × 400 view becomes 400 × 200 at y = 100.
    const QSizeF imageSize = QSizeF(m_picture.size()) / m_picture.devicePixelRatio();
    const QSizeF shown = imageSize.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void PreviewPictureView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = pictureRect();
    paintFramedMedia(painter, box, cornerRadius, m_manager,
                     [&] { painter.drawImage(box, m_picture); });
}

void PreviewPictureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (wantsLargerPicture())
        request();
}

bool PreviewPictureView::wantsLargerPicture() const
{
    const QSize target = targetSize();
    // True only when the picture falls under 90% of both the target and the file's own size, in
    // width and in height. With a target of 800 × 640, a source of 4000 × 3000 and a picture of
    // 400 × 300: 400 < 720 and 300 < 576, so it asks again. A picture at the file's full size
    // never asks again.
    return m_path && !m_picture.isNull() && m_sourceSize.isValid() &&
           m_picture.width() < std::min(target.width(), m_sourceSize.width()) * 0.9 &&
           m_picture.height() < std::min(target.height(), m_sourceSize.height()) * 0.9;
}

} // namespace tolvi
