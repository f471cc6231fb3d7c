#pragma once
// The help and about windows: one HTML file each, with "{{VERSION}}" filled in, shown in a
// HelpBrowser that follows links inside itself.

#include <QDialog>
#include <QIcon>

namespace tavrel {

class HelpBrowser;

class HtmlDocumentDialog : public QDialog {
    Q_OBJECT
  public:
    HtmlDocumentDialog(QWidget* parent, const QString& title, const QString& html_path, const QIcon& icon);

    HelpBrowser* browser() const { return _browser; }

  private:
    HelpBrowser* _browser = nullptr;
};

class HelpDialog : public HtmlDocumentDialog {
    Q_OBJECT
  public:
    explicit HelpDialog(QWidget* parent);
};

class AboutDialog : public HtmlDocumentDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent);
};

/// The HTML text with every "{{VERSION}}" replaced by the program's version.
QString fill_version(QString html);

}  // namespace tavrel
