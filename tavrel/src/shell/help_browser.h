#pragma once
// The rich-text view of the help and about documents. Images are looked for beside the
// document and in the icons folder as well, and SVG images are drawn as 64 px squares.

#include <QStringList>
#include <QTextBrowser>

namespace tavrel {

inline constexpr int HTML_SVG_IMAGE_SIZE = 64;

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    HelpBrowser(const QString& icons_folder, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& url) override;

    /// The files an image URL may name, in the order they are tried, without repeats.
    QStringList image_candidates(const QUrl& url) const;

  private:
    QString _icons_folder;
};

}  // namespace tavrel
