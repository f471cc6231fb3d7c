#pragma once
// The identity window: the program's name, version, makers and the moment it is shown.

#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;

namespace tavrel {

using Clock = std::function<QDateTime()>;

/// The six lines of the identity window, with the date and time of now (local time).
QString identity_text(const QDateTime& now);

class AppIdentityDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AppIdentityDialog(QWidget* parent, Clock clock = &QDateTime::currentDateTime);

    QString text() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void _refresh();

    Clock _clock;
    QLabel* _text = nullptr;
};

/// Opens the identity window of the main window that holds widget (the main window keeps and
/// reuses it); what the title bar's icon does.
void show_app_identity_of(QWidget* widget);

}  // namespace tavrel
