#pragma once

#include "FeatureHistoryUI/preview/PreviewImageLoader.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace tolvi {

class PreviewBadgeAndTitle;
class SymbolView;
class TolviThemeManager;

// A picture of the preview, loaded off the GUI thread: the image of an image item, or the
// thumbnail of a copied file. The picture is fitted to the room offered, clipped to a
// rounded rectangle of radius 8 and outlined inside with the card border. Until it has one
// (and when there is none) it shows its fallback: the "photo" symbol for an image, the
// file type's icon (else the document symbol) over the file's title for a file.
//
// A new path leaves the previous picture on show until the new one is decoded; a picture
// already decoded for this size is shown at once, in the first frame.
class PreviewPictureView : public QWidget
{
    Q_OBJECT
public:
    enum class Source { imageFile, fileThumbnail };
    static constexpr qreal cornerRadius = 8;

    PreviewPictureView(Source source, TolviThemeManager &manager, PreviewImageLoader &loader,
                       QWidget *parent = nullptr);

    // The absolute path to show; none shows the fallback. `fallbackTitle` is the file's title.
    void setPath(const std::optional<QString> &path, const QString &fallbackTitle = {});
    const std::optional<QString> &path() const { return m_path; }
    const QImage &picture() const { return m_picture; }
    // The fitted, rounded rectangle the picture is drawn in.
    QRectF pictureRect() const;
    bool isShowingFallback() const { return m_picture.isNull(); }

signals:
    // The load for the current path ended: the file's pixel size, or none when it could not
    // be read.
    void loaded(std::optional<QSize> sourceSize);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize targetSize() const;
    void request();
    void setPicture(const std::optional<PreviewPicture> &picture);
    // The view has grown past what was decoded (an answer asked for before the view was laid
    // out, or a resize), and the file has more to give.
    bool wantsLargerPicture() const;

    Source m_source;
    TolviThemeManager &m_manager;
    PreviewImageLoader &m_loader;
    PreviewTicket m_ticket;
    std::optional<QString> m_path;
    QImage m_picture;
    QSize m_sourceSize;
    QSize m_requestedFor;
    SymbolView *m_placeholder = nullptr;
    PreviewBadgeAndTitle *m_fileFallback = nullptr;
};

} // namespace tolvi
